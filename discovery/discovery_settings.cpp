/*
 * Holds the numbered table of setting names and defaults, and reads and writes those settings as
 * per-user registry values. The registry key for each settings type comes from the discovery
 * language module. Every read or write resolves that key through KeyOf, which shows a message and
 * gives up when the module cannot be loaded. Names are looked up in the table by id, so an id with
 * no row is never read or written. The file also parses and expands IPv4 and IPv6 text, derives a
 * local subnet range, and runs the ordered checks of the settings dialog's OK, which return IPv6
 * ends in full form.
 */
#include "discovery/discovery_settings.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "discovery/frame.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/winver.h"

namespace lst::seek {

namespace {

// Rows are found by id, not by position, so the ids need not be contiguous. kSettingRows must not
// be below the row count, or the initializer fails to compile. A default of -1 is held as int32_t
// and comes back from ReadSettingDword as the DWORD 0xFFFFFFFF.
constexpr SettingRow kTable[kSettingRows] = {
    {1, "VigilRefresh", 30000},
    {2, "JobsViewRefresh", 10000},
    {3, "SummaryViewRefresh", 60000},
    {4, "StartUp", 1},
    {5, "NotifyOnJobComplete", 1},
    {6, "NotifyOnJobPrivateHeld", 1},
    {7, "NotifyOnJobProofHeld", 1},
    {8, "NotifyOnJobFaxComplete", 1},
    {9, "NotifyOnJobCancelled", 1},
    {10, "NotifyOnJobUnserviceable", 1},
    {11, "NotifyOnJobFaxFailed", 1},
    {12, "NotifyOnJobInvalidHeld", 1},
    {13, "NotifyOnPrinterPaperJam", 1},
    {14, "NotifyOnPrinterOffline", 1},
    {15, "NotifyOnPrinterPaperEmpty", 1},
    {16, "NotifyOnPrinterPaperFull", 1},
    {17, "NotifyOnPrinterCoverOpen", 1},
    {18, "NotifyOnPrinterRequiresAttn", 1},
    {19, "NotifyOnPrinterTonerLow", 1},
    {20, "NotifyOnPrinterTonerEmpty", 1},
    {21, "NotifyOnPrinterWasteTonerFull", 1},
    {22, "SubmissionTimeOutInMinutes", 10},
    {23, "VigilEnabled", 1},
    {24, "NotifyByPopup", 1},
    {25, "NotifyByAudio", 0},
    {26, "DebugCriticalSections", 0},
    {27, "PrinterInfoPosX", -1},
    {28, "PrinterInfoPosY", -1},
    {29, "PrinterInfoWidth", 0},
    {30, "PrinterInfoHeight", 0},
    {31, "SnapAllColumns", 0},
    {32, "GodMode", 0},
    {33, "AutoSummaryResize", 1},
    {34, "UseFuzzyColumnDefaults", 1},
    {35, "CurrentJobsCol0", -1},
    {36, "CurrentJobsCol1", -1},
    {37, "CurrentJobsCol2", -1},
    {38, "CurrentJobsCol3", -1},
    {39, "CurrentJobsCol4", -1},
    {40, "CurrentJobsCol5", -1},
    {41, "CurrentJobsCol6", -1},
    {42, "CurrentJobsCol7", -1},
    {43, "CurrentJobsCol8", -1},
    {44, "CurrentJobsCol9", -1},
    {45, "PrivateJobsCol0", -1},
    {46, "PrivateJobsCol1", -1},
    {47, "PrivateJobsCol2", -1},
    {48, "PrivateJobsCol3", -1},
    {49, "PrivateJobsCol4", -1},
    {50, "PrivateJobsCol5", -1},
    {51, "PrivateJobsCol6", -1},
    {52, "PrivateJobsCol7", -1},
    {53, "PrivateJobsCol8", -1},
    {54, "PrivateJobsCol9", -1},
    {55, "ProofJobsCol0", -1},
    {56, "ProofJobsCol1", -1},
    {57, "ProofJobsCol2", -1},
    {58, "ProofJobsCol3", -1},
    {59, "ProofJobsCol4", -1},
    {60, "ProofJobsCol5", -1},
    {61, "ProofJobsCol6", -1},
    {62, "ProofJobsCol7", -1},
    {63, "ProofJobsCol8", -1},
    {64, "ProofJobsCol9", -1},
    {65, "ScheduledJobsCol0", -1},
    {66, "ScheduledJobsCol1", -1},
    {67, "ScheduledJobsCol2", -1},
    {68, "ScheduledJobsCol3", -1},
    {69, "ScheduledJobsCol4", -1},
    {70, "ScheduledJobsCol5", -1},
    {71, "ScheduledJobsCol6", -1},
    {72, "ScheduledJobsCol7", -1},
    {73, "ScheduledJobsCol8", -1},
    {74, "ScheduledJobsCol9", -1},
    {75, "FaxJobsCol0", -1},
    {76, "FaxJobsCol1", -1},
    {77, "FaxJobsCol2", -1},
    {78, "FaxJobsCol3", -1},
    {79, "FaxJobsCol4", -1},
    {80, "FaxJobsCol5", -1},
    {81, "FaxJobsCol6", -1},
    {82, "FaxJobsCol7", -1},
    {83, "FaxJobsCol8", -1},
    {84, "FaxJobsCol9", -1},
    {85, "BoxJobsCol0", -1},
    {86, "BoxJobsCol1", -1},
    {87, "BoxJobsCol2", -1},
    {88, "BoxJobsCol3", -1},
    {89, "BoxJobsCol4", -1},
    {90, "BoxJobsCol5", -1},
    {91, "BoxJobsCol7", -1},
    {92, "BoxJobsCol8", -1},
    {93, "BoxJobsCol9", -1},
    {94, "DiscoveryIsVirgin", 1},
    {95, "DiscoveryTimeoutInMilliseconds", 100},
    {96, "PrinterInfoOpen", 0},
    {97, "DoIpxDiscovery", 1},
    {98, "DoIpDiscovery", 1},
    {101, "DoIpDiscoveryUseSubnet", 1},
    {102, "DoIpDiscoveryRangeFrom", 0},
    {103, "DoIpDiscoveryRangeTo", 0},
    {104, "DoIpDiscoveryIPV6RangeFrom", 0},
    {105, "DoIpDiscoveryIPV6RangeTo", 0},
    {106, "JobActionExpirationInRefreshes", 10},
    {107, "SNMPTimeoutInHundredthOfASecond", 2000},
    {108, "SNMPRetries", 3},
    {109, "SNMPNoConnnectTimeoutInHundredthOfASecond", 1000},
    {110, "JobShowUnknownStateJobs", 0},
    {111, "MajorNetwareClientRequiredNT", 4},
    {112, "MinorNetwareClientRequiredNT", 60},
    {113, "MajorNetwareClientRequired9X", 3},
    {114, "MinorNetwareClientRequired9X", 10},
    {115, "ConnectionFailureTicks", 2},
    {116, "BoxJobsCol0Dogwood", -1},
    {117, "BoxJobsCol1Dogwood", -1},
    {118, "BoxJobsCol2Dogwood", -1},
    {119, "BoxJobsCol3Dogwood", -1},
    {120, "BoxJobsCol4Dogwood", -1},
    {121, "BoxJobsCol5Dogwood", -1},
    {122, "BoxJobsCol6Dogwood", -1},
    {123, "BoxJobsCol7Dogwood", -1},
    {124, "BoxJobsCol8Dogwood", -1},
    {125, "BoxJobsCol9Dogwood", -1},
};

// Linear scan where the first row with a matching id wins. Null means an unknown id, which
// GetSettingName turns into null and GetSettingDefault into 0.
const SettingRow* Row(int id) {
  for (const SettingRow& r : kTable)
    if (r.id == id) return &r;
  return nullptr;
}

constexpr const char* kNoLanguage = "Could not Load Language Library";

// The key of the type from the language module; false (after the message) without it.
bool KeyOf(int type, std::string& key, std::string* fallback = nullptr) {
  // The module is loaded for the caller held in nCaller, not for the settings type; its strings
  // give the registry key paths.
  SeekLanguage lang(nCaller);
  if (!lang.ok()) {
    MessageBox(nullptr, kNoLanguage, "", MB_OK);
    return false;
  }
  // Type 1 maps to string 149 and type 2 to 143. Every other type, including 3, 4 and unknown
  // values, shares string 144.
  key = lang.Text(type == 1 ? 149 : type == 2 ? 143 : 144);
  // Only type 1 gets a fallback, the shared key from string 144; other types get an empty
  // fallback, so ReadSettingString tries no second key for them.
  if (fallback) *fallback = type == 1 ? lang.Text(144) : std::string();
  return true;
}

// Shared by both writers. The name is checked before KeyOf, so an unknown id writes nothing and
// shows no message. A missing key is created, and the outcome of RegSetValueEx is not passed back.
void Write(int id, int type, DWORD kind, const BYTE* data, DWORD size) {
  const char* name = GetSettingName(id);
  std::string key;
  if (!name || !KeyOf(type, key)) return;
  RegKey k;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k.h,
                     nullptr) == ERROR_SUCCESS)
    RegSetValueEx(k.h, name, 0, kind, data, size);
}

// Checks one IPv6 group of one to four hex digits in either case. "0" and "FFFF" pass, while an
// empty piece from a stray colon fails, as do five digits.
bool IsHex(const std::string& s) {
  if (s.empty() || s.size() > 4) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool DottedTail(const std::string& s, std::vector<uint16_t>& groups) {
  Ipv4 a;
  if (!ParseDotted(s, a)) return false;
  groups.push_back(static_cast<uint16_t>(a[0] << 8 | a[1]));
  groups.push_back(static_cast<uint16_t>(a[2] << 8 | a[3]));
  return true;
}

// Groups of one side of "::"; a dotted IPv4 tail may end the last side.
bool Groups(const std::string& part, bool lastSide, bool allowTail, std::vector<uint16_t>& out) {
  // An empty side is valid so that "::1" and "1::" parse. An empty text without "::" never reaches
  // here, because its colon count fails first in ParseIPv6.
  if (part.empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t at = part.find(':', start);
    std::string piece = part.substr(start, at == std::string::npos ? std::string::npos : at - start);
    bool last = at == std::string::npos;
    if (IsHex(piece)) {
      // IsHex has limited the piece to four hex digits, so stoul cannot throw and the value fits
      // 16 bits.
      out.push_back(static_cast<uint16_t>(std::stoul(piece, nullptr, 16)));
    } else if (!(last && lastSide && allowTail && DottedTail(piece, out))) {
      return false;
    }
    if (last) return true;
    start = at + 1;
  }
}

bool ParseIPv6(const std::string& text, bool allowTail, uint16_t (&groups)[8]) {
  // 39 characters is the longest full form: eight groups of four digits plus seven colons.
  if (text.size() > 39 || text.find(' ') != std::string::npos) return false;
  size_t colons = 0;
  for (char c : text) colons += c == ':';
  // Fewer than two colons cannot hold "::" or eight groups, and more than seven would mean more
  // than eight groups.
  if (colons < 2 || colons > 7) return false;
  size_t dbl = text.find("::");
  // Searching again from dbl + 1 also catches ":::", whose overlapping second "::" makes it fail.
  if (dbl != std::string::npos && text.find("::", dbl + 1) != std::string::npos) return false;
  std::vector<uint16_t> head, tail;
  if (dbl == std::string::npos) {
    // Without "::", exactly eight groups must be given, with a dotted tail counting as two.
    if (!Groups(text, true, allowTail, head) || head.size() != 8) return false;
  } else {
    // "::" must stand for at least one zero group, so the two sides together may hold at most
    // seven groups.
    if (!Groups(text.substr(0, dbl), false, false, head) ||
        !Groups(text.substr(dbl + 2), true, allowTail, tail) || head.size() + tail.size() > 7)
      return false;
  }
  std::fill(std::begin(groups), std::end(groups), 0);
  for (size_t i = 0; i < head.size(); ++i) groups[i] = head[i];
  // Tail groups are right-aligned. For "fe80::1", head is [0xfe80] and tail is [1], giving
  // fe80,0,0,0,0,0,0,1.
  for (size_t i = 0; i < tail.size(); ++i) groups[8 - tail.size() + i] = tail[i];
  return true;
}

// True when every non-colon character is the given digit; used on full forms to spot the all-zero
// and all-f addresses.
bool AllOf(const std::string& full, char digit) {
  for (char c : full)
    if (c != ':' && c != digit) return false;
  return true;
}

}  // namespace

const SettingRow* SettingsTable() { return kTable; }

const char* GetSettingName(int id) {
  const SettingRow* r = Row(id);
  return r ? r->name : nullptr;
}

int32_t GetSettingDefault(int id) {
  const SettingRow* r = Row(id);
  return r ? r->def : 0;
}

// In module mode, the type is the Family of the products' priority-0 entry, or 3 when there is
// none. Otherwise caller 2 maps to 1, 10 to 2, and 132 and 152 to 4, with every other caller
// getting type 3.
int SettingsType(int caller) {
  if (ModuleMode(caller)) {
    LDDM::COID* p = LDDM::GetDiscoveryModule()->GetProducts()->FindByPriority(0);
    return p ? p->Family : 3;
  }
  switch (caller) {
    case 2: return 1;
    case 10: return 2;
    case 132:
    case 152: return 4;
    default: return 3;
  }
}

// Returns an empty string when the language module fails, after KeyOf's message.
std::string SettingsKeyOf(int type) {
  std::string key;
  KeyOf(type, key);
  return key;
}

// Returns 0 when the key cannot be resolved. It returns the table default when the name, key or
// value is missing. It returns the stored value only when it is a REG_DWORD of exactly four bytes.
DWORD ReadSettingDword(int id, int type) {
  std::string key;
  if (!KeyOf(type, key)) return 0;
  DWORD value = static_cast<DWORD>(GetSettingDefault(id));
  const char* name = GetSettingName(id);
  RegKey k;
  if (!name || RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k.h) != ERROR_SUCCESS)
    return value;
  DWORD v = 0, size = sizeof v, kind = 0;
  if (RegQueryValueEx(k.h, name, nullptr, &kind, reinterpret_cast<BYTE*>(&v), &size) == ERROR_SUCCESS &&
      kind == REG_DWORD && size == sizeof v)
    value = v;
  return value;
}

// buf always ends null-terminated: it is cleared first and the query is offered only size - 1
// bytes, so the last byte stays zero.
void ReadSettingString(int id, char* buf, size_t size, int type) {
  if (!buf || size == 0) return;
  std::memset(buf, 0, size);
  std::string key, fallback;
  const char* name = GetSettingName(id);
  if (!KeyOf(type, key, &fallback) || !name) return;
  RegKey k;
  // The type's own key is tried first. The shared fallback key is opened only when that fails and
  // a fallback exists, which happens only for type 1.
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k.h) != ERROR_SUCCESS &&
      (fallback.empty() ||
       RegOpenKeyEx(HKEY_CURRENT_USER, fallback.c_str(), 0, KEY_READ, &k.h) != ERROR_SUCCESS))
    return;
  DWORD got = static_cast<DWORD>(size - 1), kind = 0;
  // On a failed query, any bytes already placed in buf are cleared, so the caller sees an empty
  // string.
  if (RegQueryValueEx(k.h, name, nullptr, &kind, reinterpret_cast<BYTE*>(buf), &got) != ERROR_SUCCESS)
    std::memset(buf, 0, size);
}

void WriteSettingDword(int id, DWORD value, int type) {
  Write(id, type, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void WriteSettingString(int id, const char* text, int type) {
  const char* t = text ? text : "";
  // The size counts the terminating null, as REG_SZ values carry it; a null text is written as an
  // empty string.
  Write(id, type, REG_SZ, reinterpret_cast<const BYTE*>(t), static_cast<DWORD>(std::strlen(t) + 1));
}

std::string DottedText(const Ipv4& a) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
  return buf;
}

bool ParseDotted(const std::string& text, Ipv4& out) {
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    size_t at = text.find('.', start);
    // The first three parts must end at a dot and the fourth must not, so "1.2.3" and "1.2.3.4.5"
    // both fail. out may be partly written when false is returned.
    if ((i < 3) == (at == std::string::npos)) return false;
    std::string part = text.substr(start, i < 3 ? at - start : std::string::npos);
    // At most three decimal digits per part, so "001" passes as 1, "0001" fails, and values above
    // 255 fail below.
    if (part.empty() || part.size() > 3) return false;
    for (char c : part)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    unsigned v = static_cast<unsigned>(std::stoul(part));
    if (v > 255) return false;
    out[i] = static_cast<uint8_t>(v);
    start = at + 1;
  }
  return true;
}

void ComputeSubnetRange(const Ipv4& mask, const Ipv4& address, std::string& first,
                        std::string& last) {
  if (mask == Ipv4{0, 0, 0, 0}) {
    first = last = "0.0.0.0";
    return;
  }
  Ipv4 lo{}, hi{};
  for (int i = 0; i < 4; ++i) {
    unsigned b = mask[i] == 0 ? 256 : (mask[i] & -mask[i]);
    unsigned f = address[i] / b * b;
    lo[i] = static_cast<uint8_t>(f);
    hi[i] = static_cast<uint8_t>(f + b - 1);
  }
  first = DottedText(lo);
  last = DottedText(hi);
}

bool ExpandIPv6Address(const std::string& text, std::string& full) {
  // Only the text before the first blank is parsed, and a dotted tail is refused here even though
  // IsValidIPv6 accepts one.
  std::string t = text.substr(0, text.find(' '));
  uint16_t g[8];
  if (!ParseIPv6(t, false, g)) return false;
  char buf[40];
  // Zero-padded lower-case groups give a fixed-width form, so two full forms compare in address
  // order as plain strings.
  std::snprintf(buf, sizeof buf, "%04x:%04x:%04x:%04x:%04x:%04x:%04x:%04x", g[0], g[1], g[2], g[3],
                g[4], g[5], g[6], g[7]);
  full = buf;
  return true;
}

bool IsValidIPv6(const std::string& text) {
  uint16_t g[8];
  return ParseIPv6(text, true, g);
}

// Checks run in a fixed order and the first failure is returned, carrying a message number,
// caption, icon and the control to focus. Message 0 means everything passed.
CheckResult CheckDiscoveryChoice(const DiscoveryChoice& c) {
  CheckResult r;
  // fail fills r and returns a copy, so each return reports exactly one failure.
  auto fail = [&](int message, Focus focus, int caption = 46, UINT icon = MB_ICONERROR) {
    r.message = message;
    r.focus = focus;
    r.caption = caption;
    r.icon = icon;
    return r;
  };
  // Fails when TCP is present but neither TCP nor IPX is chosen, or when only IPX is present and
  // left unchecked.
  if ((c.tcpPresent && !c.tcp && !c.ipx) || (!c.ipx && c.ipxPresent && !c.tcpPresent))
    return fail(98, Focus::OkButton);
  if (!c.anyChecked) return fail(111, Focus::DevicesList);
  if (c.tcp && !c.ipv4 && !c.ipv6) return fail(136, Focus::OkButton);
  // IPv4 range checks apply only with IPv4 present, TCP and IPv4 chosen, and the range radio set.
  bool v4Range = c.ipv4Present && c.tcp && c.ipv4 && c.range;
  if (v4Range) {
    if (c.from == Ipv4{255, 255, 255, 255} && c.to == Ipv4{255, 255, 255, 255})
      return fail(24, Focus::Ipv4From);
    if (c.from == Ipv4{0, 0, 0, 0} && c.to == Ipv4{0, 0, 0, 0}) return fail(54, Focus::Ipv4From);
  }
  if (c.tcpPresent && c.ipv6Allowed && c.tcp && c.ipv6 && c.range) {
    bool both = !c.v6From.empty() && !c.v6To.empty();
    // When both texts are filled, a bad one reports 138 as an exclamation; otherwise it reports
    // 137 as an error. An empty text always fails IsValidIPv6.
    auto bad = [&](Focus f) { return both ? fail(138, f, 26, MB_ICONEXCLAMATION) : fail(137, f); };
    std::string from, to;
    if (!IsValidIPv6(c.v6From) || !ExpandIPv6Address(c.v6From, from)) return bad(Focus::Ipv6From);
    if (!IsValidIPv6(c.v6To) || !ExpandIPv6Address(c.v6To, to)) return bad(Focus::Ipv6To);
    // Full forms are fixed-width hex, so string order is address order, and a reversed range is
    // caught here.
    if (to < from) return fail(138, Focus::Ipv6To, 26, MB_ICONEXCLAMATION);
    if (to == from && AllOf(from, '0')) return fail(137, Focus::Ipv6From);
    if (to == from && AllOf(from, 'f')) return fail(138, Focus::Ipv6From, 26, MB_ICONEXCLAMATION);
    // These are stored before the last IPv4 check, so a later IPv4 failure still carries them.
    r.v6From = from;
    r.v6To = to;
  }
  // The reversed IPv4 range is checked last, after the IPv6 checks; std::array's < compares byte
  // by byte, which is address order.
  if (v4Range && c.to < c.from) return fail(24, Focus::Ipv4From, 26, MB_ICONEXCLAMATION);
  return r;
}

}  // namespace lst::seek

namespace lst::seek {

// Each known caller's list starts with its newest rows, and every list ends with 78, 55 and 56. An
// unknown caller gets only those three.
std::vector<int> FamilyRows(int caller) {
  switch (caller) {
    case 10: return {94, 78, 55, 56};
    case 17: return {110, 94, 78, 55, 56};
    case 26: return {112, 110, 94, 78, 55, 56};
    case 83: return {117, 118, 112, 110, 94, 78, 55, 56};
    case 92: return {128, 129, 117, 118, 112, 110, 94, 78, 55, 56};
    case 118: return {128, 129, 166, 167, 112, 165, 94, 78, 55, 56};
    case 132: return {181, 182, 128, 129, 166, 167, 112, 165, 94, 78, 55, 56};
    case 146: return {181, 182, 128, 129, 166, 167, 228, 165, 94, 78, 55, 56};
    case 152: return {233, 234, 181, 182, 128, 129, 166, 167, 228, 165, 94, 78, 55, 56};
    default: return {78, 55, 56};
  }
}

bool Ipv6RangesAllowed(int caller) {
  long limit = 5;
  // atol turns a check text that is not a number into 0.
  if (ModuleMode(caller)) limit = std::atol(LDDM::GetDiscoveryModule()->GetCheck("OSVERSION").c_str());
  // Ranges are allowed only when the running major version is above the limit, which is 5 outside
  // module mode.
  return static_cast<long>(GetOsVersion().major) > limit;
}

}  // namespace lst::seek
