// What every import path shares: the two store writers, the blank-name test and
// the composition of an empty display name.
#pragma once
#include <string>

#include "common/contact_record.h"
#include "common/store_api.h"
#include "platform/wintypes.h"

namespace lst::mngr {

// The store library and the language module, loaded on the first write of an
// import and kept until the import ends (each write still opens and closes the
// store file as the store's callers do).  Failures show their box at the write
// that meets them.
class StoreWriter {
 public:
  StoreWriter() = default;
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  // 1 stored, 2 refused because the book or a group is full (after warning 209),
  // 0 any other failure (after its box).  Mode 2 adds a new contact (and to group
  // groupKey when not 0) and sets record->ContactKey; mode 4 adds the contact of
  // record->ContactKey to one more group.
  int StoreImportedContact(const char* contactFileName, ContactRecord* record, int groupKey,
                           int mode);
  // True when the store created the group under key (after error 346 otherwise).
  bool StoreImportedGroup(const char* groupFileName, const char* name, int key, const char* reading,
                          const char* extra);

 private:
  enum class Need { Contact, Group };
  bool Load(Need need);
  void Error(unsigned id, UINT icon);

  HMODULE lang_ = nullptr;
  HMODULE store_ = nullptr;
  std::string caption_;
  store::OpenFn open_ = nullptr;
  store::CloseFn close_ = nullptr;
  store::AddNewContactFn addContact_ = nullptr;
  store::AddNewGroupFn addGroup_ = nullptr;
};

// Fills an empty DisplayName: Prefix, the names (LastName first under code page
// 932), Suffix, never more than 80 bytes and never a split character.
void ComposeDisplayName(ContactRecord* record);

// Copies at most srcLen bytes of src into a field of dstSize bytes, cut at a whole
// character and terminated.
void CopyField(char* dst, size_t dstSize, const char* src, size_t srcLen);
inline void CopyField(char* dst, size_t dstSize, const std::string& src) {
  CopyField(dst, dstSize, src.data(), src.size());
}

// Replaces "/ */" by "/*/" until none is left.
void UnescapeSeparator(std::string& text);

// Cuts a list line into fields, each followed by "/*/"; false when a separator
// is missing.  At most count fields are taken; text after them is ignored.
bool CutFields(const std::string& line, size_t count, std::string* fields);

}  // namespace lst::mngr
