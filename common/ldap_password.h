// The stored forms of an LDAP server's "Password" value.
//
// Written only in the per-user protected form (REG_BINARY beginning with the
// protection header, whose first byte is 0); an empty password is an empty
// REG_BINARY value.  Read also: the older scrambled REG_BINARY (its bytes are
// never 0) and the oldest plain REG_SZ.
#pragma once
#include <string>

#include "platform/registry.h"

namespace lst {

enum class StoredPassword { Missing, Empty, Protected, Scrambled, Plain, Damaged };

// The form of the value "Password" under key.
StoredPassword PasswordForm(HKEY key);
// The plain text of "Password" (the caller wipes it); false when missing or damaged.
bool ReadLdapPassword(HKEY key, std::string& plain);
// Writes plain in the protected form (an empty value for an empty password).
bool WriteLdapPassword(HKEY key, const std::string& plain);
// Copies "Password" from one server key to another: a protected or empty value
// as it is, an older form protected.  False when missing or damaged.
bool CopyLdapPassword(HKEY from, HKEY to);

}  // namespace lst
