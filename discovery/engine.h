// The discovery run's rules that need no network: the short IPv6 form, the
// address ranges, the family decision, the selection code, the broadcast
// time-out and the walk of the result sets.  No wx here.
#pragma once
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "discovery/discovery_settings.h"
#include "modules/lstsnmp6/snmppp.h"

namespace lst::seek {

// The short form of a full IPv6 text (eight groups of four hex digits); false
// and out untouched for anything else.
bool CompressIPv6Address(const char* text, std::string& out);

// Octet by octet, most significant first; equal addresses pass both.
bool IsAddressNotBelow(const Ipv4& address, const Ipv4& from);
bool IsAddressNotAbove(const Ipv4& address, const Ipv4& to);

enum Proto { kProtoIpx = 0, kProtoIpv4 = 1, kProtoIpv6 = 2 };

// The address text of a collected entry's printable form ("a.b.c.d/161" gives
// a.b.c.d, "[fe80::1%br0]/161" gives fe80::1%br0).
std::string EntryAddressText(Proto proto, const std::string& printable);

// The configured range of a run.
struct RangeFilter {
  bool localSubnet = true;
  Ipv4 from{}, to{};  // in local-subnet mode the subnet's range
  std::string v6From, v6To;
};
bool PassesRange(Proto proto, const std::string& address, const RangeFilter& range);

// Family switches and indicators of the numeric callers.
enum Family : unsigned {
  kDogwood = 1u << 0,
  kCedar = 1u << 1,
  kBirch = 1u << 2,
  kAlder = 1u << 3,
  kElm = 1u << 4,
  kArc19 = 1u << 5,
  kArc20 = 1u << 6,
  kArc26 = 1u << 7,
  kArc27 = 1u << 8,
  kArc25 = 1u << 9,
  kArc28And30 = 1u << 10,
  kArc29And31 = 1u << 11,
  kArc32 = 1u << 12,
  kArc33 = 1u << 13,
  kArc34 = 1u << 14,
  kArc21And24And35 = 1u << 15,
  kArc22 = 1u << 16,
  kTx7731 = 1u << 20,
  kTx7742 = 1u << 21,
  kRm2 = 1u << 22,
};
struct FamilyResult {
  bool candidate = false;
  unsigned indicator = 0;  // one Family bit, or 0
};
// modelAt reads the controller model text (nullopt: no answer); it is asked only
// for the two agent identifiers.  model67/68: discovery language strings 67, 68.
FamilyResult FamilyDecision(const std::string& sysObjectId, unsigned flags,
                            const std::function<std::optional<std::string>()>& modelAt,
                            const std::string& model67, const std::string& model68);
// The numeric callers that share the device key and its time-out (17, 26, 83,
// 92, 118, 132, 146, 152).
bool IsSharedKeyCaller(int caller);
// The family switches a numeric caller starts with (Dogwood included).
unsigned CallerFamilyFlags(int caller);
// The Devices rows of a numeric caller (FamilyRows) as switches, and back: a
// row sets only the switch it stands for, the others pass through.
std::map<int, bool> FamilySwitches(int caller, unsigned flags);
unsigned WithFamilySwitches(unsigned flags, const std::map<int, bool>& rows);
// Whether the fax-capability OID is asked (numeric callers).
bool AsksFaxOid(int caller, unsigned indicator);

// The summary of the four controller switches; 0 when all are off or no search
// protocol is on.
int SelectionCode(bool tx7731, bool rm2, bool tx7742, bool dogwood, bool ipSearch,
                  bool ipxSearch);

// %ALLUSERSPROFILE%\<string 400> "BroadcastTimeout"/"TimeoutValue" between 3
// and 30 in module mode; def otherwise, and 3 always stays 3.
int GetBroadcastTimeout(int def, int caller);

// The IPv6 support check: on, unless in module mode the module's "OSVERSION"
// check, read as a decimal number (0 when absent or not a number), is at least
// the system's major version.
bool CheckIpv6Support(bool moduleMode, const std::string& osVersionCheck, unsigned systemMajor);

// What the PC has: the first up, non-loopback IPv4 interface gives the own
// address and mask; an IPv6 address other than loopback, fe80::1%... and
// IPv4-mapped forms sets ipv6Installed; IPX is never usable here.
struct InstalledProtocols {
  bool ipv4Present = false, ipv6Installed = false, ipPresent = false, ipxUsable = false;
  Ipv4 ownAddress{}, mask{};
};
InstalledProtocols CheckInstalledProtocols();
// An AF_IPX datagram socket: fails on this system.
bool ProbeIpx();

// The result sets of one run and what the broadcast thread publishes about them.
struct RunSets {
  UdpAddressCollection actual[3][2];  // [proto][0: v1, 1: v3]
  UdpAddressCollection dummy[3][2];
  std::atomic<bool> complete[3] = {};
  std::atomic<int> finalCount[3][2] = {};
  std::atomic<bool> stop{false};
  void Clear();
  // Records the final counts of a protocol, then its completion flag.
  void Complete(Proto proto);
};

// Appends the dummy set's addresses that the first entries (the count now) of
// the actual set lack.
void AddDummyOnlyAddresses(const UdpAddressCollection& dummy, UdpAddressCollection& actual);

// Walks one set while it fills: every new entry's address text that passes the
// range goes to ask, in order; after the protocol completes the dummy-only
// addresses are merged and walked.  Ends early on stop.
void WalkSet(RunSets& run, Proto proto, int vi, const RangeFilter& range,
             const std::function<void(const std::string&)>& ask);

}  // namespace lst::seek
