// The messages of a broadcast discovery.  Every input is read as a datagram: the
// check that keeps only SNMP Responses and Reports reads nothing outside it, and
// an answer stays an answer when bytes follow it.  The same input also chooses a
// message net-snmp builds (version, PDU type, id, community): what the discovery
// sends is never taken for an answer, what agents send back always is.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <vector>

#include "fuzz/fuzz_util.h"
#include "modules/lstsnmp6/discovery_messages.h"
#include "modules/lstsnmp6/snmppp.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lst::fuzz::ScratchDir();  // the library's own folder goes below the scratch profile
  int status = 0;
  Snmp start(status);  // starts net-snmp as the module does
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> datagram(data, data + size);
  if (lst::snmp::IsDiscoveryAnswer(datagram.data(), datagram.size())) {
    FUZZ_CHECK(size >= 2 && data[0] == 0x30);
    datagram.push_back(0);
    FUZZ_CHECK(lst::snmp::IsDiscoveryAnswer(datagram.data(), datagram.size()));
  }

  lst::fuzz::Input in(data, size);
  static const long kVersions[] = {SNMP_VERSION_1, SNMP_VERSION_2c, SNMP_VERSION_3};
  static const int kCommands[] = {SNMP_MSG_GET, SNMP_MSG_GETNEXT, SNMP_MSG_RESPONSE,
                                  SNMP_MSG_REPORT};
  uint8_t choice = in.Byte();
  long version = kVersions[choice % 3];
  int command = kCommands[(choice / 3) % 4];
  long id = static_cast<long>((static_cast<uint32_t>(in.Word()) << 16 | in.Word()) & 0x7FFFFFFF);
  std::string message = lst::snmp::DiscoveryMessage(version, command, std::string(in.Rest()), id);
  bool answer = command == SNMP_MSG_RESPONSE ||
                (version == SNMP_VERSION_3 && command == SNMP_MSG_REPORT);
  // Every request is built; a Report exists only from SNMPv3 on.
  FUZZ_CHECK(!message.empty() || (command == SNMP_MSG_REPORT && version != SNMP_VERSION_3));
  if (!message.empty()) {
    std::vector<unsigned char> built(message.begin(), message.end());
    FUZZ_CHECK(lst::snmp::IsDiscoveryAnswer(built.data(), built.size()) == answer);
  }
  return 0;
}
