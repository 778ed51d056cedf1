// A shared object kept loaded between calls.  Each Get re-checks its file with
// one stat: the module is loaded anew when the path or the file changed, and
// given up when the file is gone, so a module that goes away is reported as
// missing just as a fresh load would report it.
#pragma once
#include <sys/types.h>

#include <string>

#include "platform/wintypes.h"

namespace lst {

class KeptModule {
 public:
  KeptModule() = default;
  ~KeptModule() { Release(); }
  KeptModule(const KeptModule&) = delete;
  KeptModule& operator=(const KeptModule&) = delete;

  // The module at path (a full path), or null when it cannot be loaded.
  HMODULE Get(const std::string& path);
  // True when the last Get loaded the module anew (what was read from the old
  // one is stale).
  bool Reloaded() const { return reloaded_; }
  void Release();

 private:
  HMODULE module_ = nullptr;
  std::string path_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  off_t size_ = 0;
  long mtimeSec_ = 0, mtimeNsec_ = 0;
  bool reloaded_ = false;
};

}  // namespace lst
