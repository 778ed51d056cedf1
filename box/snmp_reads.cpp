#include "box/snmp_reads.h"

#include <cctype>
#include <cstring>

#include "modules/lstsnmp6/mibsnmp.h"
#include "modules/lstsnmp6/snmppp.h"

namespace lst::box {
namespace {

constexpr size_t kTextUsed = 256;

// A text of the block, at most 256 bytes of it.
std::string Field(const char* text) { return std::string(text, strnlen(text, kTextUsed)); }

std::optional<std::string> Answer(const char* p) {
  if (!p) return std::nullopt;
  return std::string(p);
}

}  // namespace

int SelectSnmpMode(const SnmpSettings* s) {
  if (!Field(s->Community).empty()) return 1;
  if (!Field(s->UserName).empty() && !Field(s->IdText).empty() && !Field(s->AuthPassword).empty())
    return 3;
  return 0;
}

std::optional<std::string> SnmpGetString(const char* host, const char* oid,
                                         const SnmpSettings* s) {
  static const SnmpSettings kNone{};
  if (!s) s = &kNone;
  int mode = SelectSnmpMode(s);
  if (mode == 1 || mode == 3) {
    CMibSnmp mib;
    mib.FormPduWithOid(oid);
    mib.SetTimeOut(3);
    mib.SetIPOrIPXAddress(host);
    mib.SetSnmpVersion(mode);
    if (mode == 1) {
      mib.SetCommunityName(Field(s->Community).c_str());
    } else {
      mib.PopulateV3Parameters("", Field(s->PrivPassword).c_str(), Field(s->UserName).c_str(),
                               Field(s->AuthPassword).c_str(), Field(s->IdText).c_str(), "", 3,
                               s->PrivProtocol == 1 ? 2 : 3, 1, s->AuthProtocol,
                               s->PrivProtocol);
    }
    return Answer(mib.SnmpGetPtrToStringValue());
  }
  // Neither: the session classes with their own defaults.
  int status = SNMP_CLASS_SUCCESS;
  Snmp snmp(status, 0, std::strchr(host, ':') != nullptr);
  if (status != SNMP_CLASS_SUCCESS) return std::nullopt;
  Pdu pdu;
  pdu += Vb(Oid(oid));
  CTarget target{IpAddress(host)};
  if (!target.valid() || snmp.get(pdu, target) != SNMP_CLASS_SUCCESS) return std::nullopt;
  Vb vb;
  if (!pdu.get_vb(vb, 0) || vb.is_exception()) return std::nullopt;
  return Answer(vb.get_printable_value());
}

int QueryAutoAuthMode(const char* host, const SnmpSettings* snmp) {
  auto text = SnmpGetString(host, kOidAutoAuth, snmp);
  if (!text || text->empty()) return 2;
  char* end = nullptr;
  long v = std::strtol(text->c_str(), &end, 10);
  if (*end) return 2;
  return v == 0 ? 0 : v == 1 ? 1 : 2;
}

bool MacFromPrintable(const std::string& printed, char out[17]) {
  if (printed.size() <= 17) return false;
  char mac[17];
  for (size_t i = 0; i < 17; ++i) {
    char c = printed[2 + i];
    mac[i] = c == ' ' ? ':' : c;
  }
  // Six hex pairs joined by ":"; anything else would name the wrong file.
  for (size_t i = 0; i < 17; ++i) {
    bool ok = i % 3 == 2 ? mac[i] == ':' : std::isxdigit(static_cast<unsigned char>(mac[i])) != 0;
    if (!ok) return false;
  }
  std::memcpy(out, mac, 17);
  return true;
}

void QueryMacAddress(char* mac, const char* host, const SnmpSettings* snmp) {
  int i = 1;
  for (; i <= 3; ++i) {
    std::string oid = std::string(kOidIfType) + "." + std::to_string(i);
    auto type = SnmpGetString(host, oid.c_str(), snmp);
    if (type && *type == "6") break;
  }
  std::string oid = std::string(kOidIfPhysAddress) + "." + std::to_string(i);
  auto phys = SnmpGetString(host, oid.c_str(), snmp);
  if (phys) MacFromPrintable(*phys, mac);
}

}  // namespace lst::box
