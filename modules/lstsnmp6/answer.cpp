/*
 * Decides whether a received datagram is an SNMP answer by walking its BER structure. Element
 * reads one tag-length-value at a time. IsDiscoveryAnswer descends through the v1/v2c or v3
 * message layout down to the PDU tag, without decoding the PDU itself.
 */
#include "modules/lstsnmp6/answer.h"

namespace lst::snmp {
namespace {

// One BER element at p: its tag, and content [body, body + len).
bool Element(const unsigned char*& p, const unsigned char* end, unsigned char& tag,
             const unsigned char*& body, size_t& len) {
  if (end - p < 2) return false;
  tag = *p++;
  len = *p++;
  // Long form: the low 7 bits count the length bytes (1 to 4); e.g. 30 82 01 2C gives tag 0x30 and
  // length 300, and that content must fit before end.
  if (len & 0x80) {
    size_t n = len & 0x7F;
    if (n == 0 || n > 4 || static_cast<size_t>(end - p) < n) return false;
    len = 0;
    while (n--) len = (len << 8) | *p++;
  }
  if (static_cast<size_t>(end - p) < len) return false;
  body = p;
  p += len;
  return true;
}

}  // namespace

bool IsDiscoveryAnswer(const unsigned char* data, size_t size) {
  const unsigned char* p = data;
  const unsigned char* end = data + size;
  unsigned char tag;
  const unsigned char* body;
  size_t len;
  if (!Element(p, end, tag, body, len) || tag != 0x30) return false;
  p = body;
  end = body + len;
  // The version must be a one-byte INTEGER: 0 for v1, 1 for v2c or 3 for v3.
  if (!Element(p, end, tag, body, len) || tag != 0x02 || len != 1) return false;
  int version = *body;
  if (version == 0 || version == 1) {
    if (!Element(p, end, tag, body, len) || tag != 0x04) return false;  // community
    // Only the PDU's tag is checked; its contents and any bytes after it are not examined.
    return Element(p, end, tag, body, len) && tag == 0xA2;
  }
  if (version != 3) return false;
  if (!Element(p, end, tag, body, len) || tag != 0x30) return false;  // header
  if (!Element(p, end, tag, body, len) || tag != 0x04) return false;  // security parameters
  // An encrypted scoped PDU would be an OCTET STRING, so only unencrypted v3 answers get past this
  // check.
  if (!Element(p, end, tag, body, len) || tag != 0x30) return false;  // scoped PDU (plain)
  p = body;
  end = body + len;
  if (!Element(p, end, tag, body, len) || tag != 0x04) return false;  // context engine id
  if (!Element(p, end, tag, body, len) || tag != 0x04) return false;  // context name
  return Element(p, end, tag, body, len) && (tag == 0xA2 || tag == 0xA8);
}

}  // namespace lst::snmp
