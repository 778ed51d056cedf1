// Datagrams a broadcast discovery receives: the check that keeps only SNMP
// Responses and Reports reads nothing outside the datagram, and an answer stays
// an answer when bytes follow its message.
#include <vector>

#include "fuzz/fuzz_util.h"
#include "modules/lstsnmp6/answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> datagram(data, data + size);
  bool answer = lst::snmp::IsDiscoveryAnswer(datagram.data(), datagram.size());
  if (answer) {
    FUZZ_CHECK(size >= 2 && data[0] == 0x30);
    datagram.push_back(0);
    FUZZ_CHECK(lst::snmp::IsDiscoveryAnswer(datagram.data(), datagram.size()));
  }
  return 0;
}
