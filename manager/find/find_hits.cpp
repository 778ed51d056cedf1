#include "manager/find/find_hits.h"

#include <cstring>

#include "common/blank_text.h"
#include "common/store_api.h"
#include "platform/codepage.h"
#include "platform/scoped_library.h"
#include "platform/env.h"
#include "platform/msgbox.h"

namespace lst::mngr {
namespace {

template <size_t N, size_t M>
void Put(char (&field)[N], const char (&text)[M]) {
  static_assert(N == M, "row and record fields have the same width");
  lst::cp::BoundedCopy(field, N, text);
}

bool NameGiven(const char* name) { return name[0] != '\0' && !lst::IsBlankField(name); }

}  // namespace

void RowToVCardContact(const FindResultRow& row, ContactRecord& rec) {
  std::memset(&rec, 0, sizeof rec);
  Put(rec.CompanyName, row.Company);
  Put(rec.FirstName, row.FirstName);
  Put(rec.LastName, row.LastName);
  Put(rec.FirstFaxNumber, row.FaxNumber);
  Put(rec.SecondFaxNumber, row.SecondFaxNumber);
  Put(rec.EmailAddress, row.EmailAddress);
  Put(rec.Prefix, row.Prefix);
  Put(rec.Suffix, row.Suffix);
}

void RowToContact(const FindResultRow& row, ContactRecord& rec) {
  RowToVCardContact(row, rec);
  Put(rec.DepartmentName, row.Department);
  Put(rec.Notes, row.Notes);
  Put(rec.DisplayName, row.Name);
  Put(rec.OneTouchId, row.OneTouchId);
}

bool RowStorable(const FindResultRow& row) {
  // Both names must pass when given: a blank-only one is not a name.
  bool first = row.FirstName[0] != '\0', last = row.LastName[0] != '\0';
  if (!first && !last) return false;
  if ((first && !NameGiven(row.FirstName)) || (last && !NameGiven(row.LastName))) return false;
  return row.FaxNumber[0] != '\0' || row.SecondFaxNumber[0] != '\0' ||
         row.EmailAddress[0] != '\0';
}

AddToBookOutcome AddRowsToResultsBook(const std::string& commonFolder,
                                      const std::function<std::string(unsigned)>& text,
                                      const std::vector<FindResultRow*>& rows) {
  auto fail = [](unsigned message, UINT icon) { return AddToBookOutcome{true, message, icon}; };
  ScopedLibrary store(lst::JoinPath(commonFolder, text(584)).c_str());
  if (store.module == nullptr) return fail(334, MB_ICONERROR);
  const std::string book = text(kResultsBookFile);
  ContactRecord rec;
  for (FindResultRow* row : rows) {
    if (row->ContactKey != 0) continue;
    RowToContact(*row, rec);
    if (!RowStorable(*row)) continue;
    auto open = GetProc<lst::store::OpenFn>(store.module, "Open");
    auto close = GetProc<lst::store::CloseFn>(store.module, "Close");
    if (open == nullptr || close == nullptr) return fail(345, MB_ICONERROR);
    if (!lst::store::OpenWithRetry(open, close, book.c_str(), 'w')) return fail(344, MB_ICONERROR);
    auto add = GetProc<lst::store::AddNewContactFn>(store.module, "AddNewContact");
    if (add == nullptr) {
      close();
      return fail(345, MB_ICONERROR);
    }
    int32_t r = add(&rec, 0, lst::store::kAddContact, book.c_str());
    close();
    if (r == lst::store::kContactFileFull || r == lst::store::kGroupFull)
      return fail(209, MB_ICONEXCLAMATION);
    if (r != lst::store::kDone) return fail(345, MB_ICONERROR);
    row->ContactKey = rec.ContactKey;
  }
  return {};
}

uint8_t BookOfStoreFile(const char* storeFile, const std::function<std::string(unsigned)>& text) {
  for (uint8_t b = 0; b < 5; ++b)
    if (text(kBookContactFiles[b]) == storeFile) return b + 1;
  return 6;
}

}  // namespace lst::mngr
