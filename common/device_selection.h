// The chosen device as discovery leaves it in the registry, under the per-user
// device key (language string 515 of the product's language module).
#pragma once

namespace lst::device {
// "Name" and "Address" followed by the device number 0..127 in decimal.
constexpr const char* kName = "Name";
constexpr const char* kAddress = "Address";
constexpr int kMaxDevices = 128;
constexpr unsigned kNameBytes = 256;
constexpr unsigned kAddressBytes = 44;

constexpr const char* kLastSelectedIp = "Last Selected IP";
constexpr const char* kLastSelectedName = "Last Selected Name";
// "V3" for SNMP version 3; any other text means version 1.
constexpr const char* kLastSelectedSnmpVersion = "Last Selected SNMP Version";
constexpr const char* kSnmpVersion3Text = "V3";
// Path of the encrypted credentials file used with version 3.
constexpr const char* kIdFilePath = "IDFilePath";

// Written by the device-book download under the viewer's settings key (517).
constexpr const char* kLastRetrieved = "Last Retrieved";
constexpr const char* kLastRetName = "Last RetName";
}  // namespace lst::device
