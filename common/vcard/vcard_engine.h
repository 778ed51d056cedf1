// The vCard engine lstvcard.so, loaded by name from the Common folder and
// bound by name: a person written to or read from a vCard file, exchanged as a
// ContactRecord in the ANSI code page.
#pragma once
#include <cstdint>

#include "common/contact_record.h"

namespace lst::vcard {

constexpr const char* kEngineFile = "lstvcard.so";

// Writes the vCard of the record's first and last name, prefix, suffix,
// company, both fax numbers and e-mail address (no FN) to path, created 0600
// or replaced.  1 written; 0 the file could not be written (none is left).
using WriteContactVCardFn = int32_t (*)(const ContactRecord* rec, const char* path);
constexpr const char* kWriteContactVCard = "WriteContactVCard";

// Reads the first card of the file into the nine fields of the record (first
// and last name, prefix, suffix, company, both fax numbers, e-mail, display
// name); the record's other bytes stay.  1 read; 0 the file could not be read,
// or its first card has no END (a cut file; the record is left alone); -1 it
// holds no card.
using ReadContactVCardFn = int32_t (*)(const char* path, ContactRecord* rec);
constexpr const char* kReadContactVCard = "ReadContactVCard";

// The formatted-name line for the display name (ANSI) with its CR LF, as the
// export puts it third in the file: its length, or -1 when it does not fit
// size bytes with the terminating zero.
using FormattedNameLineFn = int32_t (*)(const char* displayName, char* out, int32_t size);
constexpr const char* kFormattedNameLine = "FormattedNameLine";

}  // namespace lst::vcard
