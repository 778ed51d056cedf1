#include "core/window/list_sort.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/window/viewer_session.h"
#include "platform/codepage.h"

namespace lst::core {

namespace {

// The sort state and code page, read once per sort.
struct Order {
  bool ascending;
  bool groups;
  bool dbcs;
};

Order CurrentOrder() {
  const CLSTDllApp& app = TheApp();
  return Order{app.m_bSortAscending != 0, app.m_bSortingGroups == 1,
               lst::cp::IsDbcs(lst::cp::AnsiCodePage())};
}

// The platform's compare, entered after the bytes both texts share: they are
// equal however they are compared.  A double-byte page may share half a
// character, so it compares from the start.
int CompareText(const std::string& a, const std::string& b, bool dbcs) {
  size_t k = 0;
  if (!dbcs) {
    size_t n = std::min(a.size(), b.size());
    const char* pa = a.data();
    const char* pb = b.data();
    while (k + 8 <= n) {
      uint64_t wa, wb;
      std::memcpy(&wa, pa + k, 8);
      std::memcpy(&wb, pb + k, 8);
      if (wa != wb) break;
      k += 8;
    }
    // ASCII on both sides is decided here as the platform's compare decides
    // it: letters folded, byte by byte.
    const auto* ua = reinterpret_cast<const unsigned char*>(a.c_str());
    const auto* ub = reinterpret_cast<const unsigned char*>(b.c_str());
    for (;; ++k) {
      unsigned ca = ua[k], cb = ub[k];
      if (ca == cb) {
        if (ca == 0) return 0;
        continue;
      }
      if ((ca | cb) >= 0x80) break;
      if (ca >= 'A' && ca <= 'Z') ca += 32;
      if (cb >= 'A' && cb <= 'Z') cb += 32;
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    // Back to just after an ASCII byte: a character starts there in any
    // single-byte page and in UTF-8, damaged sequences included.
    while (k > 0 && static_cast<unsigned char>(pa[k - 1]) >= 0x80) --k;
  }
  return lst::cp::CompareNoCase(a.c_str() + k, b.c_str() + k);
}

int Compare(const ContactListItem* a, const ContactListItem* b, int field, const Order& o) {
  if (!o.ascending) std::swap(a, b);
  switch (field) {
    case 0:
      return CompareText(a->ItemName, b->ItemName, o.dbcs);
    case 3:
      return CompareText(a->ItemFurigana, b->ItemFurigana, o.dbcs);
    case 1:
      return o.groups ? 0 : CompareText(a->ItemFax, b->ItemFax, o.dbcs);
    case 2:
      return o.groups ? 0 : CompareText(a->ItemEmail, b->ItemEmail, o.dbcs);
    default:
      return 0;
  }
}

}  // namespace

int CompareListItems(const ContactListItem* a, const ContactListItem* b, int field) {
  return Compare(a, b, field, CurrentOrder());
}

void SortListItems(std::vector<ContactListItem*>& rows, int field) {
  Order order = CurrentOrder();
  std::stable_sort(rows.begin(), rows.end(),
                   [field, &order](const ContactListItem* a, const ContactListItem* b) {
                     return Compare(a, b, field, order) < 0;
                   });
}

}  // namespace lst::core
