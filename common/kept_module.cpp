/*
 * Keeps one shared object loaded across calls and loads it anew only when a stat of its file shows
 * a different path, device, inode, size or modification time.
 */
#include "common/kept_module.h"

#include <sys/stat.h>

#include "platform/dynlib.h"

namespace lst {

HMODULE KeptModule::Get(const std::string& path) {
  reloaded_ = false;
  struct stat st {};
  // A missing file releases the loaded module, so Get reports it gone with reloaded_ false.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    Release();
    return nullptr;
  }
  if (module_ != nullptr && path == path_ && st.st_dev == dev_ && st.st_ino == ino_ &&
      st.st_size == size_ && st.st_mtim.tv_sec == mtimeSec_ && st.st_mtim.tv_nsec == mtimeNsec_)
    return module_;
  Release();
  module_ = LoadLibrary(path.c_str());
  if (module_ == nullptr) return nullptr;
  reloaded_ = true;
  path_ = path;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  size_ = st.st_size;
  mtimeSec_ = st.st_mtim.tv_sec;
  mtimeNsec_ = st.st_mtim.tv_nsec;
  return module_;
}

void KeptModule::Release() {
  if (module_ != nullptr) FreeLibrary(module_);
  module_ = nullptr;
  path_.clear();
}

}  // namespace lst
