// A library loaded by full path for one scope.
#pragma once
#include "platform/dynlib.h"

// module is null when the library did not load.
struct ScopedLibrary {
  HMODULE module;
  explicit ScopedLibrary(const char* fullPath) : module(LoadLibrary(fullPath)) {}
  ~ScopedLibrary() {
    if (module != nullptr) FreeLibrary(module);
  }
  ScopedLibrary(const ScopedLibrary&) = delete;
  ScopedLibrary& operator=(const ScopedLibrary&) = delete;
};
