// What every export of the store library shares: the one stream, the cursors,
// the lock, the language module and the store folder.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "common/kept_module.h"
#include "common/store_api.h"
#include "platform/wintypes.h"
#include "store/store_files.h"
#include "store/stream.h"

namespace lst::store {

// Language strings the store reads.
constexpr unsigned kStrPrivateContactFile = 148;
constexpr unsigned kStrPrivateGroupFile = 149;
constexpr unsigned kStrDeviceContactFile = 150;
constexpr unsigned kStrImportContactFile = 157;
constexpr unsigned kStrStoreFolder = 520;

// The contact file header and the slots the enumerations read ahead.  Valid only
// for the stream generation it was read in: an Open, a Close or any write
// through the stream makes it stale.
struct PopulateCache {
  static constexpr int kFirstReadAhead = 4;
  static constexpr int kMaxReadAhead = 32;
  ~PopulateCache() { Forget(0); }
  // Drops (and wipes) what was read.
  void Forget(uint64_t newGeneration);
  // Slot key of the open contact file from the block, reading a new block of
  // key up to last (at most) when needed; null (the stream failed) when it
  // cannot be read or the file ends before it.
  const StoredContactRecord* Slot(StoreStream& stream, int key, int last);

  uint64_t generation = 0;
  bool headerValid = false;
  ContactFileHeader header;
  std::unique_ptr<StoredContactRecord[]> slots;
  int first = 0;  // key of slots[0]
  int count = 0;  // slots held
  int nextBlock = kFirstReadAhead;
};

// The language module kept between exports and the strings read from it.
struct KeptLanguage {
  lst::KeptModule module;
  std::map<unsigned, std::string> strings;
};

// The stream and the enumeration cursors, as they are when the library is loaded.
struct StoreState {
  KeptLanguage lang;  // declared first: freed last
  StoreStream stream;
  int32_t populateKey = 0;  // last key PopulateContact returned; -7 after the end
  int64_t groupNamePos = kFirstGroupPos;
  int64_t oneTouchPos = kFirstSlotPos;
  int64_t publicOneTouchPos = kFirstSlotPos;
  int64_t findByPersonPos = kFirstSlotPos;
  int32_t findByPersonMode = 0;
  int64_t findDetailPos = kFirstSlotPos;
  PopulateCache populate;
};
StoreState& State();

// Runs one export under the library's lock; a failed allocation gives -8.
std::mutex& StoreMutex();
template <typename F>
int32_t RunExport(F&& body) {
  std::lock_guard<std::mutex> lock(StoreMutex());
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  } catch (...) {
    return kNoMemory;
  }
}

// LoadLangString: the string with trailing blanks cut; when it is missing the
// box "Failed to load the string from the Language Dll" is shown and the text is
// empty.  Returns the length.
int LoadLangString(HMODULE module, unsigned id, char* buf, int size);
// The box for a language module that cannot be loaded.
void ShowLanguageModuleMissing();

// The language module of one export call, resolved on first use: the install
// folder is read again and the module kept from earlier calls re-checked, so a
// key or module that went away gives the missing-module box as before.
class LangSession {
 public:
  LangSession() = default;
  ~LangSession() = default;
  LangSession(const LangSession&) = delete;
  LangSession& operator=(const LangSession&) = delete;

  // True when the module is loaded; on the first failure the box is shown unless
  // quiet.
  bool Load(bool quiet = false);
  // The string (read once per call); "" when the module is missing.
  const std::string& String(unsigned id);

 private:
  HMODULE module_ = nullptr;
  bool tried_ = false;
  bool boxShown_ = false;
  std::map<unsigned, std::string> missing_;  // strings missing in this call
};

// A bare file name: not empty, no folder separator, not "." or "..".
bool IsBareFileName(const char* name);
// The user's profile folder followed directly by string 520; "" when unknown.
std::string StoreFolder(LangSession& lang);
// The store folder followed directly by the name; "" when the name is not bare.
std::string StoreFilePath(LangSession& lang, const char* name);

// Open and Close of the library's stream.
int32_t OpenStoreFile(LangSession& lang, const char* fileName, char mode);
void CloseStoreFile();

// 3000 for the device and import books, 2000 for every other; 0 when the
// language module is missing (its box is shown).
int ContactSlotLimit(LangSession& lang, const char* contactFile);

// Partner names of the book's two files; out receives at most 25 bytes.  False
// (out unchanged) for a name outside the pairs or without a language module.
constexpr size_t kPartnerNameSize = 25;
bool MapContactFileToGroupFile(LangSession& lang, const char* contactFile, char* out);
bool MapGroupFileToContactFile(LangSession& lang, const char* groupFile, char* out);

// Headers start as zeros; End means the file is shorter than the header (a
// short group file reads as an empty header).
IoResult ReadContactHeader(StoreStream& stream, ContactFileHeader& header);
IoResult ReadGroupHeader(StoreStream& stream, GroupFileHeader& header);
}  // namespace lst::store
