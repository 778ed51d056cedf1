// Loading libraries by full path.
//
// A bare name is refused.  A library that exports "ModuleAttach" (one that creates
// windows) is kept mapped (RTLD_NODELETE) and its ModuleAttach() is called at every
// load that finds no earlier load of it still open (where Windows would map it anew)
// so that it resets its module state; any other library is really unloaded by its
// last FreeLibrary.  A library that exports "ModuleLoad" has it called after every
// LoadLibrary of it, also while it is already loaded: each caller's load starts
// from the state the library gives a new load.
#pragma once
#include <string>

#include "platform/wintypes.h"

// Null on failure (last error ERROR_MOD_NOT_FOUND, or ERROR_INVALID_PARAMETER for a
// path that is not absolute).
LST_API HMODULE LoadLibrary(const char* fullPath);
LST_API BOOL FreeLibrary(HMODULE module);
LST_API FARPROC GetProcAddress(HMODULE module, const char* name);

template <typename F>
inline F GetProc(HMODULE module, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(module, name));
}

namespace lst {
// Folder of the shared object (or program) that holds the given address.
LST_API std::string ModuleFolderOf(const void* addressInside);
}  // namespace lst
