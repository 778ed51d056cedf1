// The simulated device of the discovery runs: a product of the module file that
// answers the identification (name, model, location, fax capability).
#pragma once

namespace lst::test {

constexpr const char* kLabDeviceJson = R"({
  "sysDescr": "Lab device", "sysName": "lab", "sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1",
  "objects": {
    "1.3.6.1.4.1.32473.2.3.50.1.2.3.1.2.1.1": {"type": "string", "value": "LAB-DEVICE"},
    "1.3.6.1.4.1.32473.2.3.50.1.2.3.1.3.1.1": {"type": "string", "value": "Sim Model 14"},
    "1.3.6.1.4.1.32473.2.3.50.1.2.4.1.4.1.1": {"type": "string", "value": "Lab bench"},
    "1.3.6.1.4.1.32473.2.3.50.1.2.4.1.11.1.1": {"type": "integer", "value": 3}
  },
  "contacts": []
})";

}  // namespace lst::test
