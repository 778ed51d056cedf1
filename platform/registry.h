// The registry: typed hierarchical keys stored in SQLite hives.
//
// HKEY_CURRENT_USER is $USERPROFILE/.listara/user-hive.db; HKEY_LOCAL_MACHINE is
// $LISTARA_MACHINE_HIVE, or else machine-hive.db in the install folder whose
// Common/ holds this library when that file exists, or else
// /etc/listara/machine-hive.db.  Key paths use "\",
// key and value names compare without case (ASCII).  Values are exact bytes with
// their type.  Every write is one transaction; several processes may write at once.
// Results are Windows error codes.
#pragma once
#include <string>
#include <vector>

#include "platform/wintypes.h"

struct RegKeyImpl;
using HKEY = RegKeyImpl*;
using REGSAM = DWORD;

#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(uintptr_t(0x80000001)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(uintptr_t(0x80000002)))

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// ERROR_FILE_NOT_FOUND when the key does not exist.
LST_API LONG RegOpenKeyEx(HKEY root, const char* subKey, DWORD options, REGSAM sam, HKEY* result);
// Creates every missing key on the path; disposition (may be null) tells which happened.
LST_API LONG RegCreateKeyEx(HKEY root, const char* subKey, DWORD reserved, const char* cls,
                            DWORD options, REGSAM sam, void* security, HKEY* result,
                            DWORD* disposition);
LST_API LONG RegCloseKey(HKEY key);
// data may be null to ask for type and size.  When *size is too small: ERROR_MORE_DATA,
// nothing written beyond *size, *size set to the stored length.  A null or empty name
// is the key's default value.
LST_API LONG RegQueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type,
                             BYTE* data, DWORD* size);
// Stores exactly size bytes (REG_SZ is not terminated for you).
LST_API LONG RegSetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type,
                           const BYTE* data, DWORD size);
LST_API LONG RegDeleteValue(HKEY key, const char* name);
// Deletes a key that has no sub-keys (Windows rule); ERROR_ACCESS_DENIED when it has some.
LST_API LONG RegDeleteKey(HKEY root, const char* subKey);
// Deletes a key with everything below it.
LST_API LONG RegDeleteTree(HKEY root, const char* subKey);
// Sub-key name at index (sorted without case); ERROR_NO_MORE_ITEMS past the end.
LST_API LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved,
                          char* cls, DWORD* clsSize, void* lastWrite);
LST_API LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved,
                          DWORD* type, BYTE* data, DWORD* dataSize);

// One value of a batch write.
struct RegBatchValue {
  std::string name;
  DWORD type = REG_SZ;
  std::string data;  // exact bytes
};
// Replaces everything in the key (values and sub-keys) with these values, in one
// transaction: either all of it happens or nothing.  The key is created when missing.
LST_API LONG RegReplaceKeyValues(HKEY root, const char* subKey,
                                 const std::vector<RegBatchValue>& values);

namespace lst::registry {
// Closes the cached hive databases (tests switch $USERPROFILE between cases).
LST_API void ResetHives();
}  // namespace lst::registry
