// The messages of a broadcast discovery, built and read by net-snmp.
#pragma once
#include <cstddef>
#include <string>

namespace lst::snmp {

// One discovery message of the given SNMP version (0 v1, 1 v2c, 3 v3) and PDU
// type, with request id (and for v3 message id) id.  v1/v2c: a binding of
// sysObjectID.0 (null value) under the community.  v3: unauthenticated, with an
// empty engine id, user, context and binding list; a GET of this form is
// reportable, and every SNMPv3 agent answers it with a report.  Empty when
// net-snmp cannot build it.  The library must be started; for v3 its lock must
// be held (the build reads the security module's state).
std::string DiscoveryMessage(long version, int command, const std::string& community, long id);

// Whether a datagram is an SNMP Response (v1/v2c) or a plaintext Response or
// Report (v3) that net-snmp reads in full; bytes after the message are ignored.
// Reads nothing outside the datagram.  net-snmp's parsers record why a datagram
// is malformed in the library's shared state: call it with the library's lock held.
bool IsDiscoveryAnswer(const unsigned char* data, size_t size);

}  // namespace lst::snmp
