#include "modules/readers/exchange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/codepage.h"

namespace lst::readers {
namespace {

// Bytes each field may hold in ContactRecord (without the terminator); the
// display name is read back at most 80 bytes long.
constexpr size_t kWidth[kFieldCount] = {32, 32, 64, 64, 128, 128, 192, 256, 5, 5, 80, 5};

// Preferred first (PREF 1, 2, ...), then the others in file order.
void SortByPreference(std::vector<const vcard::Property*>& props) {
  auto rank = [](const vcard::Property* p) {
    int pref = p->Preference();
    return pref == 0 ? 1 << 30 : pref;
  };
  std::stable_sort(props.begin(), props.end(),
                   [&](const auto* a, const auto* b) { return rank(a) < rank(b); });
}

std::string Component(const std::vector<std::string>& parts, size_t i) {
  return i < parts.size() ? parts[i] : std::string();
}

std::string ReplaceBreaks(const std::string& text, const char* with) {
  std::string r;
  r.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      r.append(with);
    } else {
      r.push_back(text[i]);
    }
  }
  return r;
}

std::string Escape(const std::string& text) {
  std::string r;
  r.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "/*/") == 0) {
      r.append("/ *");  // the closing '/' may open the next "/*/"
      ++i;
      continue;
    }
    r.push_back(text[i]);
  }
  if (r.size() >= 2 && r.compare(r.size() - 2, 2, "/*") == 0) {
    r.back() = ' ';  // "/*" becomes "/ *"
    r.push_back('*');
  }
  return r;
}

}  // namespace

ExchangeContact FromVCard(const vcard::Card& card) {
  ExchangeContact c;
  if (const auto* n = card.Find("N")) {
    auto parts = n->Components();
    c[kLastName] = Component(parts, 0);
    c[kFirstName] = Component(parts, 1);
    c[kPrefix] = Component(parts, 3);
    c[kSuffix] = Component(parts, 4);
  }
  if (const auto* org = card.Find("ORG")) {
    auto parts = org->Components();
    c[kCompany] = Component(parts, 0);
    c[kDepartment] = Component(parts, 1);
  }
  std::vector<const vcard::Property*> faxes;
  for (const auto* tel : card.FindAll("TEL"))
    if (tel->HasType("FAX")) faxes.push_back(tel);
  SortByPreference(faxes);
  auto telText = [](const vcard::Property* p) {
    std::string v = p->TextValue();
    if (v.compare(0, 4, "tel:") == 0) v.erase(0, 4);
    return v;
  };
  if (faxes.size() > 0) c[kFirstFax] = telText(faxes[0]);
  if (faxes.size() > 1) c[kSecondFax] = telText(faxes[1]);
  auto emails = card.FindAll("EMAIL");
  SortByPreference(emails);
  if (!emails.empty()) c[kEmail] = emails.front()->TextValue();
  if (const auto* note = card.Find("NOTE")) c[kNotes] = note->TextValue();
  if (const auto* fn = card.Find("FN")) c[kDisplayName] = fn->TextValue();
  return c;
}

std::string ExchangeLine(const ExchangeContact& contact, NotesBreaks notes) {
  std::string line;
  for (int f = 0; f < kFieldCount; ++f) {
    const char* brk = (f == kNotes && notes == NotesBreaks::DbDb) ? "\xDB\xDB" : " ";
    std::string text = cp::Utf8ToAnsi(contact[f]);
    // Cut first, so that a break pair is never split by the cut.
    text.resize(cp::WholeCharPrefix(text.c_str(), text.size(), kWidth[f]));
    line += Escape(ReplaceBreaks(text, brk));
    line += "/*/";
  }
  line += '\n';
  return line;
}

bool WriteExchangeFile(const std::string& path, const std::string& content) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);
  size_t done = 0;
  bool ok = true;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

}  // namespace lst::readers
