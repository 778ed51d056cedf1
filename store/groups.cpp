// Creating, renaming, enumerating and deleting groups, and pasting a group with
// its members into the private book.
#include <cstring>
#include <unordered_set>
#include <vector>

#include "store/contacts.h"

namespace lst::store {
namespace {

// The text of a caller's buffer of at most size bytes, zero-filled behind it;
// null reads as the empty text.
void CopyRawText(char* dst, size_t size, const char* src) {
  // The whole buffer is zeroed first and at most size bytes are copied, so an unterminated source
  // fills the field with no terminator.
  std::memset(dst, 0, size);
  if (src != nullptr) std::memcpy(dst, src, strnlen(src, size));
}

void FillGroupNames(GroupRecord& rec, const char* name, const char* nameReading,
                    const char* reserved) {
  // kEmpty lets a null name be stored as the empty text.
  static const char kEmpty[1] = "";
  CopyTextField(rec.Name, sizeof rec.Name, name ? name : kEmpty, sizeof rec.Name);
  CopyTextField(rec.NameReading, sizeof rec.NameReading, nameReading ? nameReading : kEmpty,
                sizeof rec.NameReading);
  // Reserved is copied as raw bytes rather than through CopyTextField.
  CopyRawText(rec.Reserved, sizeof rec.Reserved, reserved);  // stored as given
}

// Reads the header of whatever file is open, then reopens groupFile for writing. A key that is
// already used leaves Count unchanged, and its record is overwritten.
int32_t CreateGroup(LangSession& lang, const char* name, int32_t key, const char* groupFile,
                    const char* nameReading, const char* reserved) {
  if (!ValidGroupKey(key)) return kReadFailed;
  StoreStream& stream = State().stream;
  GroupFileHeader header;
  // On End the header is all zeros, so a new file starts with no groups.
  if (ReadGroupHeader(stream, header) == IoResult::Error) return kReadFailed;
  if (header.Used[key - 1] == 0) {
    header.Used[key - 1] = 1;
    header.Count = MovedCount(header.Count, +1, lst::kMaxGroupsPerBook);
  }
  GroupRecord rec;
  std::memset(&rec, 0, sizeof rec);
  FillGroupNames(rec, name, nameReading, reserved);
  rec.Key = key;
  rec.InUse = 1;
  CloseStoreFile();
  if (OpenStoreFile(lang, groupFile, 'w') != kDone) return kEnd;
  // The record before the header: a failed write never marks a group whose
  // record is missing.
  if (!stream.WriteAt(GroupPosition(key), &rec, sizeof rec)) return kWriteFailed;
  if (!stream.WriteAt(0, &header, sizeof header)) return kWriteFailed;
  return kDone;
}

// Only the first kGroupNameBytes of the record are written to the open stream, so the members and
// any later fields on disk stay as they were.
int32_t RenameGroup(const char* name, int32_t key, const char* nameReading,
                    const char* reserved) {
  if (!ValidGroupKey(key)) return kReadFailed;
  GroupRecord rec;
  FillGroupNames(rec, name, nameReading, reserved);
  return State().stream.WriteAt(GroupPosition(key), &rec, kGroupNameBytes) ? kDone
                                                                          : kWriteFailed;
}

// False on End as well as on Error.
bool ReadGroup(StoreStream& stream, int32_t key, GroupRecord& rec) {
  return stream.ReadAt(GroupPosition(key), &rec, sizeof rec) == IoResult::Ok;
}

// After a group of the private book was deleted: clears the InGroup byte of
// every former member that no other group lists any more.
int32_t ClearUngroupedFlags(LangSession& lang, int32_t deletedKey, const int32_t* members) {
  if (!lang.Load()) return kEnd;
  // A local stream reads the group file, so the shared stream is left alone until
  // ClearInGroupBytes opens the private contact file.
  StoreStream groups;
  if (!groups.OpenFile(StoreFilePath(lang, lang.String(kStrPrivateGroupFile).c_str()),
                       StoreStream::Access::ReadOnly)) {
    return kEnd;
  }
  std::unordered_set<int32_t> stillListed;
  RecordScanner<GroupRecord> scan(groups, kFirstGroupPos);
  while (const GroupRecord* rec = scan.Next()) {
    // The deleted group and unused records do not count as still listing anyone.
    if (rec->Key == deletedKey || rec->InUse == 0) continue;
    for (int32_t member : rec->Members) {
      if (member != 0) stillListed.insert(member);
    }
  }
  groups.CloseFile();
  std::vector<int32_t> ungrouped;
  // members holds kMaxGroupMembers keys; zeros are skipped.
  for (int i = 0; i < kMaxGroupMembers; ++i) {
    if (members[i] != 0 && stillListed.count(members[i]) == 0) ungrouped.push_back(members[i]);
  }
  // An empty list still opens and closes the private contact file.
  int32_t result = ClearInGroupBytes(lang, ungrouped.data(), int(ungrouped.size()));
  CloseStoreFile();
  return result;
}

// Works on the group file already open; the header and the record are cleared even when the key
// was not in use.
int32_t DeletePrivateGroup(LangSession& lang, int32_t key) {
  if (!ValidGroupKey(key)) return kReadFailed;
  StoreStream& stream = State().stream;
  GroupFileHeader header;
  if (ReadGroupHeader(stream, header) == IoResult::Error) return kReadFailed;
  if (header.Used[key - 1] != 0) {
    header.Used[key - 1] = 0;
    header.Count = MovedCount(header.Count, -1, lst::kMaxGroupsPerBook);
  }
  GroupRecord rec;
  // The members are read before the record is wiped.
  const bool recordRead = ReadGroup(stream, key, rec);
  int32_t members[kMaxGroupMembers] = {};
  if (recordRead) std::memcpy(members, rec.Members, sizeof members);
  GroupRecord empty;
  std::memset(&empty, 0, sizeof empty);
  if (!stream.WriteAt(0, &header, sizeof header) ||
      !stream.WriteAt(GroupPosition(key), &empty, sizeof empty)) {
    return kWriteFailed;
  }
  // When the record could not be read, the group is cleared but no InGroup byte changes, and -10
  // comes back.
  if (!recordRead) return kReadFailed;
  // The group file is closed so ClearUngroupedFlags can open the private contact file.
  CloseStoreFile();
  return ClearUngroupedFlags(lang, key, members);
}

// Copies each member of the source group into newly taken slots of the private contact file, then
// writes the group with the new keys under newKey into the private group file.
int32_t PasteGroupFromBook(LangSession& lang, int32_t sourceKey, const char* sourceGroupFile,
                           int32_t newKey) {
  if (!ValidGroupKey(sourceKey) || !ValidGroupKey(newKey)) return kReadFailed;
  if (!lang.Load()) return kEnd;
  StoreStream source;
  GroupRecord group;
  if (!source.OpenFile(StoreFilePath(lang, sourceGroupFile), StoreStream::Access::ReadOnly) ||
      !ReadGroup(source, sourceKey, group)) {
    return kReadFailed;
  }
  char sourceContactFile[kPartnerNameSize] = "";
  // The result is ignored; an unmapped name leaves the name empty, so the next open fails and 0
  // comes back.
  MapGroupFileToContactFile(lang, sourceGroupFile, sourceContactFile);
  // The same local stream is then used for the source contact file.
  if (!source.OpenFile(StoreFilePath(lang, sourceContactFile), StoreStream::Access::ReadOnly)) {
    return kEnd;
  }
  const std::string privateContacts = lang.String(kStrPrivateContactFile);
  if (OpenStoreFile(lang, privateContacts.c_str(), 'w') != kDone) return kEnd;

  int32_t result = kDone;
  for (int32_t& cell : group.Members) {
    if (cell == 0) continue;
    StoredContactRecord contact;
    ContactFileHeader header;
    int32_t slot = kReadFailed;
    if (ValidSlot(cell, kMaxSlots) &&
        source.ReadAt(SlotPosition(cell), &contact, sizeof contact) == IoResult::Ok) {
      // Each allocation reads the private header again, so the previous member's slot is already
      // seen as used.
      slot = AllocateContactSlot(lang, header, privateContacts.c_str());
    }
    if (slot > 0) {
      contact.ContactKey = slot;
      contact.InUse = 1;
      // The copy gets the new key and InUse 1; every other field is kept as in the source book.
      if (WriteTakenSlot(State().stream, slot, contact, header) != kDone) slot = kWriteFailed;
    }
    // A member that could not be copied leaves its cell empty, never a key of
    // the other book.
    cell = slot > 0 ? slot : 0;
    // result holds the outcome of the last non-empty member only.
    result = slot > 0 ? kDone : slot;
  }
  source.CloseFile();
  CloseStoreFile();
  // When result is not positive, no group is written; the contacts already copied stay in the
  // private book.
  if (result <= 0) return result;

  group.Key = newKey;
  TerminateField(group.Name, sizeof group.Name);
  TerminateField(group.NameReading, sizeof group.NameReading);
  if (OpenStoreFile(lang, lang.String(kStrPrivateGroupFile).c_str(), 'w') != kDone) {
    CloseStoreFile();
    return kEnd;
  }
  const bool written = State().stream.WriteAt(GroupPosition(newKey), &group, sizeof group);
  CloseStoreFile();
  // Success returns result, which is 1 at this point.
  return written ? result : kWriteFailed;
}
}  // namespace
}  // namespace lst::store

using namespace lst::store;

extern "C" {

// The lowest unused key of the open group file; a file shorter than its header gives 1.
LST_API int32_t RetriveNewGroupKey() {
  return RunExport([]() -> int32_t {
    GroupFileHeader header;
    if (ReadGroupHeader(State().stream, header) == IoResult::Error) return kReadFailed;
    if (header.Count >= lst::kMaxGroupsPerBook) return kGroupFileFull;
    for (int key = 1; key <= lst::kMaxGroupsPerBook; ++key) {
      if (header.Used[key - 1] == 0) return key;
    }
    return kGroupFileFull;
  });
}

// type selects create or rename; any other value returns done.
LST_API int32_t AddNewGroup(const char* name, int32_t key, const char* groupFile, int32_t type,
                            const char* nameReading, const char* reserved) {
  return RunExport([&]() -> int32_t {
    LangSession lang;
    switch (type) {
      case kCreateGroup: return CreateGroup(lang, name, key, groupFile, nameReading, reserved);
      case kRenameGroup: return RenameGroup(name, key, nameReading, reserved);
      default: return kDone;
    }
  });
}

LST_API int32_t GetGroupName(char* name, int32_t* key, char* nameReading) {
  return RunExport([&]() -> int32_t {
    if (name == nullptr || key == nullptr || nameReading == nullptr) return kNoMemory;
    StoreState& state = State();
    // Resumes at groupNamePos and reads 32 records at a time.
    RecordScanner<GroupRecord> scan(state.stream, state.groupNamePos, 32);
    while (const GroupRecord* rec = scan.Next()) {
      // Records with a key of 0 or less are passed over.
      if (rec->Key <= 0) continue;
      // The caller's buffers must hold the full field sizes, since that many bytes are copied.
      CopyTextField(name, sizeof rec->Name, rec->Name, sizeof rec->Name);
      CopyTextField(nameReading, sizeof rec->NameReading, rec->NameReading,
                    sizeof rec->NameReading);
      *key = rec->Key;
      // The cursor moves past the record just returned.
      state.groupNamePos = scan.LastPosition() + int64_t(sizeof(GroupRecord));
      return kDone;
    }
    // At the end the cursor returns to the first group.
    state.groupNamePos = kFirstGroupPos;
    return kEnd;
  });
}

// Returns the group's member count, not a key.
LST_API int32_t GetFirstContact(int32_t groupKey) {
  return RunExport([&]() -> int32_t {
    GroupRecord rec;
    if (!ValidGroupKey(groupKey) || !ReadGroup(State().stream, groupKey, rec)) {
      return kReadFailed;
    }
    int32_t count = 0;
    for (int32_t member : rec.Members) count += member != 0 ? 1 : 0;
    return count;
  });
}

// memberKeys receives the non-zero members in order, and reserved receives the raw field bytes.
LST_API int32_t GetNextContact(int32_t groupKey, int32_t* memberKeys, char* nameReading,
                               char* reserved) {
  return RunExport([&]() -> int32_t {
    if (memberKeys == nullptr || nameReading == nullptr || reserved == nullptr) return kNoMemory;
    GroupRecord rec;
    if (!ValidGroupKey(groupKey) || !ReadGroup(State().stream, groupKey, rec)) {
      return kReadFailed;
    }
    CopyTextField(nameReading, sizeof rec.NameReading, rec.NameReading, sizeof rec.NameReading);
    std::memcpy(reserved, rec.Reserved, sizeof rec.Reserved);
    int n = 0;
    for (int32_t member : rec.Members) {
      if (member != 0) memberKeys[n++] = member;
    }
    return kDone;
  });
}

LST_API int32_t DeleteFromGroup(int32_t contactKey) {
  return RunExport([&]() -> int32_t {
    StoreStream& stream = State().stream;
    RecordScanner<GroupRecord> scan(stream, kFirstGroupPos, 32);
    while (const GroupRecord* found = scan.Next()) {
      // Every record with a non-zero key is rewritten, even one that did not list the contact;
      // InGroup bytes are not touched.
      if (found->Key == 0) continue;
      GroupRecord rec = *found;
      for (int32_t& member : rec.Members) {
        if (member == contactKey) member = 0;
      }
      // A damaged key names no place in the file.
      if (!ValidGroupKey(rec.Key)) continue;
      if (!stream.WriteAt(GroupPosition(rec.Key), &rec, sizeof rec)) return kWriteFailed;
    }
    return kDone;
  });
}

LST_API int32_t DeleteGroup(int32_t key) {
  return RunExport([&]() -> int32_t {
    LangSession lang;
    // Works on the group file already open on the stream.
    return DeletePrivateGroup(lang, key);
  });
}

LST_API int32_t GroupPaste(int32_t sourceKey, const char* sourceGroupFile, int32_t newKey) {
  return RunExport([&]() -> int32_t {
    LangSession lang;
    // Opens its own files; the shared stream ends closed.
    return PasteGroupFromBook(lang, sourceKey, sourceGroupFile, newKey);
  });
}
}  // extern "C"
