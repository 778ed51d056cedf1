/*
 * Reads the install folder from the machine-wide install key and derives the shared "Common"
 * folder from it.
 */
#include "common/installfolder.h"

#include <string.h>

#include <vector>

#include "platform/env.h"
#include "platform/registry.h"

namespace lst {
bool ReadInstallLocation(std::string& folder) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // One query for a folder of usual length; a longer one is asked for again.
  std::vector<char> buf(1024, '\0');
  DWORD type = 0, size = static_cast<DWORD>(buf.size() - 1);
  LONG rc = RegQueryValueEx(key, kInstallValue, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                            &size);
  // Only a REG_SZ that did not fit is read again, into a buffer sized from the length the first
  // query reported plus one zero.
  if (rc == ERROR_MORE_DATA && type == REG_SZ) {
    buf.assign(size_t(size) + 1, '\0');
    rc = RegQueryValueEx(key, kInstallValue, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                         &size);
  }
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ || size == 0) return false;
  // Stops at the first zero within size, so a stored terminator leaves no zero in folder.
  folder.assign(buf.data(), strnlen(buf.data(), size));
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return !folder.empty();
}

std::string CommonFolderFromRegistry() {
  std::string folder;
  if (!ReadInstallLocation(folder)) return {};
  return JoinPath(folder, "Common");
}
}  // namespace lst
