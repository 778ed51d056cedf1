// DeviceSelection: the rows of the discovery list, the chosen device and the SNMP
// version and credentials paths, as discovery hands them to the rest of the
// product; and "LastDiscovered", the addresses of the last run.  No wx here.
#pragma once
#include <string>
#include <vector>

#include "discovery/frame.h"
#include "platform/registry.h"

namespace lst::seek {

struct DeviceRow {
  std::string name, address, version, location, model;
  bool operator==(const DeviceRow&) const = default;
};

struct DeviceSelection {
  std::vector<DeviceRow> rows;  // list order, top to bottom
  int selected = -1;            // index of the one selected row, or -1
  std::string port;             // the selected device's port text
  DWORD snmpVersion = 1;
  std::string idFile, lastSelectedIdFile;
  std::string community;  // kept in the key when not empty
};

// HKCU key paths of a caller (module mode: -1).
std::string DeviceSelectionKey(int caller, const SeekLanguage& lang);
std::string LastDiscoveredKey(int caller, const SeekLanguage& lang);

// Replaces the key's contents in one transaction; on failure the old selection
// stays whole.  ERROR_SUCCESS or the registry's error.
LONG WriteDeviceSelection(const std::string& keyPath, const DeviceSelection& s);
// The stored rows in list order: the last stored row first.
std::vector<DeviceRow> ReadDeviceRows(const std::string& keyPath);

// Values "0" to "1027": the address unless stored already (ignoring case), under
// the first free name, or "1027" when all are taken.
void WriteLastDiscoveredValue(HKEY key, const std::string& address);
// Empties the key (when it exists) and stores the addresses in order.
void SaveLastDiscovered(const std::string& keyPath, const std::vector<std::string>& addresses);

}  // namespace lst::seek
