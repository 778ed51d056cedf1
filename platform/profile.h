// Private profile (INI) files with Windows semantics.
//
// Section and key names compare without case; blanks around key names and values
// are ignored; a null key deletes the section (Write) or lists the keys (Get);
// a null section lists the section names.  Returned lengths are those Windows
// returns.  Each write replaces the file atomically; nothing is cached.
// A value or name holding CR or LF is refused (FALSE, ERROR_INVALID_PARAMETER).
#pragma once
#include <string>
#include <vector>

#include "platform/wintypes.h"

LST_API DWORD GetPrivateProfileString(const char* section, const char* key, const char* def,
                                      char* out, DWORD size, const char* file);
LST_API UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);
// "key=value\0key=value\0\0"
LST_API DWORD GetPrivateProfileSection(const char* section, char* out, DWORD size, const char* file);
// "name\0name\0\0"
LST_API DWORD GetPrivateProfileSectionNames(char* out, DWORD size, const char* file);
// value null: delete the key; key null: delete the section.
LST_API BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                                       const char* file);

#include <memory>
#include <string>

namespace lst {
struct ProfileEntry {
  std::string key;
  std::string value;
};
struct ProfileSection {
  std::string name;
  std::vector<ProfileEntry> entries;
};
// Replaces the whole file in one atomic write with the bytes that writing every
// entry in order with WritePrivateProfileString into an empty file gives (section
// and key names distinct).  A section without entries is left out.  A name or
// value holding CR or LF is refused (FALSE, ERROR_INVALID_PARAMETER, file untouched).
LST_API BOOL WriteProfileFile(const char* file, const std::vector<ProfileSection>& sections);

// A read-only snapshot of an INI file: one parse, then any number of lookups
// that answer as GetPrivateProfileString does on the file as it was (whole
// values, not cut to a buffer).  Take a new one to see later writes.
class LST_API ProfileSnapshot {
 public:
  explicit ProfileSnapshot(const char* file);
  ~ProfileSnapshot();
  ProfileSnapshot(const ProfileSnapshot&) = delete;
  ProfileSnapshot& operator=(const ProfileSnapshot&) = delete;

  std::string Get(const char* section, const char* key, const char* def = "") const;
  int GetInt(const char* section, const char* key) const;  // atoi of Get
  bool HasSection(const char* section) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
}  // namespace lst
