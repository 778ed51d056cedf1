// Device values that lstbox reads over SNMP with the caller's settings block.
#pragma once
#include <optional>
#include <string>

#include "common/snmp_settings.h"

namespace lst::box {

constexpr const char* kOidHttpPort = "1.3.6.1.4.1.32473.2.3.50.1.6.1.4.11.1.1.6.1.1";
constexpr const char* kOidTlsSwitch = "1.3.6.1.4.1.32473.2.3.50.1.6.1.23.1.1.2.1.1";
constexpr const char* kOidTlsPort = "1.3.6.1.4.1.32473.2.3.50.1.6.1.23.1.1.3.1.1";
constexpr const char* kOidAutoAuth = "1.3.6.1.4.1.32473.2.3.50.1.3.21.7.1.7.1.1";
constexpr const char* kOidIfType = "1.3.6.1.2.1.2.2.1.3";
constexpr const char* kOidIfPhysAddress = "1.3.6.1.2.1.2.2.1.6";

// 1 SNMPv1 with the community, 3 SNMPv3, 0 neither.
int SelectSnmpMode(const SnmpSettings* snmp);
// The printable text of one GET, or none.
std::optional<std::string> SnmpGetString(const char* host, const char* oid,
                                         const SnmpSettings* snmp);
// 0 off, 1 on, 2 anything else.
int QueryAutoAuthMode(const char* host, const SnmpSettings* snmp);
// Writes six hex pairs joined by ":" (17 bytes, no terminating zero) into mac,
// or leaves it as it was.
void QueryMacAddress(char* mac, const char* host, const SnmpSettings* snmp);
// The MAC rule on a printed value: true with the 17 characters in out.
bool MacFromPrintable(const std::string& printed, char out[17]);

}  // namespace lst::box
