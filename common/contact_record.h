// ContactRecord: one contact as the store library's exports exchange it.
//
// The caller allocates the record (2892 bytes) and passes it by pointer; it
// crosses library boundaries as raw bytes, so every offset is part of the
// interface.  Texts are zero-terminated in the process's ANSI code page.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lst {
constexpr int kMaxGroupsPerBook = 200;     // group keys 1..200
constexpr int kMaxGroupMembers = 400;      // member cells of one group
constexpr int kDisplayNameReadBytes = 80;  // readers return at most this much of DisplayName
}  // namespace lst

struct ContactRecord {
  char FirstName[33];
  char LastName[33];
  char CompanyName[65];
  char DepartmentName[65];
  char FirstFaxNumber[129];
  char SecondFaxNumber[129];
  char EmailAddress[193];
  char Notes[257];
  char Furigana[65];
  char Prefix[6];
  char Suffix[6];
  char DisplayName[101];
  char OneTouchId[6];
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
  uint8_t TransmissionType;
  uint8_t LineSelection;
  uint8_t UseSubAddSID;
  uint8_t UseDeviceSettings;
  uint8_t FaxMode;
  uint8_t OptionType;
  int32_t Resolution;
  int32_t Compression;
  int32_t PageWidth;
  char SecurityField1[31];
  char SecurityPassword[31];
  char SecurityField3[20];
  uint8_t Padding[2];  // never read or written by the store
  int32_t ContactKey;  // slot number; 0 for a contact not yet stored
  // Entry k-1 belongs to group key k: 1 fax, 2 e-mail, 5 both, 0 not listed.
  int32_t GroupDestinationKinds[lst::kMaxGroupMembers];
  uint8_t Tail[8];  // never read or written by the store
};

static_assert(sizeof(ContactRecord) == 2892);
static_assert(offsetof(ContactRecord, FirstName) == 0);
static_assert(offsetof(ContactRecord, LastName) == 33);
static_assert(offsetof(ContactRecord, CompanyName) == 66);
static_assert(offsetof(ContactRecord, DepartmentName) == 131);
static_assert(offsetof(ContactRecord, FirstFaxNumber) == 196);
static_assert(offsetof(ContactRecord, SecondFaxNumber) == 325);
static_assert(offsetof(ContactRecord, EmailAddress) == 454);
static_assert(offsetof(ContactRecord, Notes) == 647);
static_assert(offsetof(ContactRecord, Furigana) == 904);
static_assert(offsetof(ContactRecord, Prefix) == 969);
static_assert(offsetof(ContactRecord, Suffix) == 975);
static_assert(offsetof(ContactRecord, DisplayName) == 981);
static_assert(offsetof(ContactRecord, OneTouchId) == 1082);
static_assert(offsetof(ContactRecord, SubAddress) == 1088);
static_assert(offsetof(ContactRecord, SenderIdentification) == 1109);
static_assert(offsetof(ContactRecord, Sep) == 1130);
static_assert(offsetof(ContactRecord, Password) == 1151);
static_assert(offsetof(ContactRecord, OverseaCalls) == 1172);
static_assert(offsetof(ContactRecord, ErrorCorrectionMode) == 1173);
static_assert(offsetof(ContactRecord, PrintTransmissionReport) == 1174);
static_assert(offsetof(ContactRecord, Attenuation) == 1175);
static_assert(offsetof(ContactRecord, ShortProtocol) == 1176);
static_assert(offsetof(ContactRecord, LineMonitor) == 1177);
static_assert(offsetof(ContactRecord, TransmissionType) == 1178);
static_assert(offsetof(ContactRecord, LineSelection) == 1179);
static_assert(offsetof(ContactRecord, UseSubAddSID) == 1180);
static_assert(offsetof(ContactRecord, UseDeviceSettings) == 1181);
static_assert(offsetof(ContactRecord, FaxMode) == 1182);
static_assert(offsetof(ContactRecord, OptionType) == 1183);
static_assert(offsetof(ContactRecord, Resolution) == 1184);
static_assert(offsetof(ContactRecord, Compression) == 1188);
static_assert(offsetof(ContactRecord, PageWidth) == 1192);
static_assert(offsetof(ContactRecord, SecurityField1) == 1196);
static_assert(offsetof(ContactRecord, SecurityPassword) == 1227);
static_assert(offsetof(ContactRecord, SecurityField3) == 1258);
static_assert(offsetof(ContactRecord, Padding) == 1278);
static_assert(offsetof(ContactRecord, ContactKey) == 1280);
static_assert(offsetof(ContactRecord, GroupDestinationKinds) == 1284);
static_assert(offsetof(ContactRecord, Tail) == 2884);
