// The store library's exports as its callers bind them by name, its result
// codes, and the open-and-retry step every caller follows.
#pragma once
#include <cstdint>
#include <cstring>
#include "common/contact_record.h"
#include "common/find_records.h"

namespace lst::store {
// Result codes; one meaning in every export.
constexpr int32_t kDone = 1;
constexpr int32_t kEnd = 0;  // also: a file failed to open, the language module failed to load
constexpr int32_t kGroupFileFull = -2;
constexpr int32_t kContactFileFull = -3;
constexpr int32_t kSlotNotInUse = -6;
constexpr int32_t kEnumerationEnd = -7;
constexpr int32_t kNoMemory = -8;
constexpr int32_t kWriteFailed = -9;
constexpr int32_t kReadFailed = -10;
constexpr int32_t kGroupFull = -12;

// AddNewContact modes and AddNewGroup types.
constexpr int32_t kAddContact = 2;
constexpr int32_t kUpdateContact = 3;
constexpr int32_t kPutContactInGroup = 4;
constexpr int32_t kCreateGroup = 5;
constexpr int32_t kRenameGroup = 3;

using AddNewContactFn = int32_t (*)(ContactRecord*, int32_t groupKey, int32_t mode,
                                    const char* contactFile);
using AddNewGroupFn = int32_t (*)(const char* name, int32_t key, const char* groupFile,
                                  int32_t type, const char* nameReading, const char* reserved);
using GetContactFn = int32_t (*)(ContactRecord*);
using DeleteContactFn = int32_t (*)(int32_t groupKey, int32_t contactKey);
using DeleteGroupFn = int32_t (*)(int32_t key);
using GetGroupCountFn = int32_t (*)();
using GetFirstContactFn = int32_t (*)(int32_t groupKey);
using GetContactCountFn = int32_t (*)();
using GetNextContactFn = int32_t (*)(int32_t groupKey, int32_t* memberKeys, char* nameReading,
                                     char* reserved);
using FindByPersonFn = int32_t (*)(const char* firstName, const char* faxNumber,
                                   const char* emailAddress, FindResultBatch*,
                                   const char* contactFile);
using GetGroupNameFn = int32_t (*)(char* name, int32_t* key, char* nameReading);
using PopulateContactFn = int32_t (*)(ContactRecord*, uint8_t large);
using OpenFn = int32_t (*)(const char* fileName, char mode);
using CloseFn = void (*)();
using RetriveNewGroupKeyFn = int32_t (*)();
using RetriveOneTouchIdFn = int32_t (*)(ContactRecord*);
using FindDetailContactFn = int32_t (*)(FindCriterion*, int32_t count, FindResultBatch*,
                                        const char* contactFile);
using DeleteFromGroupFn = int32_t (*)(int32_t contactKey);
using GroupPasteFn = int32_t (*)(int32_t sourceKey, const char* sourceGroupFile, int32_t newKey);
using RetrivePublicOneTouchIdFn = int32_t (*)(ContactRecord*);

// Open, and when that does not give 1, Close and Open once more (the first Open
// of a missing file creates it; an earlier operation may have left a file open).
// True when the file is open.
inline bool OpenWithRetry(OpenFn open, CloseFn close, const char* fileName, char mode) {
  if (open(fileName, mode) == kDone) return true;
  close();
  return open(fileName, mode) == kDone;
}
// GetContact into a cleared record; false when the slot holds no contact (the
// store then leaves the record as it was, so a marker that stays tells it).
inline bool GetContactInUse(GetContactFn get, ContactRecord* rec, int32_t key) {
  std::memset(rec, 0, sizeof *rec);
  rec->ContactKey = key;
  rec->FirstName[0] = '\x01';
  return get(rec) == kDone && rec->FirstName[0] != '\x01';
}

}  // namespace lst::store
