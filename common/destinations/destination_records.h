// Destination records and the destination list file a pick ends with.
//
// The file is the caller's result: int32 e-mail count, int32 fax count, the
// e-mail records, then the fax records, little-endian, nothing else.  Records
// are ANSI (one byte a character) or UTF-16LE (every text field at twice its
// ANSI offset, same number of characters); the caller knows which by its system.
// The viewer window and the manager's find dialog both write it through here.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/contact_record.h"

namespace lst::destinations {

static_assert(std::endian::native == std::endian::little, "records are little-endian on disk");

struct EmailDestination {
  char Prefix[6];
  char FirstName[33];
  char LastName[33];
  char Suffix[6];
  char DisplayName[101];
  char CompanyName[65];
  char DepartmentName[65];
  char EmailAddress[193];
  char GroupName[65];
  char Furigana[65];
  int32_t UseDeviceSettings;
};

struct FaxDestination {
  char Prefix[6];
  char FirstName[33];
  char LastName[33];
  char Suffix[6];
  char DisplayName[101];
  char CompanyName[65];
  char DepartmentName[65];
  char FirstFaxNumber[129];
  char SubAddress[21];
  char SenderIdentification[21];
  char Sep[21];
  char Password[21];
  char GroupName[65];
  char Furigana[65];
  int32_t UseDeviceSettings;
};

struct EmailDestinationW {
  char16_t Prefix[6];
  char16_t FirstName[33];
  char16_t LastName[33];
  char16_t Suffix[6];
  char16_t DisplayName[101];
  char16_t CompanyName[65];
  char16_t DepartmentName[65];
  char16_t EmailAddress[193];
  char16_t GroupName[65];
  char16_t Furigana[65];
  int32_t UseDeviceSettings;
};

struct FaxDestinationW {
  char16_t Prefix[6];
  char16_t FirstName[33];
  char16_t LastName[33];
  char16_t Suffix[6];
  char16_t DisplayName[101];
  char16_t CompanyName[65];
  char16_t DepartmentName[65];
  char16_t FirstFaxNumber[129];
  char16_t SubAddress[21];
  char16_t SenderIdentification[21];
  char16_t Sep[21];
  char16_t Password[21];
  char16_t GroupName[65];
  char16_t Furigana[65];
  int32_t UseDeviceSettings;
};

#define LST_DEST_AT(type, field, offset) static_assert(offsetof(type, field) == (offset))
static_assert(sizeof(EmailDestination) == 636);
LST_DEST_AT(EmailDestination, Prefix, 0);
LST_DEST_AT(EmailDestination, FirstName, 6);
LST_DEST_AT(EmailDestination, LastName, 39);
LST_DEST_AT(EmailDestination, Suffix, 72);
LST_DEST_AT(EmailDestination, DisplayName, 78);
LST_DEST_AT(EmailDestination, CompanyName, 179);
LST_DEST_AT(EmailDestination, DepartmentName, 244);
LST_DEST_AT(EmailDestination, EmailAddress, 309);
LST_DEST_AT(EmailDestination, GroupName, 502);
LST_DEST_AT(EmailDestination, Furigana, 567);
LST_DEST_AT(EmailDestination, UseDeviceSettings, 632);

static_assert(sizeof(FaxDestination) == 656);
LST_DEST_AT(FaxDestination, Prefix, 0);
LST_DEST_AT(FaxDestination, FirstName, 6);
LST_DEST_AT(FaxDestination, LastName, 39);
LST_DEST_AT(FaxDestination, Suffix, 72);
LST_DEST_AT(FaxDestination, DisplayName, 78);
LST_DEST_AT(FaxDestination, CompanyName, 179);
LST_DEST_AT(FaxDestination, DepartmentName, 244);
LST_DEST_AT(FaxDestination, FirstFaxNumber, 309);
LST_DEST_AT(FaxDestination, SubAddress, 438);
LST_DEST_AT(FaxDestination, SenderIdentification, 459);
LST_DEST_AT(FaxDestination, Sep, 480);
LST_DEST_AT(FaxDestination, Password, 501);
LST_DEST_AT(FaxDestination, GroupName, 522);
LST_DEST_AT(FaxDestination, Furigana, 587);
LST_DEST_AT(FaxDestination, UseDeviceSettings, 652);

static_assert(sizeof(EmailDestinationW) == 1268);
LST_DEST_AT(EmailDestinationW, Prefix, 0);
LST_DEST_AT(EmailDestinationW, FirstName, 12);
LST_DEST_AT(EmailDestinationW, LastName, 78);
LST_DEST_AT(EmailDestinationW, Suffix, 144);
LST_DEST_AT(EmailDestinationW, DisplayName, 156);
LST_DEST_AT(EmailDestinationW, CompanyName, 358);
LST_DEST_AT(EmailDestinationW, DepartmentName, 488);
LST_DEST_AT(EmailDestinationW, EmailAddress, 618);
LST_DEST_AT(EmailDestinationW, GroupName, 1004);
LST_DEST_AT(EmailDestinationW, Furigana, 1134);
LST_DEST_AT(EmailDestinationW, UseDeviceSettings, 1264);

static_assert(sizeof(FaxDestinationW) == 1308);
LST_DEST_AT(FaxDestinationW, Prefix, 0);
LST_DEST_AT(FaxDestinationW, FirstName, 12);
LST_DEST_AT(FaxDestinationW, LastName, 78);
LST_DEST_AT(FaxDestinationW, Suffix, 144);
LST_DEST_AT(FaxDestinationW, DisplayName, 156);
LST_DEST_AT(FaxDestinationW, CompanyName, 358);
LST_DEST_AT(FaxDestinationW, DepartmentName, 488);
LST_DEST_AT(FaxDestinationW, FirstFaxNumber, 618);
LST_DEST_AT(FaxDestinationW, SubAddress, 876);
LST_DEST_AT(FaxDestinationW, SenderIdentification, 918);
LST_DEST_AT(FaxDestinationW, Sep, 960);
LST_DEST_AT(FaxDestinationW, Password, 1002);
LST_DEST_AT(FaxDestinationW, GroupName, 1044);
LST_DEST_AT(FaxDestinationW, Furigana, 1174);
LST_DEST_AT(FaxDestinationW, UseDeviceSettings, 1304);
#undef LST_DEST_AT

// How an empty display name is made from the name parts.
enum class DisplayNameRule {
  // Both names with the blank between them, also when one or both are empty.
  kBlankAlways,
  // Only the name that is there when the other is empty.
  kSkipEmptyName,
};
// Prefix and blank, the two names (last name first under code page 932), blank
// and suffix; at most 80 bytes, never splitting a character.
std::string ComposeDisplayName(const ContactRecord& contact, DisplayNameRule rule);

// Records from a contact and the group name of its pick.  An empty DisplayName
// is composed by the rule.
void FillEmailDestination(const ContactRecord& contact, const std::string& groupName,
                          DisplayNameRule rule, EmailDestination* out);
void FillFaxDestination(const ContactRecord& contact, const std::string& groupName,
                        DisplayNameRule rule, FaxDestination* out);

// UTF-16LE forms: each text field converted from the ANSI code page on its own,
// cut to its number of characters, zero-filled.
void ToUtf16(const EmailDestination& in, EmailDestinationW* out);
void ToUtf16(const FaxDestination& in, FaxDestinationW* out);

enum class RecordForm { kAnsi, kUtf16 };
// The form of this system's callers: UTF-16 unless the platform reports a non-NT system.
RecordForm PlatformRecordForm();

// The whole file's bytes.
std::string DestinationListBytes(const std::vector<EmailDestination>& emails,
                                 const std::vector<FaxDestination>& faxes, RecordForm form);

// Writes the file at path (relative paths against the process's current folder):
// a temporary file beside it, flushed, mode 0600, renamed over path.  On failure
// nothing is left behind and errno-style code is returned; 0 when done.
int WriteDestinationListFile(const std::string& path, const std::vector<EmailDestination>& emails,
                             const std::vector<FaxDestination>& faxes, RecordForm form);

}  // namespace lst::destinations
