/*
 * Reads contacts through a store library loaded at run time. Load must succeed first: it loads the
 * library, resolves its Open, Close and GetContact functions, and sets the store folder under the
 * user's profile. Read keeps one store file open across calls and reopens only when the requested
 * file changes. The destructor closes that file and frees the library.
 */
#include "common/destinations/store_reader.h"

#include "platform/dynlib.h"
#include "platform/env.h"

namespace lst::destinations {
namespace {

// A store file name the store itself would take: a bare name.
bool IsBareName(const std::string& name) {
  // Names holding a separator, or naming the folder itself or its parent, are rejected, so a store
  // file never resolves outside storeFolder_.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

}  // namespace

StoreReader::~StoreReader() {
  if (open_) close_();
  if (lib_ != nullptr) FreeLibrary(lib_);
}

int StoreReader::Load(const std::string& folder, const std::string& libraryFile,
                      const std::string& storeSubfolder) {
  // Returns 334 when the library cannot be loaded, 348 when any of the three functions is missing,
  // and 102 when the profile folder is unknown.
  lib_ = LoadLibrary(lst::JoinPath(folder, libraryFile).c_str());
  if (lib_ == nullptr) return 334;
  openFn_ = GetProc<store::OpenFn>(lib_, "Open");
  close_ = GetProc<store::CloseFn>(lib_, "Close");
  get_ = GetProc<store::GetContactFn>(lib_, "GetContact");
  if (!openFn_ || !close_ || !get_) return 348;
  storeFolder_ = lst::UserProfileDir();
  if (storeFolder_.empty()) return 102;
  // The pieces are joined without adding a separator, both here and when a file name is appended
  // in Read.
  storeFolder_ += storeSubfolder;
  return 0;
}

int StoreReader::Read(const std::string& file, int32_t key, ContactRecord* rec) {
  // A different file name, or no open file, closes the current store before the requested one is
  // opened.
  if (!open_ || file != file_) {
    if (open_) close_();
    open_ = false;
    // A rejected name or a missing file returns 0 with nothing open, so the next call tries to
    // open again.
    if (!IsBareName(file) || !lst::FileExists(storeFolder_ + file)) return 0;
    if (!store::OpenWithRetry(openFn_, close_, file.c_str(), 'r')) {
      close_();
      return -1;
    }
    open_ = true;
    file_ = file;
  }
  // Returns 1 when GetContactInUse finds the key, 0 when it does not, and -1 only when the open
  // fails.
  return store::GetContactInUse(get_, rec, key) ? 1 : 0;
}

}  // namespace lst::destinations
