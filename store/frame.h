// What every export of the store library shares: the one stream, the cursors,
// the lock, the language module and the store folder.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <string>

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

// The stream and the enumeration cursors, as they are when the library is loaded.
struct StoreState {
  StoreStream stream;
  int32_t populateKey = 0;  // last key PopulateContact returned; -7 after the end
  int64_t groupNamePos = kFirstGroupPos;
  int64_t oneTouchPos = kFirstSlotPos;
  int64_t publicOneTouchPos = kFirstSlotPos;
  int64_t findByPersonPos = kFirstSlotPos;
  int32_t findByPersonMode = 0;
  int64_t findDetailPos = kFirstSlotPos;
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

// The language module for the length of one export call, loaded on first use.
class LangSession {
 public:
  LangSession() = default;
  ~LangSession();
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
  std::map<unsigned, std::string> strings_;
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
