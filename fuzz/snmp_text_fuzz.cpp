// The SNMP layer's text forms: object identifiers, octet strings and the
// address classes.  A valid address prints a form that reads back as the same
// address.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz/fuzz_util.h"
#include "modules/lstsnmp6/snmppp.h"

namespace {

bool Numeric(const std::string& s) { return s.find_first_not_of("0123456789./:") == std::string::npos; }

// IpAddress and UdpAddress look names up: only texts that never reach the name
// lookup are given to them (no traffic leaves the machine).
bool NoLookup(const std::string& s) {
  auto colons = [](const std::string& t) { return std::count(t.begin(), t.end(), ':'); };
  if (!s.empty() && s[0] == '[') {
    std::string inner = s.substr(1, s.find(']') == std::string::npos ? s.npos : s.find(']') - 1);
    return colons(inner) >= 2 || Numeric(inner);
  }
  return colons(s) >= 2 || Numeric(s);
}

void CheckAddress(const Address& a) {
  const char* text = a.get_printable();
  FUZZ_CHECK(text != nullptr);
  if (!a.valid()) {
    FUZZ_CHECK(*text == '\0');
    return;
  }
  FUZZ_CHECK(*text != '\0' && !a.host().empty());
  GenAddress again(text);
  if (!again.valid()) std::fprintf(stderr, "printed [%s] does not read back\n", text);
  FUZZ_CHECK(again.valid());
  FUZZ_CHECK(std::strcmp(again.get_printable(), text) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lst::fuzz::Input in(data, size);
  const uint8_t which = in.Byte();
  std::string text = in.Text();
  std::string_view rest = in.Rest();

  Oid oid(text.c_str());
  if (oid.valid()) {
    Oid again(oid.get_printable());
    FUZZ_CHECK(again == oid);
    FUZZ_CHECK(oid.starts_with(oid));
    Oid longer = oid;
    longer += 7u;
    longer += text.c_str();
    FUZZ_CHECK(longer.starts_with(oid) && longer.len() >= oid.len() + 1);
  }

  OctetStr octets(reinterpret_cast<const unsigned char*>(rest.data()), rest.size());
  FUZZ_CHECK(octets.len() == rest.size());
  // Each printable form is valid until the next one is asked for.
  const std::string printable = octets.get_printable();
  const std::string hex = octets.get_printable_hex();
  FUZZ_CHECK(hex.size() == (rest.empty() ? 2 : 2 + 3 * rest.size() - 1));
  FUZZ_CHECK(printable == hex || rest.substr(0, printable.size()) == printable);
  Vb vb(Oid("1.3.6.1.2.1.1.5.0"));
  vb.set_value(octets);
  OctetStr back;
  FUZZ_CHECK(vb.get_value(back) == SNMP_CLASS_SUCCESS && back == octets);
  (void)vb.get_printable_value();

  CheckAddress(GenAddress(text.c_str()));
  CheckAddress(IpxAddress(text.c_str()));
  CheckAddress(IpxSockAddress(text.c_str()));
  if (NoLookup(text)) {
    CheckAddress(IpAddress(text.c_str()));
    UdpAddress udp(text.c_str());
    CheckAddress(udp);
    if (udp.valid()) {
      udp.set_port(which);
      CheckAddress(udp);
    }
  }
  return 0;
}
