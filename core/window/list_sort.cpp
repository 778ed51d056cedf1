#include "core/window/list_sort.h"

#include <algorithm>
#include <utility>

#include "core/window/viewer_session.h"
#include "platform/codepage.h"

namespace lst::core {

int CompareListItems(const ContactListItem* a, const ContactListItem* b, int field) {
  const CLSTDllApp& app = TheApp();
  if (app.m_bSortAscending == 0) std::swap(a, b);
  switch (field) {
    case 0:
      return lst::cp::CompareNoCase(a->ItemName.c_str(), b->ItemName.c_str());
    case 3:
      return lst::cp::CompareNoCase(a->ItemFurigana.c_str(), b->ItemFurigana.c_str());
    case 1:
      if (app.m_bSortingGroups == 1) return 0;
      return lst::cp::CompareNoCase(a->ItemFax.c_str(), b->ItemFax.c_str());
    case 2:
      if (app.m_bSortingGroups == 1) return 0;
      return lst::cp::CompareNoCase(a->ItemEmail.c_str(), b->ItemEmail.c_str());
    default:
      return 0;
  }
}

void SortListItems(std::vector<ContactListItem*>& rows, int field) {
  std::stable_sort(rows.begin(), rows.end(), [field](const ContactListItem* a, const ContactListItem* b) {
    return CompareListItems(a, b, field) < 0;
  });
}

}  // namespace lst::core
