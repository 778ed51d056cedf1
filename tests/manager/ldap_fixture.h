// Registry edits the LDAP settings tests make behind the code under test.
#pragma once
#include "manager/editors/ldap_settings.h"
#include "platform/registry.h"

namespace lst::test {

// Removes one value of server n (a server that can no longer be read whole).
inline bool DeleteServerValue(const lst::mngr::LdapServerSettings& settings, int n,
                              const char* value) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, settings.ServerKey(n).c_str(), 0, KEY_ALL_ACCESS, &key) !=
      ERROR_SUCCESS)
    return false;
  bool ok = RegDeleteValue(key, value) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

}  // namespace lst::test
