// What every benchmark run needs: a private profile and machine hive, the ANSI
// code page 1252 and the build's install folder registered.
#pragma once
#include <stdlib.h>

#include <string>

#include "platform/registry.h"

namespace lst::bench {

// Points $USERPROFILE at profile and the machine hive at root; registers the
// staged install folder ($LISTARA_STAGE, else stageDir).
inline void SetUpBenchProfile(const std::string& root, const std::string& profile,
                              const char* stageDir) {
  setenv("USERPROFILE", profile.c_str(), 1);
  setenv("LISTARA_MACHINE_HIVE", (root + "/machine-hive.db").c_str(), 1);
  setenv("LISTARA_CODEPAGE", "1252", 1);
  const char* stage = getenv("LISTARA_STAGE");
  std::string install = stage && *stage ? stage : stageDir;
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\KANDRELDATA\\VQ\\Listara\\Info", 0, nullptr, 0,
                 KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueEx(key, "InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(install.c_str()),
                static_cast<DWORD>(install.size() + 1));
  RegCloseKey(key);
}

}  // namespace lst::bench
