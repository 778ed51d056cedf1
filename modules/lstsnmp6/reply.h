// A reply's variable bindings into the PDU of the request.
#pragma once
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "modules/lstsnmp6/snmppp.h"

namespace lst::snmp {

// The answers replace the PDU's Vbs when there is one for each; the reply's
// error status and index are set on the PDU (a noSuchObject, noSuchInstance or
// endOfMibView answer counts as noSuchName at its index).  Returns
// SNMP_CLASS_SUCCESS, SNMP_CLASS_ERR_STATUS_SET, or SNMP_CLASS_ERROR for a reply
// without the values asked for.
int TakeReply(const netsnmp_pdu& resp, Pdu& pdu);

}  // namespace lst::snmp
