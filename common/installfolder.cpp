#include "common/installfolder.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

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
  if (rc == ERROR_MORE_DATA && type == REG_SZ) {
    buf.assign(size_t(size) + 1, '\0');
    rc = RegQueryValueEx(key, kInstallValue, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                         &size);
  }
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ || size == 0) return false;
  folder.assign(buf.data(), strnlen(buf.data(), size));
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return !folder.empty();
}

std::string CommonFolderFromRegistry() {
  std::string folder;
  if (!ReadInstallLocation(folder)) return {};
  return JoinPath(folder, "Common");
}

std::string ModuleFolderOf(const void* addressInside) {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(addressInside, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
    return {};
  std::string path;
  if (map && map->l_name && map->l_name[0]) {
    path = map->l_name;
  } else {
    // The program itself: dladdr would give argv[0], which may be relative or a bare name.
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return {};
    path.assign(exe, static_cast<size_t>(n));
  }
  if (path[0] != '/') {
    if (char* real = realpath(path.c_str(), nullptr)) {
      path = real;
      free(real);
    }
  }
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
}  // namespace lst
