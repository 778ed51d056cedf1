#include "modules/lstsnmp6/discovery_messages.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace lst::snmp {
namespace {

const oid kSysObjectId[] = {1, 3, 6, 1, 2, 1, 1, 2, 0};
// What a UDP transport of net-snmp announces as the largest message it takes.
constexpr long kUdpMaxMessage = 65507;

struct PduFree {
  void operator()(netsnmp_pdu* pdu) const { snmp_free_pdu(pdu); }
};
using PduPtr = std::unique_ptr<netsnmp_pdu, PduFree>;

// Steps over one element of type `expected` in [p, p + *left); null when it is
// of another type or does not fit.
u_char* Skip(u_char* p, size_t* left, u_char expected) {
  size_t length = *left;
  u_char type;
  u_char* body = asn_parse_header(p, &length, &type);
  if (!body || type != expected) return nullptr;
  u_char* next = body + length;
  *left -= static_cast<size_t>(next - p);
  return next;
}

}  // namespace

std::string DiscoveryMessage(long version, int command, const std::string& community, long id) {
  netsnmp_session session;
  snmp_sess_init(&session);
  session.version = version;
  session.rcvMsgMaxSize = kUdpMaxMessage;
  PduPtr pdu(snmp_pdu_create(command));
  if (!pdu) return {};
  pdu->version = version;
  pdu->reqid = id;
  pdu->msgid = id;
  if (version == SNMP_VERSION_3) {
    pdu->securityModel = USM_SEC_MODEL_NUMBER;
    pdu->securityLevel = SNMP_SEC_LEVEL_NOAUTH;
    pdu->securityName = strdup("");
    pdu->contextName = strdup("");
    if (!pdu->securityName || !pdu->contextName) return {};
  } else {
    // Set even when empty: net-snmp would otherwise take the session's.
    pdu->community = static_cast<u_char*>(malloc(community.size() + 1));
    if (!pdu->community) return {};
    std::memcpy(pdu->community, community.data(), community.size());
    pdu->community_len = community.size();
    snmp_add_null_var(pdu.get(), kSysObjectId, sizeof kSysObjectId / sizeof kSysObjectId[0]);
  }
  // Encoded from the end of the buffer backwards (the library is started with
  // reverse encoding): the message is the last `used` bytes.
  size_t size = 256, used = 0;
  u_char* buffer = static_cast<u_char*>(malloc(size));
  if (!buffer) return {};
  std::string out;
  if (snmp_build(&buffer, &size, &used, &session, pdu.get()) == 0 && used <= size)
    out.assign(reinterpret_cast<char*>(buffer) + size - used, used);
  free(buffer);
  return out;
}

bool IsDiscoveryAnswer(const unsigned char* data, size_t size) {
  // net-snmp's parsers take writable pointers; they do not write through them.
  u_char* message = const_cast<u_char*>(data);
  size_t left = size;
  u_char type;
  u_char* body = asn_parse_sequence(message, &left, &type, ASN_SEQUENCE | ASN_CONSTRUCTOR,
                                    "discovery answer");
  if (!body) return false;
  long version = -1;
  size_t versionLeft = left;
  u_char* afterVersion = asn_parse_int(body, &versionLeft, &type, &version, sizeof version);
  if (!afterVersion || type != ASN_INTEGER) return false;

  PduPtr pdu(static_cast<netsnmp_pdu*>(calloc(1, sizeof(netsnmp_pdu))));
  if (!pdu) return false;
  u_char* pduData = nullptr;
  size_t pduLeft = versionLeft;
  if (version == SNMP_VERSION_1 || version == SNMP_VERSION_2c) {
    pduData = Skip(afterVersion, &pduLeft, ASN_OCTET_STR);  // the community
  } else if (version == SNMP_VERSION_3) {
    // Header data and security parameters are not looked at; a scoped PDU that
    // is encrypted (an octet string) does not read as one.
    u_char* p = Skip(afterVersion, &pduLeft, ASN_SEQUENCE | ASN_CONSTRUCTOR);
    p = p ? Skip(p, &pduLeft, ASN_OCTET_STR) : nullptr;
    if (!p) return false;
    // The context engine id is read into a buffer of the PDU's; the context name
    // gets one of its own.
    pdu->contextEngineID = static_cast<u_char*>(calloc(1, SNMP_MAX_ENG_SIZE));
    pdu->contextEngineIDLen = SNMP_MAX_ENG_SIZE;
    if (!pdu->contextEngineID) return false;
    pduData = snmpv3_scopedPDU_parse(pdu.get(), p, &pduLeft);
  }
  if (!pduData) return false;
  pdu->version = version;
  if (snmp_pdu_parse(pdu.get(), pduData, &pduLeft) != 0) return false;
  return pdu->command == SNMP_MSG_RESPONSE ||
         (version == SNMP_VERSION_3 && pdu->command == SNMP_MSG_REPORT);
}

}  // namespace lst::snmp
