// Process-wide state of the discovery library and the helpers every part of it
// shares: the library's folder, its language module and the trace sink.
#pragma once
#include <string>

#include "discovery/lddm/module.h"
#include "platform/registry.h"
#include "platform/wintypes.h"

namespace lst::seek {

// Caller id of the current operation; -1 selects module mode.
extern int nCaller;
// The caller offers the choice of SNMP version with v3.
extern unsigned char bSNMPV1V2V3;
// The community module mode uses for its SNMP requests.
extern std::string runCommunity;

constexpr int kModuleMode = -1;
inline bool ModuleMode(int caller) { return caller == kModuleMode; }

// Folder of the library's own file.
std::string LibraryFolder();
// Tests that link the library's code into their program name the folder here.
void SetLibraryFolder(const std::string& folder);
// A module name resolved to the library's folder ("x.dll" names "x.so" there);
// full paths stay as they are.
std::string ResolveModule(const std::string& name);

// The discovery language module of the mode: the module's file name in module
// mode, else "lstseekres6.so"; both in the library's folder.
std::string LanguageModulePath(int caller);
// Loaded language module, freed when it goes.
class SeekLanguage {
 public:
  explicit SeekLanguage(int caller);
  explicit SeekLanguage(const std::string& path);
  ~SeekLanguage();
  SeekLanguage(const SeekLanguage&) = delete;
  SeekLanguage& operator=(const SeekLanguage&) = delete;
  bool ok() const { return module_ != nullptr; }
  HMODULE module() const { return module_; }
  // "" when the module or string is missing.
  std::string Text(int id) const;

 private:
  HMODULE module_ = nullptr;
};

// An open registry key, closed when it goes.
struct RegKey {
  HKEY h = nullptr;
  RegKey() = default;
  ~RegKey() {
    if (h) RegCloseKey(h);
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
};

// Texts of the library's trace: discarded.
inline void DiscoveryTrace(const char*) {}

}  // namespace lst::seek
