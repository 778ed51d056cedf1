// The exchange file that the address-book readers leave in the profile folder for
// the import: one contact a line, twelve fields each followed by "/*/".
#pragma once
#include <array>
#include <string>
#include <vector>

#include "common/vcard/vcard.h"

namespace lst::readers {

enum Field {
  kFirstName,
  kLastName,
  kCompany,
  kDepartment,
  kFirstFax,
  kSecondFax,
  kEmail,
  kNotes,
  kPrefix,
  kSuffix,
  kDisplayName,
  kOneTouchId,
  kFieldCount
};

// One contact's fields in UTF-8.
using ExchangeContact = std::array<std::string, kFieldCount>;

// The fields of a vCard: N (given, family, prefix, suffix), ORG (company,
// department), the first two fax numbers (preferred first), the preferred e-mail
// address, NOTE and FN.
ExchangeContact FromVCard(const vcard::Card& card);

enum class NotesBreaks { Space, DbDb };
// One line in the ANSI code page: each field cut to its record width at a whole
// character, line breaks replaced (in Notes as the caller asks, elsewhere by a
// space), "/*/" written as "/ */" and a trailing "/*" as "/ *"; ends with LF.
std::string ExchangeLine(const ExchangeContact& contact, NotesBreaks notes);

// Writes the file whole with mode 0600 (it holds personal data); false on failure,
// leaving no partial file behind.
bool WriteExchangeFile(const std::string& path, const std::string& content);

}  // namespace lst::readers
