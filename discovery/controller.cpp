#include "discovery/controller.h"

#include <strings.h>

#include <cstring>

#include "discovery/frame.h"
#include "modules/lstsnmp6/mibsnmp.h"

namespace lst::seek {

namespace {
constexpr const char* kArcBase = "1.3.6.1.4.1.32473.2.3";
constexpr const char* kModelOid = "1.3.6.1.4.1.32473.2.3.50.1.2.3.1.3.1";
struct Arc {
  const char* arc;
  int type;
};
constexpr Arc kArcs[] = {{".15", 5},  {".16", 6},  {".17", 7},  {".18", 9},  {".19", 10},
                         {".20", 11}, {".21", 12}, {".24", 12}, {".22", 13}, {".26", 14},
                         {".27", 15}, {".25", 16}, {".28", 17}, {".29", 18}, {".32", 19},
                         {".33", 20}, {".34", 21}, {".43", 22}, {".44", 23}, {".45", 24}};
}  // namespace

int ClassifyController(const char* reply, const std::function<std::string()>& modelText) {
  if (!reply) return 1;
  auto is = [&](const char* oid) { return strcasecmp(reply, oid) == 0; };
  if (is("1.3.6.1.4.1.32473.2.3.14.1") || is("1.3.6.1.4.1.32473.2.3.14.2")) return 1;
  if (is("1.3.6.1.4.1.8072.3.2.10")) return 2;
  if (is("1.3.6.1.4.1.311.1.1.3.1.2")) {
    std::string model = modelText();
    SeekLanguage lang(nCaller);
    for (int id : {67, 68}) {
      std::string text = lang.Text(id);
      if (!model.empty() && strcasecmp(model.c_str(), text.c_str()) == 0) return 3;
    }
    return 4;
  }
  for (const Arc& a : kArcs)
    if (std::strstr(reply, (std::string(kArcBase) + a.arc).c_str())) return a.type;
  return 25;
}

int GetControllerModelType(const char* address) {
  CMibSnmp snmp;
  snmp.SetTimeOut(3);
  if (snmp.SetIPOrIPXAddress(address) != 0) return 1;
  snmp.FormPduWithOid("1.3.6.1.2.1.1.2.0");
  std::string reply;
  bool answered = snmp.SnmpGetErrorCode() == 0 && snmp.SnmpGetPtrToStringValue();
  if (answered) reply = snmp.SnmpGetPtrToStringValue();
  return ClassifyController(answered ? reply.c_str() : nullptr, [&] {
    snmp.FormPduWithOid(kModelOid);
    const char* text = snmp.SnmpGetErrorCode() == 0 ? snmp.SnmpGetPtrToStringValue() : nullptr;
    return std::string(text ? text : "");
  });
}

}  // namespace lst::seek
