/*
 * Reads, classifies, writes and copies the LDAP "Password" registry value. Read fetches the raw
 * bytes and type, FormOf tells the stored form from them, and PlainOf turns each readable form
 * into plain text. New values always go through ProtectData as REG_BINARY. Raw and decoded bytes
 * are zeroed with SecureZero before their buffers go away.
 */
#include "common/ldap_password.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/password_scramble.h"
#include "platform/protect.h"

namespace lst {
namespace {

constexpr const char* kValue = "Password";

struct Stored {
  DWORD type = 0;
  std::vector<uint8_t> bytes;
  // Wipes the raw value on every return path of the public functions.
  ~Stored() { SecureZero(bytes.data(), bytes.size()); }
};

bool Read(HKEY key, Stored& s) {
  DWORD size = 0;
  // The first query asks only for the size; the second reads into a buffer of that size.
  if (RegQueryValueEx(key, kValue, nullptr, &s.type, nullptr, &size) != ERROR_SUCCESS) return false;
  s.bytes.assign(size, 0);
  if (RegQueryValueEx(key, kValue, nullptr, &s.type, s.bytes.data(), &size) != ERROR_SUCCESS)
    return false;
  // The second query may report fewer bytes than the first.
  s.bytes.resize(size);
  return true;
}

StoredPassword FormOf(const Stored& s) {
  // The type is checked before the length, so an empty value of another type counts as damaged,
  // not empty.
  if (s.type != REG_BINARY && s.type != REG_SZ) return StoredPassword::Damaged;
  if (s.bytes.empty()) return StoredPassword::Empty;
  if (s.type == REG_SZ) return StoredPassword::Plain;
  // Tested before the zero-byte check, since the protected header begins with a 0 byte.
  if (IsProtectedBlob(s.bytes.data(), s.bytes.size())) return StoredPassword::Protected;
  // A scrambled byte is never 0; a 0 byte marks the protected header.
  if (std::memchr(s.bytes.data(), 0, s.bytes.size())) return StoredPassword::Damaged;
  return StoredPassword::Scrambled;
}

bool PlainOf(const Stored& s, std::string& plain) {
  plain.clear();
  switch (FormOf(s)) {
    case StoredPassword::Empty:
      return true;
    case StoredPassword::Plain: {
      // Up to its first zero, as a zero-filled buffer would hold it.
      const char* text = reinterpret_cast<const char*>(s.bytes.data());
      plain.assign(text, strnlen(text, s.bytes.size()));
      return true;
    }
    case StoredPassword::Scrambled: {
      std::vector<uint8_t> work(s.bytes);
      // ScramblePassword measures up to a terminating zero, so one is appended; mode 0 runs the
      // unscrambling direction.
      work.push_back(0);
      ScramblePassword(work.data(), 0);
      // Takes exactly the stored length, leaving out the appended zero.
      plain.assign(reinterpret_cast<const char*>(work.data()), s.bytes.size());
      SecureZero(work.data(), work.size());
      return true;
    }
    case StoredPassword::Protected: {
      std::vector<uint8_t> out;
      if (!UnprotectData(s.bytes.data(), s.bytes.size(), out)) return false;
      plain.assign(out.begin(), out.end());
      SecureZero(out.data(), out.size());
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

StoredPassword PasswordForm(HKEY key) {
  Stored s;
  return Read(key, s) ? FormOf(s) : StoredPassword::Missing;
}

bool ReadLdapPassword(HKEY key, std::string& plain) {
  Stored s;
  return Read(key, s) && PlainOf(s, plain);
}

bool WriteLdapPassword(HKEY key, const std::string& plain) {
  std::vector<uint8_t> blob;
  // An empty password skips ProtectData and writes a zero-length REG_BINARY value.
  if (!plain.empty() &&
      !ProtectData(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), blob))
    return false;
  return RegSetValueEx(key, kValue, 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size())) ==
         ERROR_SUCCESS;
}

bool CopyLdapPassword(HKEY from, HKEY to) {
  Stored s;
  if (!Read(from, s)) return false;
  StoredPassword form = FormOf(s);
  // Protected and empty values are copied byte for byte; scrambled and plain ones are decoded and
  // written protected, and a damaged one fails in PlainOf.
  if (form == StoredPassword::Protected || form == StoredPassword::Empty)
    return RegSetValueEx(to, kValue, 0, REG_BINARY, s.bytes.data(),
                         static_cast<DWORD>(s.bytes.size())) == ERROR_SUCCESS;
  std::string plain;
  bool ok = PlainOf(s, plain) && WriteLdapPassword(to, plain);
  SecureZero(plain.data(), plain.size());
  return ok;
}

}  // namespace lst
