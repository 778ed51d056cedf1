// Discovery settings: the table of setting names and defaults, their registry
// readers and writers per settings type, the subnet and IPv6 address rules, and
// the checks of the settings dialog's OK.  No wx here.
#pragma once
#include <array>
#include <map>
#include <vector>
#include <cstdint>
#include <string>

#include "platform/wintypes.h"

namespace lst::seek {

enum SettingId : int {
  kDoIpxDiscovery = 97,
  kDoIpDiscovery = 98,
  kDoIpDiscoveryUseSubnet = 101,
  kDoIpDiscoveryRangeFrom = 102,
  kDoIpDiscoveryRangeTo = 103,
  kDoIpDiscoveryIPV6RangeFrom = 104,
  kDoIpDiscoveryIPV6RangeTo = 105,
};

struct SettingRow {
  int id;
  const char* name;
  int32_t def;
};
constexpr size_t kSettingRows = 123;
const SettingRow* SettingsTable();

// Null when the table has no row.
const char* GetSettingName(int id);
// 0 when the table has no row.
int32_t GetSettingDefault(int id);

// The caller's settings type (1 to 4).
int SettingsType(int caller);
// The settings key of a type (from the discovery language module).
std::string SettingsKeyOf(int type);

// Each loads the discovery language module of the current caller for the key;
// without it: message "Could not Load Language Library", nothing read (0) or written.
DWORD ReadSettingDword(int id, int type);
void ReadSettingString(int id, char* buf, size_t size, int type);
// The settings key is created when missing.
void WriteSettingDword(int id, DWORD value, int type);
void WriteSettingString(int id, const char* text, int type);

using Ipv4 = std::array<uint8_t, 4>;
std::string DottedText(const Ipv4& a);
bool ParseDotted(const std::string& text, Ipv4& out);
// First and last address of the local subnet.
void ComputeSubnetRange(const Ipv4& mask, const Ipv4& address, std::string& first,
                        std::string& last);

// Eight groups of four lower-case hex digits; false for a text (cut at its first
// blank) over 39 characters, with "::" twice, or with a bad group.
bool ExpandIPv6Address(const std::string& text, std::string& full);
// The dialog's check of one IPv6 text (dotted IPv4 tail allowed).
bool IsValidIPv6(const std::string& text);

// What the settings dialog's OK checks.
struct DiscoveryChoice {
  bool tcpPresent = true, ipxPresent = false, ipv4Present = true, ipv6Allowed = false;
  bool tcp = true, ipx = false, ipv4 = true, ipv6 = false;
  bool range = false;   // range radio (else local subnet)
  bool anyChecked = true;  // some family switch or product checked
  Ipv4 from{}, to{};
  std::string v6From, v6To;
};
enum class Focus { None, OkButton, DevicesList, Ipv4From, Ipv6From, Ipv6To };
struct CheckResult {
  int message = 0;  // 0: passed
  int caption = 46;
  UINT icon = MB_ICONERROR;
  Focus focus = Focus::None;
  std::string v6From, v6To;  // full forms when passed
};
CheckResult CheckDiscoveryChoice(const DiscoveryChoice& c);

}  // namespace lst::seek

namespace lst::seek {

// Rows of the Devices list of a numeric caller: discovery language string
// numbers, each standing for one family switch.
std::vector<int> FamilyRows(int caller);
// Whether IPv6 ranges may be offered (besides IPv6 being present).
bool Ipv6RangesAllowed(int caller);

// What the opener of the settings dialog passes in and reads back.
struct DiscoveryCfg {
  bool tcp = true, ipx = false, ipv4 = true, ipv6 = false, useSubnet = true;
  bool tcpPresent = true, ipxPresent = false, ipv4Present = true, ipv6Present = false;
  Ipv4 from{}, to{}, ownAddress{}, mask{};
  std::string v6From, v6To;
  std::map<int, bool> families;  // numeric callers: switch by row string
  bool anyChecked = false;       // after OK (module mode)
};

}  // namespace lst::seek
