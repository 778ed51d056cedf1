#include "manager/find/find_rules.h"

#include <cstring>

#include "common/blank_text.h"
#include "platform/codepage.h"

namespace lst::mngr {

int MatchModeOfOperatorText(unsigned textId) {
  switch (textId) {
    case kOpContainsText: return kMatchContains;
    case kOpEqualsText: return kMatchEquals;
    case kOpBeginsText: return kMatchBeginsWith;
    case kOpEndsText: return kMatchEndsWith;
    default: return -1;
  }
}

void CriteriaList::Add(const std::string& label, const std::string& value, int32_t mode) {
  auto node = std::make_unique<FindCriterion>();
  std::memset(node.get(), 0, sizeof(FindCriterion));
  lst::cp::BoundedCopy(node->Label, sizeof node->Label, label.c_str());
  lst::cp::BoundedCopy(node->Value, sizeof node->Value, value.c_str());
  node->MatchMode = mode;
  if (!nodes_.empty()) nodes_.back()->Next = node.get();
  nodes_.push_back(std::move(node));
}

std::string EscapeFilterValue(const std::string& value) {
  std::string out;
  out.reserve(value.size() + 8);
  const char* p = value.c_str();
  const char* end = p + value.size();
  while (p < end) {
    size_t len = lst::cp::CharLen(p, static_cast<size_t>(end - p));
    if (len == 0) len = 1;
    if (len == 1) {
      switch (*p) {
        case '\\': out += "\\5c"; break;
        case '*': out += "\\2a"; break;
        case '(': out += "\\28"; break;
        case ')': out += "\\29"; break;
        default: out += *p;
      }
    } else {
      out.append(p, len);
    }
    p += len;
  }
  return out;
}

namespace {

constexpr const char* kFilterTail = "(|(givenName=*)(sn=*))(|(mail=*)(facsimileTelephoneNumber=*)))";

std::string TermTail(const Criterion& c) {
  std::string t = "=";
  if (c.mode == kMatchContains || c.mode == kMatchEndsWith) t += '*';
  t += EscapeFilterValue(c.value);
  if (c.mode == kMatchContains || c.mode == kMatchBeginsWith) t += '*';
  return t + ")";
}

}  // namespace

std::optional<std::string> BuildDirectoryFilter(const std::vector<Criterion>& criteria) {
  std::string filter = "(&";
  for (const Criterion& c : criteria) {
    const std::string t = TermTail(c);
    switch (c.attribute) {
      case kAttrName: filter += "(cn" + t; break;
      case kAttrFax: filter += "(facsimileTelephoneNumber" + t; break;
      case kAttrEmail: filter += "(mail" + t; break;
      case kAttrFirstName: filter += "(givenName" + t; break;
      case kAttrLastName: filter += "(sn" + t; break;
      case kAttrCompany: filter += "(|(o" + t + "(company" + t + "(companyname" + t + ")"; break;
      case kAttrDepartment: filter += "(|(ou" + t + "(department" + t + ")"; break;
      default: break;  // furigana: books only
    }
    if (filter.size() >= kFilterSize) return std::nullopt;
  }
  filter += kFilterTail;
  if (filter.size() + 1 > kFilterSize) return std::nullopt;
  return filter;
}

SourceClass ClassOfSource(int book) {
  switch (book) {
    case 0: return SourceClass::None;
    case 1: return SourceClass::Private;
    case 2: return SourceClass::Device;
    case 5: return SourceClass::Import;
    default: return SourceClass::Other;
  }
}

bool FuriganaUsable(SourceClass source, bool tx7731) {
  switch (source) {
    case SourceClass::None:
    case SourceClass::Private:
    case SourceClass::Import: return true;
    case SourceClass::Device: return !tx7731;
    case SourceClass::Other: return false;
  }
  return false;
}

bool ListDirectoryEntry(const char* first, const char* last, const char* fax1, const char* fax2,
                        const char* email) {
  if (!*first && !*last) return false;
  if (lst::IsBlankField(first) || lst::IsBlankField(last)) return false;
  return *fax1 || *fax2 || *email;
}

std::string ComposeDisplayName(const char* first, const char* last, int codePage) {
  std::string name = codePage == 932 ? std::string(last) + " " + first
                                     : std::string(first) + " " + last;
  constexpr size_t kMaxBytes = 80;
  if (name.size() > kMaxBytes) name.resize(lst::cp::WholeCharPrefix(name.c_str(), kMaxBytes));
  return name;
}

const char* RowColumnText(const FindResultRow& row, int col, bool furigana) {
  if (!furigana && col >= 4) ++col;  // no furigana column
  switch (col) {
    case 0: return row.GroupName;
    case 1: return row.Name;
    case 2: return row.FaxNumber;
    case 3: return row.EmailAddress;
    case 4: return row.Furigana;
    case 5: return row.Department;
    case 6: return row.Company;
    default: return nullptr;
  }
}

int CompareFindResults(const FindResultRow* a, const FindResultRow* b, int column, bool furigana,
                       bool descending) {
  if (descending) std::swap(a, b);
  if (!a || !b) return 0;
  const char* ta = RowColumnText(*a, column, furigana);
  const char* tb = RowColumnText(*b, column, furigana);
  if (!ta || !tb) return 0;
  return lst::cp::CompareNoCase(ta, tb);
}

}  // namespace lst::mngr
