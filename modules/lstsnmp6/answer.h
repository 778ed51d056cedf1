// The check a broadcast discovery applies to every datagram it receives.
#pragma once
#include <cstddef>

namespace lst::snmp {
// Whether a datagram is an SNMP Response (v1/v2c) or a Response or Report (v3).
bool IsDiscoveryAnswer(const unsigned char* data, size_t size);
}  // namespace lst::snmp
