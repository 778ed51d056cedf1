#include "modules/lstsnmp6/reply.h"

#include <cstdint>
#include <vector>

namespace {

// One binding of a reply as a Vb.
void Store(const netsnmp_variable_list* v, Vb& vb) {
  std::vector<uint32_t> name(v->name, v->name + v->name_length);
  vb.set_oid(Oid(name));
  switch (v->type) {
    case ASN_INTEGER:
      vb.set_value(static_cast<int>(*v->val.integer));
      break;
    case ASN_OCTET_STR:
      vb.set_value(OctetStr(v->val.string, v->val_len));
      break;
    case ASN_OPAQUE:
      vb.set_value(OctetStr(v->val.string, v->val_len));
      break;
    case ASN_OBJECT_ID: {
      std::vector<uint32_t> ids(v->val.objid, v->val.objid + v->val_len / sizeof(oid));
      vb.set_value(Oid(ids));
      break;
    }
    case ASN_IPADDRESS:
      if (v->val_len == 4) {
        vb.set_ipaddress(v->val.string);
      } else {
        vb.set_null();
      }
      break;
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
      vb.set_value(static_cast<uint32_t>(*v->val.integer), v->type);
      break;
    case ASN_COUNTER64:
      vb.set_counter64((static_cast<uint64_t>(v->val.counter64->high) << 32) |
                       v->val.counter64->low);
      break;
    case SNMP_NOSUCHOBJECT:
    case SNMP_NOSUCHINSTANCE:
    case SNMP_ENDOFMIBVIEW:
      vb.set_exception(v->type);
      break;
    default:
      vb.set_null();
  }
}

}  // namespace

namespace lst::snmp {

int TakeReply(const netsnmp_pdu& resp, Pdu& pdu) {
  int errStatus = static_cast<int>(resp.errstat);
  int errIndex = static_cast<int>(resp.errindex);
  Pdu answer;
  int i = 0;
  for (const netsnmp_variable_list* v = resp.variables; v; v = v->next_variable, ++i) {
    Vb vb;
    Store(v, vb);
    if (vb.is_exception() && errStatus == 0) {
      errStatus = SNMP_ERROR_NO_SUCH_NAME;
      errIndex = i + 1;
    }
    answer += vb;
  }
  int result = SNMP_CLASS_SUCCESS;
  if (answer.get_vb_count() == pdu.get_vb_count()) pdu = answer;
  pdu.set_error_status(errStatus);
  pdu.set_error_index(errIndex);
  if (errStatus != 0)
    result = SNMP_CLASS_ERR_STATUS_SET;
  else if (answer.get_vb_count() != pdu.get_vb_count())
    result = SNMP_CLASS_ERROR;  // a reply without the values asked for
  return result;
}

}  // namespace lst::snmp
