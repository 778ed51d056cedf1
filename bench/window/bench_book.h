// A profile and install set-up for the window benchmarks, and a store book of
// numbered contacts made through the store library.
#pragma once
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "common/contact_record.h"
#include "common/langmodule.h"
#include "common/store_api.h"
#include "platform/dynlib.h"
#include "platform/registry.h"

namespace lst::bench {

// A string of the staged language module.
inline std::string LangString(const std::string& common, unsigned id) {
  HMODULE module = lst::LoadLanguageModule(common);
  std::string text = module ? lst::ReadLangString(module, id) : std::string();
  if (module) FreeLibrary(module);
  return text;
}

// A fresh profile under a temporary root (templ ends in XXXXXX) with the staged
// install folder registered; root and common receive the folders.
inline bool PrepareProfile(std::string templ, const std::string& install, std::string& root,
                           std::string& common) {
  if (mkdtemp(templ.data()) == nullptr) return false;
  root = templ;
  common = install + "/Common";
  setenv("USERPROFILE", (root + "/profile").c_str(), 1);
  setenv("LISTARA_MACHINE_HIVE", (root + "/machine-hive.db").c_str(), 1);
  setenv("LISTARA_CODEPAGE", "1252", 1);
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\KANDRELDATA\\VQ\\Listara\\Info", 0, nullptr, 0,
                     KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  RegSetValueEx(key, "InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(install.c_str()),
                DWORD(install.size() + 1));
  RegCloseKey(key);
  std::filesystem::create_directories(root + "/profile" + LangString(common, 520));
  return true;
}

// Adds contacts 1..count to the book; each record is handed to added after its add.
inline bool MakeBook(const std::string& common, const std::string& book, int count,
                     const std::function<void(ContactRecord&, int)>& added = {}) {
  HMODULE lib = LoadLibrary((common + "/lststore.so").c_str());
  if (lib == nullptr) return false;
  auto open = GetProc<lst::store::OpenFn>(lib, "Open");
  auto close = GetProc<lst::store::CloseFn>(lib, "Close");
  auto add = GetProc<lst::store::AddNewContactFn>(lib, "AddNewContact");
  lst::store::OpenWithRetry(open, close, book.c_str(), 'w');
  for (int i = 1; i <= count; ++i) {
    ContactRecord rec{};
    std::snprintf(rec.FirstName, sizeof rec.FirstName, "First%04d", (i * 7919) % 10000);
    std::snprintf(rec.LastName, sizeof rec.LastName, "Last%04d", i);
    std::snprintf(rec.FirstFaxNumber, sizeof rec.FirstFaxNumber, "+81 3 5555 %04d", i);
    std::snprintf(rec.EmailAddress, sizeof rec.EmailAddress, "person%04d@example.org", i);
    add(&rec, 0, lst::store::kAddContact, book.c_str());
    if (added) added(rec, i);
  }
  close();
  FreeLibrary(lib);
  return true;
}

// Milliseconds one call of f takes.
inline double TimeMs(void (*f)()) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace lst::bench
