/*
 * Holds the library's one shared state (the single StoreStream, the enumeration cursors and the
 * kept language module) and the helpers every export goes through. A LangSession resolves the
 * language module once per export call, while the strings read from it are kept across calls in
 * the shared state. Store file names must be bare names and resolve to the user's profile folder
 * plus string 520. OpenStoreFile and CloseStoreFile drive the one stream, and closing also drops
 * the read-ahead cache. The exports take the shared mutex, most of them through RunExport;
 * ModuleLoad resets every cursor to its start.
 */
#include "store/frame.h"

#include <cstring>

#include "common/installfolder.h"
#include "common/langmodule.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"

namespace lst::store {
namespace {
// Created when the library is loaded, destroyed (closing a file left open) when
// it is unloaded.
StoreState g_state;
// Serializes the exports; RunExport takes it, and so do ModuleLoad and Close directly.
std::mutex g_mutex;

constexpr const char* kBoxCaption = "Address Book";

struct FilePair {
  const char* contactFile;
  const char* groupFile;
};
// Fixed contact and group name pairs; the private pair comes from language strings instead.
constexpr FilePair kFixedPairs[] = {
    {"PublicConDB", "PublicGrpDB"},
    {"MapiConDB", "MapiGrpDB"},
    {"OutlookConDB", "OutlookGrpDB"},
    {"ImportConDB", "ImportGrpDB"},
};
}  // namespace

StoreState& State() { return g_state; }
std::mutex& StoreMutex() { return g_mutex; }

void ShowLanguageModuleMissing() {
  MessageBox(nullptr, "Unable to load Language dll", nullptr, MB_ICONERROR);
}

int LoadLangString(HMODULE module, unsigned id, char* buf, int size) {
  // A null buffer or a non-positive size returns 0 without showing a box.
  if (buf == nullptr || size <= 0) return 0;
  if (lst::ReadLangString(module, id, buf, size) <= 0) {
    MessageBox(nullptr, "Failed to load the string from the Language Dll", kBoxCaption,
               MB_ICONERROR);
    buf[0] = '\0';
    return 0;
  }
  // The result is the length after trailing spaces are cut.
  return lst::TrimTrailing(buf, lst::Trim::Spaces);
}

bool LangSession::Load(bool quiet) {
  // A module that is already loaded returns true without being checked again.
  if (module_ != nullptr) return true;
  // The lookup runs at most once per session, so a failed load is not tried again within the same
  // call.
  if (!tried_) {
    tried_ = true;
    KeptLanguage& kept = g_state.lang;
    module_ = kept.module.Get(lst::JoinPath(lst::CommonFolderFromRegistry(),
                                            lst::kLanguageModuleFile));
    // Kept strings are cleared when the module is missing or was reloaded, so strings from an
    // earlier module never serve a new one.
    if (module_ == nullptr || kept.module.Reloaded()) kept.strings.clear();
  }
  // One box per call, however often the call needs the module.
  if (module_ == nullptr && !quiet && !boxShown_) {
    boxShown_ = true;
    ShowLanguageModuleMissing();
  }
  return module_ != nullptr;
}

const std::string& LangSession::String(unsigned id) {
  auto missing = missing_.find(id);
  if (missing != missing_.end()) return missing->second;
  // An empty entry per id goes into missing_; std::map nodes do not move, so the returned
  // reference stays valid for the whole session.
  if (!Load(true)) return missing_[id];
  auto& strings = g_state.lang.strings;
  auto it = strings.find(id);
  if (it != strings.end()) return it->second;
  char buf[1024];
  int n = LoadLangString(module_, id, buf, sizeof buf);
  // A missing string is asked again (and its box shown again) by the next call.
  if (n <= 0) return missing_[id];
  // Only strings that were read are kept across calls.
  return strings.emplace(id, std::string(buf, size_t(n))).first->second;
}

bool IsBareFileName(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  // "." and ".." would name a folder, not a file.
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  // A "/" byte always separates folders; a backslash counts only as a whole
  // character (0x5C is also a trail byte of some double-byte characters).
  return std::strchr(name, '/') == nullptr && lst::cp::FindCharMb(name, '\\') == nullptr;
}

std::string StoreFolder(LangSession& lang) {
  std::string profile = lst::UserProfileDir();
  if (profile.empty()) return {};
  // No separator is added; string 520 has to supply it.
  return profile + lang.String(kStrStoreFolder);
}

std::string StoreFilePath(LangSession& lang, const char* name) {
  if (!IsBareFileName(name)) return {};
  std::string folder = StoreFolder(lang);
  if (folder.empty()) return {};
  return folder + name;
}

int32_t OpenStoreFile(LangSession& lang, const char* fileName, char mode) {
  if (!lang.Load()) return kEnd;
  StoreStream& stream = g_state.stream;
  const std::string path = StoreFilePath(lang, fileName);
  // A mode other than 'r' or 'w' fails the stream and returns 0.
  if (path.empty() || (mode != 'r' && mode != 'w')) {
    stream.MarkFailed();
    return kEnd;
  }
  if (!lst::FileExists(path)) {
    // A missing file is created and left open; the open below then fails, so the
    // caller's Close and second Open find it.
    if (stream.IsOpen()) {
      stream.MarkFailed();
    } else {
      stream.OpenFile(path, StoreStream::Access::Create);
    }
  }
  // A stream that is already open is failed instead of being reopened, so the caller has to close
  // it first.
  if (!stream.IsOpen()) {
    stream.OpenFile(path, mode == 'w' ? StoreStream::Access::ReadWrite
                                      : StoreStream::Access::ReadOnly);
  } else {
    stream.MarkFailed();
  }
  return stream.Good() ? kDone : kEnd;
}

void CloseStoreFile() {
  // The state is cleared before the close, and the cache takes the generation from after the
  // close.
  g_state.stream.ClearState();
  g_state.stream.CloseFile();
  g_state.populate.Forget(g_state.stream.Generation());
}

int ContactSlotLimit(LangSession& lang, const char* contactFile) {
  if (!lang.Load()) return 0;
  // Names are compared by content; a null name gets the small limit.
  if (contactFile != nullptr && (lang.String(kStrImportContactFile) == contactFile ||
                                 lang.String(kStrDeviceContactFile) == contactFile)) {
    return kLargeBookSlots;
  }
  return kSmallBookSlots;
}

namespace {
bool MapName(LangSession& lang, const char* name, char* out, bool fromContactFile) {
  if (!lang.Load() || name == nullptr) return false;
  const std::string& privContacts = lang.String(kStrPrivateContactFile);
  const std::string& privGroups = lang.String(kStrPrivateGroupFile);
  const char* partner = nullptr;
  // The private names are checked first, then the fixed pairs, each on the side fromContactFile
  // selects.
  if (fromContactFile ? privContacts == name : privGroups == name) {
    partner = fromContactFile ? privGroups.c_str() : privContacts.c_str();
  } else {
    for (const FilePair& pair : kFixedPairs) {
      if (std::strcmp(fromContactFile ? pair.contactFile : pair.groupFile, name) == 0) {
        partner = fromContactFile ? pair.groupFile : pair.contactFile;
        break;
      }
    }
  }
  if (partner == nullptr) return false;
  lst::cp::BoundedCopy(out, kPartnerNameSize, partner);
  return true;
}
}  // namespace

bool MapContactFileToGroupFile(LangSession& lang, const char* contactFile, char* out) {
  return MapName(lang, contactFile, out, true);
}

bool MapGroupFileToContactFile(LangSession& lang, const char* groupFile, char* out) {
  return MapName(lang, groupFile, out, false);
}

IoResult ReadContactHeader(StoreStream& stream, ContactFileHeader& header) {
  std::memset(&header, 0, sizeof header);
  IoResult result = stream.ReadAt(0, &header, sizeof header);
  // A partial read may have filled part of the header, so it is zeroed again.
  if (result == IoResult::End) std::memset(&header, 0, sizeof header);  // a short header is none
  return result;
}

IoResult ReadGroupHeader(StoreStream& stream, GroupFileHeader& header) {
  std::memset(&header, 0, sizeof header);
  IoResult result = stream.ReadAt(0, &header, sizeof header);
  if (result == IoResult::End) std::memset(&header, 0, sizeof header);
  return result;
}
}  // namespace lst::store

using namespace lst::store;

extern "C" {

// The result is 1 when the stream is good after opening fileName with mode 'r' or 'w', otherwise
// 0.
LST_API int32_t Open(const char* fileName, char mode) {
  return RunExport([&] {
    LangSession lang;
    return OpenStoreFile(lang, fileName, mode);
  });
}

// Every load by a caller starts the enumerations afresh, also while another
// caller keeps the library loaded.
LST_API void ModuleLoad() {
  std::lock_guard<std::mutex> lock(StoreMutex());
  StoreState& s = State();
  s.populateKey = 0;
  s.groupNamePos = kFirstGroupPos;
  s.oneTouchPos = kFirstSlotPos;
  s.publicOneTouchPos = kFirstSlotPos;
  s.findByPersonPos = kFirstSlotPos;
  s.findByPersonMode = 0;
  s.findDetailPos = kFirstSlotPos;
}

LST_API void Close() {
  std::lock_guard<std::mutex> lock(StoreMutex());
  CloseStoreFile();
}

// Reads the header of the open file: its Count, -7 when the file is shorter than the header, -10
// on error.
LST_API int32_t GetContactCount() {
  return RunExport([] {
    ContactFileHeader header;
    switch (ReadContactHeader(State().stream, header)) {
      case IoResult::Ok: return header.Count;
      case IoResult::End: return kEnumerationEnd;
      default: return kReadFailed;
    }
  });
}

LST_API int32_t GetGroupCount() {
  return RunExport([] {
    GroupFileHeader header;
    // End and Error both give -10, unlike the contact count.
    if (ReadGroupHeader(State().stream, header) != IoResult::Ok) return kReadFailed;
    return header.Count;
  });
}
}  // extern "C"
