/*
 * Holds the process-wide caller state and finds the library's own files. LibraryFolder caches the
 * folder of the file holding its code, SetLibraryFolder replaces that cache, and ResolveModule and
 * LanguageModulePath build paths inside it. SeekLanguage loads a language module and frees it when
 * destroyed.
 */
#include "discovery/frame.h"

#include "common/installfolder.h"
#include "common/langmodule.h"
#include "platform/dynlib.h"
#include "platform/env.h"

namespace lst::seek {

int nCaller = 0;
unsigned char bSNMPV1V2V3 = 0;
std::string runCommunity;

namespace {
std::string g_folder;
}

std::string LibraryFolder() {
  if (g_folder.empty()) g_folder = ModuleFolderOf(reinterpret_cast<const void*>(&LibraryFolder));
  return g_folder;
}

void SetLibraryFolder(const std::string& folder) { g_folder = folder; }

std::string ResolveModule(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  std::string file = name;
  // Only a name longer than ".dll" itself is renamed, so "lstseekres6.dll" becomes
  // "lstseekres6.so".
  if (file.size() > 4 && file.compare(file.size() - 4, 4, ".dll") == 0)
    file.replace(file.size() - 4, 4, ".so");
  return JoinPath(LibraryFolder(), file);
}

std::string LanguageModulePath(int caller) {
  if (ModuleMode(caller)) return ResolveModule(LDDM::GetDiscoveryModule()->GetLangDLLPath());
  return ResolveModule("lstseekres6.dll");
}

SeekLanguage::SeekLanguage(int caller) : SeekLanguage(LanguageModulePath(caller)) {}

SeekLanguage::SeekLanguage(const std::string& path) {
  module_ = LoadLibrary(path.c_str());
}

SeekLanguage::~SeekLanguage() {
  if (module_) FreeLibrary(module_);
}

std::string SeekLanguage::Text(int id) const {
  // A negative id gives "" without a lookup.
  if (!module_ || id < 0) return {};
  return ReadLangString(module_, static_cast<unsigned>(id));
}

}  // namespace lst::seek
