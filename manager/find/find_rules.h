// The find dialog's rules that need no window: criteria lists for the store,
// directory filters, the source rules, the directory listing rule, composed
// display names and the order of result rows.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/find_records.h"

namespace lst::mngr {

// Attributes by their language string.
constexpr unsigned kAttrName = 119;
constexpr unsigned kAttrFax = 68;
constexpr unsigned kAttrEmail = 69;
constexpr unsigned kAttrFirstName = 139;
constexpr unsigned kAttrLastName = 140;
constexpr unsigned kAttrCompany = 130;
constexpr unsigned kAttrDepartment = 141;
constexpr unsigned kAttrFurigana = 239;

// Operator texts (language strings) of the detail page, in list order.
constexpr unsigned kOpContainsText = 132;
constexpr unsigned kOpEqualsText = 133;
constexpr unsigned kOpBeginsText = 134;
constexpr unsigned kOpEndsText = 135;
// Match mode of an operator text; -1 for another number.
int MatchModeOfOperatorText(unsigned textId);

// The request's filter field, terminating zero included.
constexpr size_t kFilterSize = 7000;

// One criterion: the attribute, its value in the ANSI code page, the match mode.
struct Criterion {
  unsigned attribute = 0;
  std::string value;
  int32_t mode = kMatchContains;
};

// A FindCriterion list for the store; nodes linked in order.
class CriteriaList {
 public:
  // label(attribute) gives the attribute's label text.  Values and labels are
  // cut to their fields without splitting a character.
  template <typename LabelFn>
  static CriteriaList Build(const std::vector<Criterion>& criteria, LabelFn label) {
    CriteriaList list;
    for (const Criterion& c : criteria) list.Add(label(c.attribute), c.value, c.mode);
    return list;
  }
  void Add(const std::string& label, const std::string& value, int32_t mode);
  FindCriterion* head() { return nodes_.empty() ? nullptr : nodes_.front().get(); }
  int32_t count() const { return static_cast<int32_t>(nodes_.size()); }

 private:
  std::vector<std::unique_ptr<FindCriterion>> nodes_;
};

// Escapes \ * ( ) as \5c \2a \28 \29 in one pass over whole characters: a trail
// byte of a double-byte character is never taken for one of them.
std::string EscapeFilterValue(const std::string& value);
// "(&" + the terms + the tail; nullopt when the filter with its terminating zero
// would not fit kFilterSize.  Furigana criteria give no term.
std::optional<std::string> BuildDirectoryFilter(const std::vector<Criterion>& criteria);

// Source classes of the source rules.
enum class SourceClass { None, Private, Device, Import, Other };
// Book number (1-5) or 0 for no selection, 6 for a directory server.
SourceClass ClassOfSource(int book);
// Furigana criteria are usable for the source.
bool FuriganaUsable(SourceClass source, bool tx7731);
// The last-name, company and department attributes are offered (Fir rule).
inline bool FirAttributesOffered(SourceClass source, bool fir) {
  return !fir || source != SourceClass::Device;
}

// A directory entry is listed when it has a first or last name, neither of them
// blank, and a fax number or an e-mail address.
bool ListDirectoryEntry(const char* first, const char* last, const char* fax1, const char* fax2,
                        const char* email);

// Display name from the names: last name first under code page 932, else first
// name first, joined by a space and cut at 80 bytes on a character boundary.
std::string ComposeDisplayName(const char* first, const char* last, int codePage);

// One hit of a search, as the results and Selected lists show it.
struct FindResultRow {
  char GroupName[65];
  char Name[101];
  char FaxNumber[129];
  char EmailAddress[193];
  char Furigana[65];
  char Department[65];
  char Company[65];
  char FirstName[33];
  char LastName[33];
  char SecondFaxNumber[129];
  char Notes[257];
  char Prefix[6];
  char Suffix[6];
  char OneTouchId[6];
  int32_t ContactKey;  // 0: a directory hit
  int32_t GroupKey;
  char StoreFile[256];
  uint8_t FromEarlierSelection;
};

// The row field shown in column col of the results list; null for another column.
const char* RowColumnText(const FindResultRow& row, int col, bool furigana);
// Number of results columns.
inline int ResultColumnCount(bool furigana) { return furigana ? 7 : 6; }
// The sort callback: the column's texts compared without regard to case; rows
// exchanged first when descending; 0 when a row is missing or the column unknown.
int CompareFindResults(const FindResultRow* a, const FindResultRow* b, int column,
                       bool furigana, bool descending);

}  // namespace lst::mngr
