#include "common/installfolder.h"

#include <dlfcn.h>

#include <vector>

#include "platform/env.h"
#include "platform/registry.h"

namespace lst {
bool ReadInstallLocation(std::string& folder) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  bool ok = false;
  if (RegQueryValueEx(key, kInstallValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_SZ && size > 0) {
    std::vector<char> buf(size + 1, '\0');
    if (RegQueryValueEx(key, kInstallValue, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                        &size) == ERROR_SUCCESS) {
      folder.assign(buf.data());
      while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
      ok = !folder.empty();
    }
  }
  RegCloseKey(key);
  return ok;
}

std::string CommonFolderFromRegistry() {
  std::string folder;
  if (!ReadInstallLocation(folder)) return {};
  return JoinPath(folder, "Common");
}

std::string ModuleFolderOf(const void* addressInside) {
  Dl_info info{};
  if (dladdr(addressInside, &info) == 0 || info.dli_fname == nullptr) return {};
  std::string path = info.dli_fname;
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
}  // namespace lst
