// A throwaway user profile and machine hive for a benchmark program, with the
// staged install folder registered and logs off.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/registry.h"

namespace lst::bench {

// Returns the root folder made (remove it at the end); $LISTARA_STAGE overrides stage.
inline std::string SetUpBenchProfile(const char* stage) {
  char templ[] = "/tmp/lstbench.XXXXXX";
  std::string root = mkdtemp(templ);
  std::filesystem::create_directories(root + "/profile/Listara");
  setenv("USERPROFILE", (root + "/profile").c_str(), 1);
  setenv("LISTARA_MACHINE_HIVE", (root + "/machine-hive.db").c_str(), 1);
  setenv("LISTARA_CODEPAGE", "1252", 1);
  const char* env = getenv("LISTARA_STAGE");
  std::string install = env && *env ? env : stage;
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\KANDRELDATA\\VQ\\Listara\\Info", 0, nullptr, 0,
                 KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueEx(key, "InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(install.c_str()),
                static_cast<DWORD>(install.size() + 1));
  RegCloseKey(key);
  RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\KANDRELDATA\\Listara\\Settings", 0, nullptr, 0,
                 KEY_ALL_ACCESS, nullptr, &key, nullptr);
  DWORD off = 0;
  RegSetValueEx(key, "EnableLog", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
  RegCloseKey(key);
  return root;
}

}  // namespace lst::bench
