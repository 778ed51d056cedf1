// Adding, updating, reading, enumerating and deleting contacts.
#include "store/contacts.h"

#include <string.h>

#include <algorithm>
#include <cstring>

namespace lst::store {
namespace {
// True only when the first byte is the terminator; the field itself must not be null.
bool IsEmptyText(const char* field) { return field[0] == '\0'; }

// A name the caller supplied is kept; only an empty DisplayName is built from Prefix, FirstName,
// LastName and Suffix, each passed with its buffer size.
void ComposeIfEmpty(ContactRecord& rec) {
  if (!IsEmptyText(rec.DisplayName)) return;
  ComposeDisplayName(rec.DisplayName, sizeof rec.DisplayName, rec.Prefix, sizeof rec.Prefix,
                     rec.FirstName, sizeof rec.FirstName, rec.LastName, sizeof rec.LastName,
                     rec.Suffix, sizeof rec.Suffix);
}

// Opens a file the way every caller does: when the first Open fails, Close and
// Open once more.
bool OpenWithRetry(LangSession& lang, const char* fileName, char mode) {
  if (OpenStoreFile(lang, fileName, mode) == kDone) return true;
  // The Close matters with OpenStoreFile: a missing file is created and left open, so the first
  // Open fails and only the second one opens it.
  CloseStoreFile();
  return OpenStoreFile(lang, fileName, mode) == kDone;
}

// Reads slot key of the open contact file; false when it lies beyond the end.
bool ReadSlot(StoreStream& stream, int32_t key, StoredContactRecord& rec) {
  // End and Error both give false, so the caller cannot tell a short file from a failed read.
  return stream.ReadAt(SlotPosition(key), &rec, sizeof rec) == IoResult::Ok;
}

// The next record of the open contact file, from *pos on, that pred accepts; it
// goes into rec.  False at the end, where *pos returns to the first record.
// The records come through the read-ahead that PopulateContact uses.
template <typename Pred>
bool NextRecordWhere(int64_t* pos, ContactRecord* rec, Pred pred) {
  StoreStream& stream = State().stream;
  PopulateCache& cache = State().populate;
  // A cache from an earlier stream generation (after an Open, a Close or a write) is dropped, so
  // stale slots never reach the caller.
  if (cache.generation != stream.Generation()) cache.Forget(stream.Generation());
  // The cursor always stands at a slot: 3004 + (key-1) * 2892.
  const int first = int((*pos - kFirstSlotPos) / int64_t(sizeof(StoredContactRecord))) + 1;
  for (int key = first;; ++key) {
    // Slot answers from the block it already holds, so a walk over consecutive keys touches the
    // file only at block boundaries.
    const StoredContactRecord* stored =
        cache.Slot(stream, key, key + PopulateCache::kMaxReadAhead - 1);
    // Null means an error or the end of the file; apart from a match this is the loop's only exit.
    if (stored == nullptr) break;
    if (pred(*stored)) {
      StoredToContactRecord(*stored, *rec);
      *pos = SlotPosition(key + 1);
      return true;
    }
  }
  *pos = kFirstSlotPos;
  return false;
}

// groupKey 0 means no group, and any other key must be valid or -10 comes back. A record that
// already carries a ContactKey counts as stored and returns done without any write.
int32_t AddContact(LangSession& lang, ContactRecord& rec, int32_t groupKey,
                   const char* contactFile) {
  if (groupKey != 0 && !ValidGroupKey(groupKey)) return kReadFailed;
  if (rec.ContactKey != 0) return kDone;
  StoreStream& stream = State().stream;
  ContactFileHeader header;
  // The slot is marked used only in the local header copy; nothing reaches the disk until
  // WriteTakenSlot writes the record and then the header.
  int32_t slot = AllocateContactSlot(lang, header, contactFile);
  // A 0 or a negative code from the allocation is passed through unchanged.
  if (slot <= 0) return slot;
  StoredContactRecord stored;
  ContactToStoredRecord(stored, rec, groupKey != 0);
  SetStoredStatus(stored, slot, 1, groupKey != 0);
  int32_t written = WriteTakenSlot(stream, slot, stored, header);
  if (written != kDone) return written;
  // The caller's record learns its key only after both writes have succeeded.
  rec.ContactKey = slot;
  if (groupKey == 0) return kDone;
  char groupFile[kPartnerNameSize] = "";
  // The result is ignored: an unmapped name leaves groupFile empty, so the group file does not
  // open and 0 comes back.
  MapContactFileToGroupFile(lang, contactFile, groupFile);
  // The library has one stream, so the contact file must be closed before the group file can open
  // on it.
  CloseStoreFile();
  return AddMemberToGroupFile(lang, slot, groupKey, groupFile);
}

int32_t UpdateStoredContact(const ContactRecord& rec) {
  if (!ValidSlot(rec.ContactKey, kMaxSlots)) return kSlotNotInUse;
  StoreStream& stream = State().stream;
  // Only a stored contact is updated: a free slot, or one beyond the book's
  // limit (never taken), is refused.
  ContactFileHeader header;
  switch (ReadContactHeader(stream, header)) {
    case IoResult::Ok: break;
    // A file shorter than its header holds no contacts, so no key is in use.
    case IoResult::End: return kSlotNotInUse;
    case IoResult::Error: return kWriteFailed;
  }
  // Only a Used byte of exactly 1 marks a stored contact; any other value is refused.
  if (header.Used[rec.ContactKey - 1] != 1) return kSlotNotInUse;
  StoredContactRecord stored;
  ContactToStoredRecord(stored, rec, false);
  SetStoredStatus(stored, rec.ContactKey, 1, false);
  // Only kUpdateBytes are written from the slot start; the slot's bytes past that length keep
  // their stored values.
  return stream.WriteAt(SlotPosition(rec.ContactKey), &stored, kUpdateBytes) ? kDone
                                                                              : kWriteFailed;
}

// An update ends with the stream closed, also when it was refused.
int32_t UpdateContact(const ContactRecord& rec) {
  const int32_t result = UpdateStoredContact(rec);
  // The close runs whatever the result, and it also drops the read-ahead cache.
  CloseStoreFile();
  return result;
}

// The group file is changed first, and the contact slot is rewritten with its group flag only
// after the member was added; a failed group add leaves the contact untouched.
int32_t PutContactInGroup(LangSession& lang, const ContactRecord& rec, int32_t groupKey,
                          const char* contactFile) {
  if (!ValidGroupKey(groupKey)) return kReadFailed;
  // The limit depends on which book contactFile names; 0 means the language module is missing.
  int limit = ContactSlotLimit(lang, contactFile);
  if (limit == 0) return kEnd;
  if (!ValidSlot(rec.ContactKey, limit)) return kSlotNotInUse;
  char groupFile[kPartnerNameSize] = "";
  MapContactFileToGroupFile(lang, contactFile, groupFile);
  CloseStoreFile();
  int32_t result = AddMemberToGroupFile(lang, rec.ContactKey, groupKey, groupFile);
  // AddMemberToGroupFile leaves the group file open; this close frees the stream for the contact
  // file.
  CloseStoreFile();
  if (result != kDone) return result;
  // A contact file that does not open takes no write.
  result = kWriteFailed;
  if (OpenStoreFile(lang, contactFile, 'w') == kDone) {
    StoredContactRecord stored;
    ContactToStoredRecord(stored, rec, true);
    SetStoredStatus(stored, rec.ContactKey, 1, true);
    // The whole record is written here, unlike the kUpdateBytes of a plain update.
    if (State().stream.WriteAt(SlotPosition(rec.ContactKey), &stored, sizeof stored)) {
      result = kDone;
    }
  }
  CloseStoreFile();
  return result;
}

// Works on the contact file already open on the stream, and checks the key against kMaxSlots only.
int32_t FreeSlot(int32_t contactKey) {
  if (!ValidSlot(contactKey, kMaxSlots)) return kSlotNotInUse;
  StoreStream& stream = State().stream;
  ContactFileHeader header;
  // End and Error both count as a write failure here.
  if (ReadContactHeader(stream, header) != IoResult::Ok) return kWriteFailed;
  if (header.Used[contactKey - 1] != 1) return kSlotNotInUse;
  header.Used[contactKey - 1] = 0;
  header.Count = MovedCount(header.Count, -1, kMaxSlots);
  StoredContactRecord empty;
  std::memset(&empty, 0, sizeof empty);
  // The emptied slot keeps only its key; every other byte, including InUse, is zero.
  empty.ContactKey = contactKey;
  // Header first: a failed write never leaves a used slot without its contact.
  if (!stream.WriteAt(0, &header, sizeof header)) return kWriteFailed;
  if (!stream.WriteAt(SlotPosition(contactKey), &empty, sizeof empty)) return kWriteFailed;
  return kDone;
}

// Walks every record of the open group file from kFirstGroupPos, 32 records per read. It clears
// the contact in the target group, writes that record back and notes whether any other group still
// lists the contact.
int32_t RemoveFromOneGroup(LangSession& lang, int32_t groupKey, int32_t contactKey) {
  if (!ValidGroupKey(groupKey)) return kReadFailed;
  // Only keys of the small book are accepted, since the byte cleared later lives in the private
  // contact file.
  if (!ValidSlot(contactKey, kSmallBookSlots)) return kSlotNotInUse;
  if (!lang.Load()) return kEnd;
  StoreStream& stream = State().stream;
  bool listedElsewhere = false;
  RecordScanner<GroupRecord> scan(stream, kFirstGroupPos, 32);
  while (const GroupRecord* found = scan.Next()) {
    GroupRecord rec = *found;
    bool lists = false;
    for (int32_t& member : rec.Members) {
      if (member == contactKey) {
        lists = true;
        // Every duplicate entry of the contact in the target group is cleared.
        if (rec.Key == groupKey) member = 0;
      }
    }
    if (rec.Key == groupKey) {
      // The target record is rewritten even when it did not list the contact.
      if (!stream.WriteAt(GroupPosition(groupKey), &rec, sizeof rec)) return kWriteFailed;
    } else if (lists) {
      listedElsewhere = true;
    }
  }
  // While another group still lists the contact, its InGroup byte stays set.
  if (listedElsewhere) return kDone;
  // The group file is closed so the private contact file can open on the stream.
  CloseStoreFile();
  return ClearInGroupBytes(lang, &contactKey, 1);
}
}  // namespace

// Takes the new generation and keeps the allocated buffer but wipes it; the header must be read
// again before it is used.
void PopulateCache::Forget(uint64_t newGeneration) {
  generation = newGeneration;
  headerValid = false;
  if (slots) explicit_bzero(slots.get(), sizeof(StoredContactRecord) * size_t(kMaxReadAhead));
  first = count = 0;
  // After a reset the read-ahead starts again with small blocks.
  nextBlock = kFirstReadAhead;
}

const StoredContactRecord* PopulateCache::Slot(StoreStream& stream, int key, int last) {
  // A hit is any key in [first, first + count); no read is done.
  if (key >= first && key < first + count) return &slots[size_t(key - first)];
  if (!slots) slots.reset(new StoredContactRecord[kMaxReadAhead]);
  // The block grows while the enumeration goes on, so that one that stops soon
  // reads little.
  last = std::min(last, key + nextBlock - 1);
  nextBlock = std::min(nextBlock * 2, kMaxReadAhead);
  int64_t got = stream.ReadSome(SlotPosition(key), slots.get(),
                                size_t(last - key + 1) * sizeof(StoredContactRecord));
  first = key;
  // Integer division drops a partial trailing record; count is also 0 when the read failed (got <=
  // 0).
  count = got > 0 ? int(got / int64_t(sizeof(StoredContactRecord))) : 0;
  if (count == 0) {
    stream.MarkFailed();  // an error, or the file ends inside the slot
    return nullptr;
  }
  // The block starts at key, so slots[0] is the slot that was asked for.
  return &slots[0];
}

// Takes the first slot from 1 up to the book's limit whose Used byte is 0.
int32_t AllocateContactSlot(LangSession& lang, ContactFileHeader& header,
                            const char* contactFile) {
  int limit = ContactSlotLimit(lang, contactFile);
  if (limit == 0) return kEnd;
  StoreStream& stream = State().stream;
  switch (ReadContactHeader(stream, header)) {
    case IoResult::Ok: break;
    case IoResult::End:
      // A new, empty file: it gets its header now.
      if (!stream.WriteAt(0, &header, sizeof header)) return kWriteFailed;
      break;
    case IoResult::Error: return kReadFailed;
  }
  for (int slot = 1; slot <= limit; ++slot) {
    // Only a 0 byte counts as free; any other value is passed over as taken.
    if (header.Used[slot - 1] == 0) {
      header.Used[slot - 1] = 1;
      header.Count = MovedCount(header.Count, +1, limit);
      return slot;
    }
  }
  // Every slot up to the limit is in use.
  return kContactFileFull;
}

int32_t WriteTakenSlot(StoreStream& stream, int32_t key, const StoredContactRecord& record,
                       const ContactFileHeader& header) {
  // A state left by the earlier header read, such as End on a new file, is cleared so that it
  // cannot fail the writes.
  stream.ClearState();
  if (!stream.WriteAt(SlotPosition(key), &record, sizeof record)) return kWriteFailed;
  if (!stream.WriteAt(0, &header, sizeof header)) return kWriteFailed;
  return kDone;
}

int32_t AddMemberToGroupFile(LangSession& lang, int32_t contactKey, int32_t groupKey,
                             const char* groupFile) {
  // The group file is first opened read-only; the retry also covers a file that does not exist
  // yet.
  if (!OpenWithRetry(lang, groupFile, 'r')) return kEnd;
  StoreStream& stream = State().stream;
  GroupRecord rec;
  if (stream.ReadAt(GroupPosition(groupKey), &rec, sizeof rec) != IoResult::Ok) {
    return kReadFailed;
  }
  bool listed = false;
  // A contact that is already listed takes no new cell, yet the record is still rewritten with
  // InUse set.
  for (int32_t member : rec.Members) listed = listed || member == contactKey;
  if (!listed) {
    int32_t* cell = nullptr;
    for (int32_t& member : rec.Members) {
      if (member == 0) {
        cell = &member;
        break;
      }
    }
    // With no empty cell, -12 comes back and the group file stays open read-only.
    if (cell == nullptr) return kGroupFull;
    *cell = contactKey;
  }
  rec.InUse = 1;
  CloseStoreFile();
  // The file is reopened for writing on the same stream object that stream refers to.
  if (OpenStoreFile(lang, groupFile, 'w') != kDone) return kEnd;
  if (!stream.WriteAt(GroupPosition(groupKey), &rec, sizeof rec)) return kWriteFailed;
  return kDone;
}

// Keys outside the small book are skipped without error; a count of 0 still opens the file and
// returns done.
int32_t ClearInGroupBytes(LangSession& lang, const int32_t* keys, int count) {
  if (OpenStoreFile(lang, lang.String(kStrPrivateContactFile).c_str(), 'w') != kDone) {
    return kEnd;
  }
  const uint8_t zero = 0;
  for (int i = 0; i < count; ++i) {
    if (!ValidSlot(keys[i], kSmallBookSlots)) continue;
    if (!State().stream.WriteAt(InGroupBytePosition(keys[i]), &zero, 1)) return kWriteFailed;
  }
  return kDone;
}
}  // namespace lst::store

using namespace lst::store;

extern "C" {

// Mode picks add, update or put-in-group; an unknown mode returns done. The display name is
// composed before the dispatch, so even an unknown mode can change rec.
LST_API int32_t AddNewContact(ContactRecord* rec, int32_t groupKey, int32_t mode,
                              const char* contactFile) {
  return RunExport([&]() -> int32_t {
    if (rec == nullptr) return kNoMemory;
    ComposeIfEmpty(*rec);
    LangSession lang;
    switch (mode) {
      case kAddContact: return AddContact(lang, *rec, groupKey, contactFile);
      case kUpdateContact: return UpdateContact(*rec);
      case kPutContactInGroup: return PutContactInGroup(lang, *rec, groupKey, contactFile);
      default: return kDone;
    }
  });
}

// Reads from the file already open. rec stays unchanged when its key is invalid, the slot cannot
// be read or InUse is 0; the result is done in every such case.
LST_API int32_t GetContact(ContactRecord* rec) {
  return RunExport([&]() -> int32_t {
    if (rec == nullptr) return kNoMemory;
    if (!ValidSlot(rec->ContactKey, kMaxSlots)) return kDone;
    StoredContactRecord stored;
    if (ReadSlot(State().stream, rec->ContactKey, stored) && stored.InUse != 0) {
      StoredToContactRecord(stored, *rec);
    }
    return kDone;
  });
}

LST_API int32_t PopulateContact(ContactRecord* rec, uint8_t large) {
  return RunExport([&]() -> int32_t {
    if (rec == nullptr) return kNoMemory;
    StoreState& state = State();
    StoreStream& stream = state.stream;
    PopulateCache& cache = state.populate;
    // After the end is reached, the next call starts the enumeration again from slot 1.
    if (state.populateKey == kEnumerationEnd) state.populateKey = 0;
    if (cache.generation != stream.Generation()) cache.Forget(stream.Generation());
    // The header is read once per generation, so an enumeration without writes, Opens or Closes
    // reads it only once.
    if (cache.headerValid) {
      stream.ClearState();  // as the header read would leave it
    } else {
      switch (ReadContactHeader(stream, cache.header)) {
        case IoResult::Ok: cache.headerValid = true; break;
        case IoResult::End: return kEnumerationEnd;
        case IoResult::Error: return kReadFailed;
      }
    }
    const int limit = large != 0 ? kLargeBookSlots : kSmallBookSlots;
    // Resumes after the last key returned; only Used bytes of exactly 1 count.
    for (int slot = state.populateKey + 1; slot <= limit; ++slot) {
      if (cache.header.Used[slot - 1] != 1) continue;
      // A slot that cannot be read is passed over by the next call.
      state.populateKey = slot;
      // The block ends at the last used slot it may hold.
      int last = std::min(limit, slot + PopulateCache::kMaxReadAhead - 1);
      while (last > slot && cache.header.Used[last - 1] != 1) --last;
      const StoredContactRecord* stored = cache.Slot(stream, slot, last);
      // populateKey is already set, so the next call moves past the slot that failed.
      if (stored == nullptr) return kReadFailed;
      stream.ClearState();  // as the slot's read would leave it
      StoredToContactRecord(*stored, *rec);
      // Returns the slot key, a positive value, rather than done.
      return slot;
    }
    // -7 is stored so that the next call starts again.
    state.populateKey = kEnumerationEnd;
    return kEnumerationEnd;
  });
}

LST_API int32_t RetriveOneTouchId(ContactRecord* rec) {
  return RunExport([&]() -> int32_t {
    if (rec == nullptr) return kNoMemory;
    // Keeps its own cursor; the match is an in-use contact whose InGroup byte is 0.
    return NextRecordWhere(&State().oneTouchPos, rec, [](const StoredContactRecord& s) {
             return s.InUse == 1 && s.InGroup == 0;
           })
               ? kDone
               : kEnd;
  });
}

LST_API int32_t RetrivePublicOneTouchId(ContactRecord* rec) {
  return RunExport([&]() -> int32_t {
    if (rec == nullptr) return kNoMemory;
    // Keeps a cursor of its own, separate from RetriveOneTouchId's, and matches in-use contacts
    // with HasOneTouchId set.
    return NextRecordWhere(&State().publicOneTouchPos, rec, [](const StoredContactRecord& s) {
             return s.InUse == 1 && s.HasOneTouchId == 1;
           })
               ? kDone
               : kEnd;
  });
}

LST_API int32_t DeleteContact(int32_t groupKey, int32_t contactKey) {
  return RunExport([&]() -> int32_t {
    // groupKey 0 frees the slot in the open contact file; any other key removes only the group
    // membership.
    if (groupKey == 0) return FreeSlot(contactKey);
    LangSession lang;
    return RemoveFromOneGroup(lang, groupKey, contactKey);
  });
}
}  // extern "C"
