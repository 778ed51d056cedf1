/*
 * Filters and classifies the devices that discovery finds, and walks the address sets that
 * discovery threads fill. RunSets holds, per protocol and address version, the actual and dummy
 * collections with a completion flag and final count. Complete publishes the counts before the
 * flag, so WalkSet can tell when a set has stopped growing. WalkSet asks about each new entry that
 * PassesRange admits, and merges dummy-only addresses before it ends. FamilyDecision maps an
 * agent's sysObjectId and model to a family switch, while the caller helpers translate between
 * callers, family flags and Devices list rows.
 */
#include "discovery/engine.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>

#include "discovery/frame.h"
#include "platform/env.h"
#include "platform/profile.h"

namespace lst::seek {

// Accepts only a 39-character full form, starting after leading spaces and ending at the next
// space, as ExpandIPv6Address produces. Either case is read, and output groups are lower case
// without leading zeros, so 2001:0db8:0000:0000:0000:0000:0000:0001 gives 2001:db8::1.
bool CompressIPv6Address(const char* text, std::string& out) {
  if (!text || strlen(text) > 40) return false;
  while (*text == ' ') ++text;
  std::string s(text, strcspn(text, " "));
  if (s.size() != 39) return false;
  unsigned groups[8];
  bool zero[8];
  for (int g = 0; g < 8; ++g) {
    const char* p = s.c_str() + g * 5;
    if (g < 7 && p[4] != ':') return false;
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      char c = p[k];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) return false;
      v = v * 16 + static_cast<unsigned>(d);
    }
    groups[g] = v;
    // A zero group is found by its text of four zero characters.
    zero[g] = strncmp(p, "0000", 4) == 0;
  }
  std::string r;
  bool compressed = false;
  for (int g = 0; g < 8; ++g) {
    // The first zero group starts "::" even when it stands alone; later zero groups print as 0.
    if (!compressed && zero[g]) {
      compressed = true;
      r += "::";
      // The run takes the zero groups that follow, the last group excepted.
      while (g + 1 < 7 && zero[g + 1]) ++g;
      continue;
    }
    // No colon is added right after "::", which is how the next group joins it.
    if (!r.empty() && r.back() != ':') r += ':';
    char buf[8];
    snprintf(buf, sizeof buf, "%x", groups[g]);
    r += buf;
  }
  out = r;
  return true;
}

// Byte-wise comparison from the first byte; an address equal to from counts as not below.
bool IsAddressNotBelow(const Ipv4& address, const Ipv4& from) {
  for (int i = 0; i < 4; ++i)
    if (address[i] != from[i]) return address[i] > from[i];
  return true;
}

// Same comparison as IsAddressNotBelow; an address equal to to counts as not above.
bool IsAddressNotAbove(const Ipv4& address, const Ipv4& to) {
  for (int i = 0; i < 4; ++i)
    if (address[i] != to[i]) return address[i] < to[i];
  return true;
}

// Drops a "/port" suffix and, for IPv6, the brackets, so "[fe80::1]/1" becomes "fe80::1".
std::string EntryAddressText(Proto proto, const std::string& printable) {
  std::string s = printable.substr(0, printable.find('/'));
  if (proto == kProtoIpv6 && !s.empty()) s = s.substr(1, s.find(']') - 1);
  return s;
}

namespace {

// The full form of an IPv6 address for comparison; a zone is left out.
std::string FullForm(const std::string& text) {
  std::string bare = text.substr(0, text.find('%'));
  std::string full;
  // Text that cannot be expanded is compared as given.
  if (!ExpandIPv6Address(bare, full)) return bare;
  return full;
}

}  // namespace

// IPv4 text that does not parse is rejected, and both ends are inclusive. IPv6 is filtered only
// for a range, not for the local subnet, using full-form string order. Every other protocol
// passes.
bool PassesRange(Proto proto, const std::string& address, const RangeFilter& range) {
  if (proto == kProtoIpv4) {
    Ipv4 a;
    if (!ParseDotted(address, a)) return false;
    return IsAddressNotBelow(a, range.from) && IsAddressNotAbove(a, range.to);
  }
  if (proto == kProtoIpv6 && !range.localSubnet) {
    std::string a = FullForm(address);
    return a >= FullForm(range.v6From) && a <= FullForm(range.v6To);
  }
  return true;
}

namespace {

constexpr const char* kWindowsAgent = "1.3.6.1.4.1.311.1.1.3.1.2";
constexpr const char* kNetSnmpAgent = "1.3.6.1.4.1.8072.3.2.10";

struct FamilyRow {
  const char* arcs[3];
  unsigned family;
};
constexpr const char* kArc = "1.3.6.1.4.1.32473.2.3.";
// Rows are searched in order and arcs match as substrings anywhere in the id, so the first row
// with an occurring arc decides. Unused arc slots stay null, hence the check before use.
const FamilyRow kFamilyRows[] = {
    {{"15"}, kCedar},      {{"16"}, kBirch},      {{"17"}, kAlder},
    {{"18"}, kElm},        {{"19"}, kArc19},      {{"20"}, kArc20},
    {{"26"}, kArc26},      {{"27"}, kArc27},      {{"25"}, kArc25},
    {{"28"}, kArc28And30}, {{"29"}, kArc29And31}, {{"32"}, kArc32},
    {{"33"}, kArc33},      {{"34"}, kArc34},      {{"30"}, kArc28And30},
    {{"31"}, kArc29And31}, {{"21", "24", "35"}, kArc21And24And35},
    {{"22"}, kArc22},
};

}  // namespace

FamilyResult FamilyDecision(const std::string& sysObjectId, unsigned flags,
                            const std::function<std::optional<std::string>()>& modelAt,
                            const std::string& model67, const std::string& model68) {
  FamilyResult r;
  const char* id = sysObjectId.c_str();
  bool windows = strcasecmp(id, kWindowsAgent) == 0;
  if (windows || strcasecmp(id, kNetSnmpAgent) == 0) {
    // modelAt is called only for these two agent ids; a null function counts as no model.
    std::optional<std::string> model = modelAt ? modelAt() : std::nullopt;
    if (model && (strcasecmp(model->c_str(), model67.c_str()) == 0 ||
                  strcasecmp(model->c_str(), model68.c_str()) == 0)) {
      r.candidate = (flags & kTx7731) != 0;
    } else if (model && strcasecmp(model->c_str(), "TX-7742") == 0) {
      r.candidate = (flags & kTx7742) != 0;
    } else {
      // With no matching model, only the kWindowsAgent id can be a candidate, and only when kRm2
      // is set. The family keeps its default in this branch.
      r.candidate = windows && (flags & kRm2);
    }
    return r;
  }
  std::string base = kArc;
  // These two ids must match exactly, unlike the table arcs below.
  if (strcasecmp(id, (base + "14.1").c_str()) == 0 || strcasecmp(id, (base + "14.2").c_str()) == 0) {
    if (flags & kDogwood) r = {true, kDogwood};
    return r;
  }
  for (const FamilyRow& row : kFamilyRows) {
    for (const char* arc : row.arcs) {
      if (arc && sysObjectId.find(base + arc) != std::string::npos) {
        // A matching row ends the search even when its switch is off, leaving r not a candidate.
        if (flags & row.family) r = {true, row.family};
        return r;
      }
    }
  }
  return r;
}

bool IsSharedKeyCaller(int caller) {
  for (int c : {17, 26, 83, 92, 118, 132, 146, 152})
    if (caller == c) return true;
  return false;
}

// Flags accumulate along order: caller 2 gets kDogwood|kCedar, caller 10 adds kBirch, and caller
// 17 adds kAlder as well. An unlisted caller gets only the base pair.
unsigned CallerFamilyFlags(int caller) {
  unsigned f = kDogwood | kCedar;
  if (caller == 2) return f;
  const int order[] = {10, 17, 26, 83, 92, 118, 132, 146, 152};
  const unsigned adds[] = {kBirch, kAlder, kElm, kArc19 | kArc20, kArc21And24And35 | kArc22,
                           kArc25 | kArc26 | kArc27, kArc28And30 | kArc29And31, kArc32,
                           kArc33 | kArc34};
  for (size_t i = 0; i < std::size(order); ++i) {
    f |= adds[i];
    if (order[i] == caller) return f;
  }
  return kDogwood | kCedar;
}

namespace {
// The switch each row string of the Devices list stands for.
unsigned FamilyOfRow(int row) {
  switch (row) {
    case 56: return kTx7731;
    case 55: return kDogwood;
    case 78: return kCedar;
    case 94: return kBirch;
    case 110: return kAlder;
    case 112: return kElm;
    case 117: return kArc19;
    case 118: return kArc20;
    case 128: return kArc21And24And35;
    case 129: return kArc22;
    case 165: return kArc25;
    case 166: return kArc26;
    case 167: return kArc27;
    case 181: return kArc28And30;
    case 182: return kArc29And31;
    case 228: return kArc32;
    case 233: return kArc33;
    case 234: return kArc34;
    default: return 0;
  }
}
}  // namespace

std::map<int, bool> FamilySwitches(int caller, unsigned flags) {
  std::map<int, bool> rows;
  // A row with no family gets false, since FamilyOfRow returns 0 for it.
  for (int row : FamilyRows(caller)) rows[row] = (flags & FamilyOfRow(row)) != 0;
  return rows;
}

unsigned WithFamilySwitches(unsigned flags, const std::map<int, bool>& rows) {
  for (const auto& [row, on] : rows) {
    unsigned f = FamilyOfRow(row);
    // A row mapping to 0 leaves flags unchanged either way, so switches built by FamilySwitches
    // restore the same bits.
    flags = on ? flags | f : flags & ~f;
  }
  return flags;
}

bool AsksFaxOid(int caller, unsigned indicator) {
  switch (caller) {
    case 2: case 10: case 17: case 26: case 83: case 92: case 118:
      // True only when indicator has no bits beyond kAlder, kArc19 and kArc20; zero passes.
      return (indicator & ~(kAlder | kArc19 | kArc20)) == 0;
    default:
      return false;
  }
}

int SelectionCode(bool tx7731, bool rm2, bool tx7742, bool dogwood, bool ipSearch,
                  bool ipxSearch) {
  // The index packs tx7731 as 8, rm2 as 4, tx7742 as 2 and dogwood as 1. For example, tx7731 with
  // dogwood is index 9, giving code 10.
  static const int kCodes[16] = {0, 5, 4, 11, 2, 8, 7, 14, 3, 10, 9, 15, 6, 13, 12, 16};
  if (!ipSearch && !ipxSearch) return 0;
  return kCodes[(tx7731 << 3) | (rm2 << 2) | (tx7742 << 1) | int(dogwood)];
}

bool CheckIpv6Support(bool moduleMode, const std::string& osVersionCheck, unsigned systemMajor) {
  // Outside module mode this is always true; otherwise a check text that is not a number becomes
  // 0.
  if (!moduleMode) return true;
  long version = std::strtol(osVersionCheck.c_str(), nullptr, 10);
  return version < static_cast<long>(systemMajor);
}

int GetBroadcastTimeout(int def, int caller) {
  if (def == 3 || !ModuleMode(caller)) return def;
  std::string name;
  {
    // The language object lives only in this block, so it is released before the profile file is
    // read.
    SeekLanguage lang(caller);
    if (!lang.ok()) return def;
    name = lang.Text(400);
  }
  std::string file = JoinPath(ExpandEnv("%ALLUSERSPROFILE%"), name);
  int v = static_cast<int>(GetPrivateProfileInt("BroadcastTimeout", "TimeoutValue", def, file.c_str()));
  // A missing entry yields def, and any value outside 3 to 30 falls back to def.
  return v >= 3 && v <= 30 ? v : def;
}

InstalledProtocols CheckInstalledProtocols() {
  InstalledProtocols r;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return r;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || !(i->ifa_flags & IFF_UP)) continue;
    // Only the first up, non-loopback IPv4 interface with a nonzero address supplies ownAddress
    // and mask.
    if (i->ifa_addr->sa_family == AF_INET && !r.ipv4Present && !(i->ifa_flags & IFF_LOOPBACK)) {
      auto* a = reinterpret_cast<sockaddr_in*>(i->ifa_addr);
      auto* m = reinterpret_cast<sockaddr_in*>(i->ifa_netmask);
      if (a->sin_addr.s_addr == 0) continue;
      memcpy(r.ownAddress.data(), &a->sin_addr, 4);
      if (m) memcpy(r.mask.data(), &m->sin_addr, 4);
      r.ipv4Present = true;
    } else if (i->ifa_addr->sa_family == AF_INET6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(i->ifa_addr);
      char text[INET6_ADDRSTRLEN] = {};
      inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
      std::string t = text;
      if (a->sin6_scope_id) t += "%" + std::to_string(a->sin6_scope_id);
      // Addresses whose text contains a dot, begins with "fe80::1%", or is loopback do not count
      // as installed IPv6.
      if (t.find('.') != std::string::npos || strncasecmp(t.c_str(), "fe80::1%", 8) == 0 ||
          IN6_IS_ADDR_LOOPBACK(&a->sin6_addr))
        continue;
      r.ipv6Installed = true;
    }
  }
  freeifaddrs(list);
  r.ipPresent = r.ipv4Present || r.ipv6Installed;
  // IPX counts as usable only with IPv4 present and the probe succeeding.
  r.ipxUsable = r.ipv4Present && ProbeIpx();
  return r;
}

bool ProbeIpx() {
#ifdef AF_IPX
  int fd = socket(AF_IPX, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  close(fd);
#endif
  return false;
}

// Resets all three protocols and both versions and clears stop, so a new run starts from empty
// sets.
void RunSets::Clear() {
  for (int p = 0; p < 3; ++p) {
    complete[p] = false;
    for (int v = 0; v < 2; ++v) {
      actual[p][v].clear();
      dummy[p][v].clear();
      finalCount[p][v] = 0;
    }
  }
  stop = false;
}

void RunSets::Complete(Proto proto) {
  // Both counts are stored before the flag, so a walker that sees complete reads final counts.
  finalCount[proto][0].store(actual[proto][0].size());
  finalCount[proto][1].store(actual[proto][1].size());
  complete[proto].store(true);
}

void AddDummyOnlyAddresses(const UdpAddressCollection& dummy, UdpAddressCollection& actual) {
  UdpAddressCollection copy = dummy;
  // Only the entries present before the loop are searched; entries appended here are not compared.
  int bound = actual.size();
  int status = 0;
  // The status is not examined; the session is used only to append to actual.
  Snmp session(status);
  for (int i = 0; i < copy.size(); ++i) {
    bool known = false;
    for (int k = 0; k < bound && !known; ++k) known = actual[k] == copy[i];
    if (!known) session.appendToAddCollObj(actual, copy[i]);
  }
}

void WalkSet(RunSets& run, Proto proto, int vi, const RangeFilter& range,
             const std::function<void(const std::string&)>& ask) {
  UdpAddressCollection& set = run.actual[proto][vi];
  int next = 0;
  // next persists across polls, so each entry is asked about once, and stop is checked between
  // entries.
  while (!run.stop) {
    int n = set.size();
    for (; next < n && !run.stop; ++next) {
      std::string text = EntryAddressText(proto, set[next].get_printable());
      if (PassesRange(proto, text, range)) ask(text);
    }
    if (run.stop) return;
    // Finishes only when the protocol is complete and every final entry has been walked; IPX ends
    // here without a dummy merge.
    if (run.complete[proto] && n == run.finalCount[proto][vi]) {
      if (proto == kProtoIpx) return;
      AddDummyOnlyAddresses(run.dummy[proto][vi], set);
      // Nothing added means done; otherwise the final count is raised so the appended entries are
      // walked on the next pass.
      if (set.size() == n) return;
      run.finalCount[proto][vi] = set.size();
      continue;
    }
    // Polls every 20 ms while the set may still grow.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace lst::seek
