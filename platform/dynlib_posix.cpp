// Libraries loaded by full path.
//
// A library exporting ModuleAttach is pinned (RTLD_NODELETE) and its
// ModuleAttach() runs whenever it is loaded while no load of ours holds it, in
// place of the process-attach of a freshly mapped library.  Any other library is
// closed with dlclose at its last FreeLibrary, which unmaps it.
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <unordered_map>

#include "platform/dynlib.h"
#include "platform/lasterror.h"

namespace {

// Recursive: a ModuleAttach may load another library.
std::recursive_mutex g_mu;
std::unordered_map<void*, unsigned> g_loads;  // handle -> our loads not yet freed

link_map* MapOf(void* handle) {
  link_map* map = nullptr;
  return dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 ? map : nullptr;
}

// The address of `name` if the library itself defines it (dlsym would also
// search the libraries it depends on).
void* OwnSymbol(void* handle, const char* name) {
  void* sym = dlsym(handle, name);
  if (!sym) return nullptr;
  Dl_info info;
  link_map* owner = nullptr;
  if (!dladdr1(sym, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP)) return nullptr;
  return owner == MapOf(handle) ? sym : nullptr;
}

}  // namespace

HMODULE LoadLibrary(const char* fullPath) {
  if (!fullPath || fullPath[0] != '/') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  struct stat st;
  if (stat(fullPath, &st) != 0 || S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* handle = nullptr;
  void (*onLoad)() = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    handle = dlopen(fullPath, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    if (auto attach = reinterpret_cast<void (*)()>(OwnSymbol(handle, "ModuleAttach"))) {
      // Pin it: wx may still call into a library that had windows.
      if (void* pinned = dlopen(fullPath, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) dlclose(pinned);
      if (g_loads[handle]++ == 0) attach();
    } else {
      ++g_loads[handle];
    }
    onLoad = reinterpret_cast<void (*)()>(OwnSymbol(handle, "ModuleLoad"));
  }
  // Outside the loader's lock: the hook may wait for the library's own lock,
  // whose holder may be loading a library.
  if (onLoad != nullptr) onLoad();
  return handle;
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  auto it = module ? g_loads.find(module) : g_loads.end();
  if (it == g_loads.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (--it->second == 0) g_loads.erase(it);
  dlclose(module);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) {
    SetLastError(module ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    if (!g_loads.count(module)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
  void* sym = OwnSymbol(module, name);
  if (!sym) SetLastError(ERROR_PROC_NOT_FOUND);
  return sym;
}

namespace lst {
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
