// Contacts of selection entries read from the store, one open file at a time.
#pragma once
#include <cstdint>
#include <string>

#include "common/contact_record.h"
#include "common/store_api.h"
#include "platform/wintypes.h"

namespace lst::destinations {

class StoreReader {
 public:
  StoreReader() = default;
  StoreReader(const StoreReader&) = delete;
  StoreReader& operator=(const StoreReader&) = delete;
  ~StoreReader();
  // Loads the store library folder/libraryFile and binds Open, Close and
  // GetContact; storeSubfolder is the store's folder under the profile.
  // 0, or the message 334 (no library), 348 (an export missing), 102 (no profile).
  int Load(const std::string& folder, const std::string& libraryFile,
           const std::string& storeSubfolder);
  // 1 read, 0 no contact (file missing or slot free), -1 the file does not open.
  // A missing file is never opened: Open would create it empty, and an empty
  // device book stops its next fetch.
  int Read(const std::string& file, int32_t key, ContactRecord* rec);

 private:
  HMODULE lib_ = nullptr;
  store::OpenFn openFn_ = nullptr;
  store::CloseFn close_ = nullptr;
  store::GetContactFn get_ = nullptr;
  std::string storeFolder_;
  std::string file_;
  bool open_ = false;
};

}  // namespace lst::destinations
