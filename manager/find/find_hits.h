// Hits of the find dialog as contacts: directory hits stored in the results
// book, and the fields a hit hands to the vCard export.  No windows here.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/contact_record.h"
#include "manager/find/find_rules.h"
#include "platform/wintypes.h"

namespace lst::mngr {

// Contact file strings of books 1 to 5 (private, public, MAPI, Outlook, import)
// and of the results book where stored directory hits go.
constexpr unsigned kBookContactFiles[5] = {148, 150, 152, 154, 157};
constexpr unsigned kResultsBookFile = 156;

// The record Add to book stores for a row (a zeroed record with the row's
// names, numbers, notes, prefix, suffix, display name and one-touch number).
void RowToContact(const FindResultRow& row, ContactRecord& rec);
// A first or last name that is neither empty nor blank, and a fax number or an
// e-mail address.
bool RowStorable(const FindResultRow& row);

// The outcome of storing rows: a message (0 none) with its icon.
struct AddToBookOutcome {
  bool failed = false;
  unsigned message = 0;
  UINT icon = 0;
};

// Stores each row of rows that has no contact key and passes RowStorable as a
// new contact of the results book, setting its key.  The first failure ends
// the run; rows stored before it keep their keys.  text gives language strings.
AddToBookOutcome AddRowsToResultsBook(const std::string& commonFolder,
                                      const std::function<std::string(unsigned)>& text,
                                      const std::vector<FindResultRow*>& rows);

// The eight fields a directory hit hands to its vCard (company, names, fax
// numbers, e-mail, prefix, suffix) in a zeroed record.
void RowToVCardContact(const FindResultRow& row, ContactRecord& rec);

// Book 1-5 whose contact file (language strings kBookContactFiles) is the
// row's store file, else 6 (a directory hit, stored or not).
uint8_t BookOfStoreFile(const char* storeFile, const std::function<std::string(unsigned)>& text);

}  // namespace lst::mngr
