// The values of the contact sheet's pages, how they travel to and from a
// ContactRecord, the display-name choices, the composed display name and the
// checks on OK.  Plain C++: the pages hold and show these values.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/contact_record.h"

namespace lst::mngr {

// Texts are in the ANSI code page.
struct PersonalValues {
  std::string oneTouch;  // OneTouchId as stored; the list is never enabled
  std::string furigana;
  std::string prefix, suffix;  // kept apart from their lists
  std::string name1005, name1008;  // FirstName and LastName, swapped under 932
  std::string displayName, company, department, fax1, fax2, email, notes;
};

struct SendingValues {
  uint8_t useDeviceSettings = 0, useSubAddSID = 0;
  std::string subAddress, senderId, sep, password;
  uint8_t overseaCalls = 0, attenuation = 0, errorCorrection = 0, shortProtocol = 0,
          printReport = 0, lineMonitor = 0;
  uint8_t lineSelection = 0, transmissionType = 0, faxMode = 0;
  int32_t resolution = 0, compression = 0, pageWidth = 0;
};

struct SecurityValues {
  std::string field1, password, field3;
};

struct ContactPages {
  bool edit = false;
  PersonalValues personal;
  SendingValues sending;
  SecurityValues security;
};

// An existing contact of the given book into the pages (edit state).
void RecordToPages(const ContactRecord& record, int bookType, ContactPages& pages);
// The pages into the record after OK; every copy bounded by its field.  OptionType,
// the key and the group kinds are left as they are.
void PagesToRecord(const ContactPages& pages, ContactRecord& record);
// A new contact's sending options (all zero, texts empty).
void ResetSendingOptions(SendingValues& values);

// Name parts as the display-name rules take them (a part not shown is " ").
struct NameParts {
  std::string prefix, name1005, name1008, suffix;
};
struct DisplayNameChoices {
  std::vector<std::string> items;
  int selected = -1;
  bool custom = false;  // the current text was kept as a custom item 0 (no names)
};
constexpr size_t kDisplayNameBytes = 80;
std::string TrimWhite(const std::string& text);
// The first 80 bytes, never half a character.
std::string CutDisplayName(const std::string& text);
DisplayNameChoices BuildDisplayNameChoices(const NameParts& parts, const std::string& current,
                                           bool familyFirst);
std::string ComposedDisplayName(const NameParts& parts, bool familyFirst, bool codePage932);
// A group member's name when its DisplayName is empty.
std::string MemberDisplayName(const ContactRecord& record, bool furiganaShown);

// A failed check: message (language string), focus code, and whether the field
// is emptied when focused.
struct CheckFailure {
  unsigned message;
  int focus;
  bool clear;
  bool operator==(const CheckFailure&) const = default;
};

struct PersonalCheck {
  bool furiganaShown = false, firstShown = true, lastShown = true, familyFirst = false;
  std::string furigana, name1005, name1008, displayName, company, department, fax1, fax2, email;
};
std::optional<CheckFailure> CheckPersonal(const PersonalCheck& in);
// Sub-address and sender id (with 1027 checked), SEP and password.
std::optional<CheckFailure> CheckSendingOptions(const SendingValues& in);

// Focus codes of the checks.
enum FocusCode : int {
  kFocusName1 = 1,
  kFocusName2 = 2,
  kFocusDisplayName = 3,
  kFocusCompany = 4,
  kFocusDepartment = 5,
  kFocusFax1 = 6,
  kFocusFax2 = 7,
  kFocusEmail = 8,
  kFocusSubAddress = 9,
  kFocusSenderId = 10,
  kFocusSep = 11,
  kFocusPassword = 12,
  kFocusFurigana = 13,
};

}  // namespace lst::mngr
