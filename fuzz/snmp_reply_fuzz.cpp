// Device replies: the bytes of a response PDU, decoded by net-snmp as a reply
// is, into the request's PDU; every answer is then read in every form.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "modules/lstsnmp6/reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lst::fuzz::Input in(data, size);
  const int asked = in.Byte() % 4;
  std::string_view rest = in.Rest();
  std::vector<u_char> bytes(rest.begin(), rest.end());
  netsnmp_pdu* resp = static_cast<netsnmp_pdu*>(calloc(1, sizeof(netsnmp_pdu)));
  resp->version = SNMP_VERSION_2c;
  size_t length = bytes.size();
  if (snmp_pdu_parse(resp, bytes.data(), &length) == 0) {
    Pdu pdu;
    for (int i = 0; i < asked; ++i) pdu += Vb(Oid("1.3.6.1.2.1.1.1.0"));
    int rc = lst::snmp::TakeReply(*resp, pdu);
    FUZZ_CHECK(rc == SNMP_CLASS_SUCCESS || rc == SNMP_CLASS_ERR_STATUS_SET ||
               rc == SNMP_CLASS_ERROR);
    FUZZ_CHECK(pdu.get_vb_count() == asked);
    for (int i = 0; i < pdu.get_vb_count(); ++i) {
      const Vb& vb = pdu[i];
      FUZZ_CHECK(vb.get_printable_value() != nullptr);
      int iv = 0;
      long lv = 0;
      unsigned long uv = 0;
      OctetStr ov;
      Oid oidv;
      (void)vb.get_value(iv);
      (void)vb.get_value(lv);
      (void)vb.get_value(uv);
      if (vb.get_value(ov) == SNMP_CLASS_SUCCESS) (void)ov.get_printable();
      if (vb.get_value(oidv) == SNMP_CLASS_SUCCESS) (void)oidv.get_printable();
      (void)vb.get_oid().get_printable();
    }
  }
  snmp_free_pdu(resp);
  return 0;
}
