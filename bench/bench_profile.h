// What every benchmark run needs: a private profile and machine hive, the ANSI
// code page 1252 and the build's install folder registered.
#pragma once
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace lst::bench {

// Wall-clock milliseconds of one call.
template <typename F>
double MillisecondsOf(F f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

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

// A throwaway root with its profile, set up as above and with logs off.
// Returns the root folder made (remove it at the end).
inline std::string SetUpBenchProfile(const char* stageDir) {
  char templ[] = "/tmp/lstbench.XXXXXX";
  std::string root = mkdtemp(templ);
  std::filesystem::create_directories(root + "/profile/Listara");
  SetUpBenchProfile(root, root + "/profile", stageDir);
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\KANDRELDATA\\Listara\\Settings", 0, nullptr, 0,
                 KEY_ALL_ACCESS, nullptr, &key, nullptr);
  DWORD off = 0;
  RegSetValueEx(key, "EnableLog", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
  RegCloseKey(key);
  return root;
}

// The median wall time in ms of each function, timed in turn runs times.
inline std::vector<double> InterleavedMediansMs(const std::vector<void (*)()>& fns, int runs) {
  std::vector<std::vector<double>> times(fns.size());
  for (int r = 0; r < runs; ++r)
    for (size_t i = 0; i < fns.size(); ++i) {
      auto start = std::chrono::steady_clock::now();
      fns[i]();
      times[i].push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  std::vector<double> medians;
  for (auto& t : times) {
    std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
    medians.push_back(t[t.size() / 2]);
  }
  return medians;
}

}  // namespace lst::bench
