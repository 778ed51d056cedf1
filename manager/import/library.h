// A library loaded by full path and freed when the object goes.
#pragma once
#include <string>

#include "platform/dynlib.h"

namespace lst::mngr {

class Library {
 public:
  explicit Library(const std::string& path) : m_(LoadLibrary(path.c_str())) {}
  ~Library() { Free(); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  HMODULE get() const { return m_; }
  void Free() {
    if (m_ != nullptr) FreeLibrary(m_);
    m_ = nullptr;
  }

 private:
  HMODULE m_;
};

}  // namespace lst::mngr
