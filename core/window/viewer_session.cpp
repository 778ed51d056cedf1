/*
 * Holds the viewer library's process-wide state: the caller's session values, the install folder
 * string, the application object with the sort state, and the two worker atomics. It also fills
 * the install folder from the registry. Session and InstallFolder are function-local statics made
 * on first use, while the application object and the atomics are namespace-scope globals.
 * ResetModuleState puts all five back to their default values. InstallFolder only holds a real
 * path after LoadInstallFolderPath has run.
 */
#include "core/window/viewer_session.h"

#include <cstring>

#include "common/installfolder.h"
#include "core/window/lang_strings.h"
#include "platform/registry.h"
#include "platform/winver.h"

namespace lst::core {

namespace {
CLSTDllApp theApp;
}

std::atomic<int32_t> g_bWorkerBusy{0};
std::atomic<std::atomic<uint8_t>*> g_pWorkerCancel{nullptr};

void ResetModuleState() {
  Session() = ViewerSession{};
  InstallFolder().clear();
  theApp = CLSTDllApp{};
  g_bWorkerBusy = 0;
  g_pWorkerCancel = nullptr;
}

ViewerSession& Session() {
  static ViewerSession session;
  return session;
}

CLSTDllApp& TheApp() { return theApp; }

std::string& InstallFolder() {
  static std::string folder;
  return folder;
}

void LoadInstallFolderPath(HMODULE languageModule) {
  char keyPath[260];
  LoadLangStringUnowned(languageModule, 571, keyPath, sizeof keyPath);
  std::string folder;
  HKEY key = nullptr;
  if (keyPath[0] != '\0' &&
      RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char value[MAX_PATH + 1] = {};
    DWORD type = 0;
    // size is MAX_PATH while the zeroed buffer holds MAX_PATH + 1 bytes, so one zero byte always
    // remains to end the string.
    DWORD size = MAX_PATH;
    if (RegQueryValueEx(key, lst::kInstallValue, nullptr, &type, reinterpret_cast<BYTE*>(value),
                        &size) == ERROR_SUCCESS &&
        type == REG_SZ)
      folder = value;
    RegCloseKey(key);
  }
  // A "/" is appended when missing, so "abc" becomes "abc/" and a failed read gives "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  InstallFolder() = folder;
}

int GetViewerModuleFolder(char* folder) {
  std::string path = lst::ModuleFolderOf(&theApp);
  // An empty or "." result counts as no folder. The path plus its terminator must fit in MAX_PATH
  // bytes.
  if (path.empty() || path == "." || path.size() >= MAX_PATH) {
    folder[0] = '\0';
    return -100;
  }
  std::memcpy(folder, path.c_str(), path.size() + 1);
  return 0;
}

int IsWindowsXpFamily() {
  OsVersion v = GetOsVersion();
  return (v.major == 5 && (v.minor == 1 || v.minor == 2)) ? 1 : 0;
}

}  // namespace lst::core
