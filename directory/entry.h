// Directory entries as the search keeps them, the mapping of directory
// attributes onto their fields and the result file built from them.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "common/contact_record.h"
#include "platform/profile.h"

namespace lst::dir {

// A search fills the text fields of a contact record; the rest stays zero.
using DirectoryEntry = ContactRecord;

struct RawValue {
  const char* data;
  size_t size;
};

// Bytes of a directory value taken before conversion: at most 255, cut at the
// last whole character of its character set (the ANSI code page for a copied
// value or an unknown set).
constexpr size_t kMaxValueBytes = 255;
size_t WholeCharCut(int charsetType, const char* data, size_t size, size_t maxBytes);

// Whether an attribute name is one the search stores (compared without case).
bool IsMappedAttribute(const char* name);
// Stores one attribute of an entry (unmapped names are ignored).  False when a
// value cannot be converted.
bool StoreAttribute(DirectoryEntry& entry, const char* name, const RawValue* values, size_t count,
                    int charsetType, int codePage);

// The character-set type (1 to 7) of a server's "Character Set" text, compared
// byte for byte with the seven language texts in the order of the types; 0 when
// none matches.
int CharsetTypeOf(const char* name, const std::string (&texts)[7]);

// A host text a host name or address can hold: letters, digits, ".", "-", "_",
// ":" and "%" (IPv6 zone), not empty.
bool IsHostText(const char* host);
// "ldap_" host ".dat", "ldap_IPV6.dat" for a host holding a colon.
std::string ResultFileName(const char* host);

// Section format (one integer conversion) and the twelve key names in writing
// order: first name, last name, company, department, fax 1, fax 2, e-mail,
// notes, prefix, suffix, display name, one-touch id.
struct ResultLabels {
  std::string sectionFormat;
  std::string keys[12];
};
std::vector<ProfileSection> ResultSections(const std::vector<DirectoryEntry>& entries, size_t count,
                                           const ResultLabels& labels);

}  // namespace lst::dir
