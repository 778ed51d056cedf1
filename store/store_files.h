// The store's files: a contact file of fixed 2892-byte slots behind a 3004-byte
// header, and a group file of 1748-byte group records behind a 204-byte header.
// Everything here is laid out byte for byte as it lies on disk.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/contact_record.h"

namespace lst::store {

constexpr int kMaxSlots = 3000;  // Used bytes in a contact file header
constexpr int kLargeBookSlots = 3000;
constexpr int kSmallBookSlots = 2000;

struct ContactFileHeader {
  int32_t Count;  // slots in use
  uint8_t Used[kMaxSlots];  // Used[k-1] is 1 while slot k holds a contact
};
static_assert(sizeof(ContactFileHeader) == 3004);
static_assert(offsetof(ContactFileHeader, Count) == 0);
static_assert(offsetof(ContactFileHeader, Used) == 4);

// A header's count moved by one: a damaged count never leaves 0 ... slots.
inline int32_t MovedCount(int32_t count, int step, int slots) {
  int64_t moved = int64_t(count) + step;
  return int32_t(moved < 0 ? 0 : moved > slots ? slots : moved);
}

struct StoredContactRecord {
  char LastName[33];
  char FirstName[33];
  char OneTouchId[6];
  char Prefix[6];
  char Suffix[6];
  char DisplayName[101];
  char CompanyName[65];
  char DepartmentName[65];
  char FirstFaxNumber[129];
  char SecondFaxNumber[129];
  char EmailAddress[193];
  char Furigana[65];
  char Notes[257];
  char SubAddress[21];
  char SenderIdentification[21];
  char Sep[21];
  char Password[21];
  uint8_t OverseaCalls;
  uint8_t ErrorCorrectionMode;
  uint8_t PrintTransmissionReport;
  uint8_t Attenuation;
  uint8_t ShortProtocol;
  uint8_t LineMonitor;
  uint8_t LineSelection;
  uint8_t TransmissionType;
  uint8_t UseDeviceSettings;
  uint8_t FaxMode;
  uint8_t OptionType;
  uint8_t Zero1183;
  int32_t Resolution;
  int32_t Compression;
  int32_t PageWidth;
  uint8_t UseSubAddSID;
  uint8_t Zero1197[3];
  char SecurityField1[31];
  char SecurityPassword[31];
  char SecurityField3[20];
  uint8_t Zero1282[2];
  int32_t ContactKey;
  uint8_t InUse;
  uint8_t InGroup;
  uint8_t HasOneTouchId;
  uint8_t Zero1291;
  int32_t GroupDestinationKinds[lst::kMaxGroupMembers];
};
static_assert(sizeof(StoredContactRecord) == 2892);
static_assert(offsetof(StoredContactRecord, LastName) == 0);
static_assert(offsetof(StoredContactRecord, FirstName) == 33);
static_assert(offsetof(StoredContactRecord, OneTouchId) == 66);
static_assert(offsetof(StoredContactRecord, Prefix) == 72);
static_assert(offsetof(StoredContactRecord, Suffix) == 78);
static_assert(offsetof(StoredContactRecord, DisplayName) == 84);
static_assert(offsetof(StoredContactRecord, CompanyName) == 185);
static_assert(offsetof(StoredContactRecord, DepartmentName) == 250);
static_assert(offsetof(StoredContactRecord, FirstFaxNumber) == 315);
static_assert(offsetof(StoredContactRecord, SecondFaxNumber) == 444);
static_assert(offsetof(StoredContactRecord, EmailAddress) == 573);
static_assert(offsetof(StoredContactRecord, Furigana) == 766);
static_assert(offsetof(StoredContactRecord, Notes) == 831);
static_assert(offsetof(StoredContactRecord, SubAddress) == 1088);
static_assert(offsetof(StoredContactRecord, SenderIdentification) == 1109);
static_assert(offsetof(StoredContactRecord, Sep) == 1130);
static_assert(offsetof(StoredContactRecord, Password) == 1151);
static_assert(offsetof(StoredContactRecord, OverseaCalls) == 1172);
static_assert(offsetof(StoredContactRecord, LineMonitor) == 1177);
static_assert(offsetof(StoredContactRecord, LineSelection) == 1178);
static_assert(offsetof(StoredContactRecord, TransmissionType) == 1179);
static_assert(offsetof(StoredContactRecord, UseDeviceSettings) == 1180);
static_assert(offsetof(StoredContactRecord, FaxMode) == 1181);
static_assert(offsetof(StoredContactRecord, OptionType) == 1182);
static_assert(offsetof(StoredContactRecord, Zero1183) == 1183);
static_assert(offsetof(StoredContactRecord, Resolution) == 1184);
static_assert(offsetof(StoredContactRecord, Compression) == 1188);
static_assert(offsetof(StoredContactRecord, PageWidth) == 1192);
static_assert(offsetof(StoredContactRecord, UseSubAddSID) == 1196);
static_assert(offsetof(StoredContactRecord, Zero1197) == 1197);
static_assert(offsetof(StoredContactRecord, SecurityField1) == 1200);
static_assert(offsetof(StoredContactRecord, SecurityPassword) == 1231);
static_assert(offsetof(StoredContactRecord, SecurityField3) == 1262);
static_assert(offsetof(StoredContactRecord, Zero1282) == 1282);
static_assert(offsetof(StoredContactRecord, ContactKey) == 1284);
static_assert(offsetof(StoredContactRecord, InUse) == 1288);
static_assert(offsetof(StoredContactRecord, InGroup) == 1289);
static_assert(offsetof(StoredContactRecord, HasOneTouchId) == 1290);
static_assert(offsetof(StoredContactRecord, Zero1291) == 1291);
static_assert(offsetof(StoredContactRecord, GroupDestinationKinds) == 1292);

// An update in place rewrites the record up to and including the first byte of
// ContactKey.
constexpr size_t kUpdateBytes = 1285;

struct GroupFileHeader {
  uint8_t Used[lst::kMaxGroupsPerBook];  // Used[k-1] is 1 while group key k exists
  int32_t Count;
};
static_assert(sizeof(GroupFileHeader) == 204);
static_assert(offsetof(GroupFileHeader, Used) == 0);
static_assert(offsetof(GroupFileHeader, Count) == 200);

struct GroupRecord {
  char Name[65];
  char NameReading[65];
  char Reserved[8];
  uint8_t Zero138[2];
  int32_t Key;  // 0 in a deleted or never-written record
  uint8_t InUse;
  uint8_t Zero145[3];
  int32_t Members[lst::kMaxGroupMembers];  // contact keys; 0 marks an empty cell
};
static_assert(sizeof(GroupRecord) == 1748);
static_assert(offsetof(GroupRecord, Name) == 0);
static_assert(offsetof(GroupRecord, NameReading) == 65);
static_assert(offsetof(GroupRecord, Reserved) == 130);
static_assert(offsetof(GroupRecord, Zero138) == 138);
static_assert(offsetof(GroupRecord, Key) == 140);
static_assert(offsetof(GroupRecord, InUse) == 144);
static_assert(offsetof(GroupRecord, Zero145) == 145);
static_assert(offsetof(GroupRecord, Members) == 148);
// A rename rewrites Name, NameReading and Reserved.
constexpr size_t kGroupNameBytes = offsetof(GroupRecord, Zero138);

constexpr int64_t kFirstSlotPos = sizeof(ContactFileHeader);
constexpr int64_t kFirstGroupPos = sizeof(GroupFileHeader);

// Slot k begins at 3004 + (k-1) * 2892.
constexpr int64_t SlotPosition(int key) {
  return kFirstSlotPos + int64_t(key - 1) * int64_t(sizeof(StoredContactRecord));
}
constexpr int64_t InGroupBytePosition(int key) {
  return SlotPosition(key) + int64_t(offsetof(StoredContactRecord, InGroup));
}
// Group k begins at 204 + (k-1) * 1748.
constexpr int64_t GroupPosition(int key) {
  return kFirstGroupPos + int64_t(key - 1) * int64_t(sizeof(GroupRecord));
}
static_assert(SlotPosition(3000) + 2892 == 8679004);
static_assert(GroupPosition(200) == 348056);
static_assert(SlotPosition(1) == 112 + 2892);

inline bool ValidGroupKey(int32_t key) { return key >= 1 && key <= lst::kMaxGroupsPerBook; }
inline bool ValidSlot(int32_t key, int limit) { return key >= 1 && key <= limit; }

// Conversions between the exchanged and the stored form.  Text fields are copied
// bounded and terminated, never splitting a character.
void ContactToStoredRecord(StoredContactRecord& out, const ContactRecord& in, bool inGroup);
void SetStoredStatus(StoredContactRecord& rec, int32_t key, uint8_t inUse, bool setInGroup);
// Writes only the first 80 bytes of DisplayName (and a terminating zero behind them).
void StoredToContactRecord(const StoredContactRecord& in, ContactRecord& out);

// Copies the text of src[srcSize] into dst[dstSize], cut on a whole character,
// terminated, rest of dst zeroed.
void CopyTextField(char* dst, size_t dstSize, const char* src, size_t srcSize);
// Cuts an unterminated text field on a whole character and terminates it.
void TerminateField(char* field, size_t size);
template <size_t D, size_t S>
inline void CopyText(char (&dst)[D], const char (&src)[S]) {
  CopyTextField(dst, D, src, S);
}

// Display-name rule: [Prefix " "] names [" " Suffix]; the names are LastName then
// FirstName under code page 932, else FirstName then LastName.  The result is
// written into out[outSize], cut on a whole character.
void ComposeDisplayName(char* out, size_t outSize, const char* prefix, size_t prefixSize,
                        const char* firstName, size_t firstSize, const char* lastName,
                        size_t lastSize, const char* suffix, size_t suffixSize);
}  // namespace lst::store
