/*
 * Persists discovery results under HKEY_CURRENT_USER: the rows of the device list with the
 * selected row and the SNMP settings, and the "LastDiscovered" set of addresses. Each row's values
 * carry its index as a suffix ("Address0", "Name0", …), and a row counts as present only while its
 * Name value exists. The selection is written as one batch through RegReplaceKeyValues.
 * LastDiscovered is emptied and then refilled one value at a time.
 */
#include "discovery/selection_store.h"

#include <string.h>
#include <strings.h>

#include "discovery/engine.h"
#include "discovery/snmp_settings.h"

namespace lst::seek {

namespace {

// REG_SZ batch entry. With withZero the stored bytes include the terminating NUL (size + 1);
// without it only the characters are stored, which is how the two IdFile path values are written.
RegBatchValue Text(const std::string& name, const std::string& text, bool withZero = true) {
  return {name, REG_SZ, withZero ? std::string(text.c_str(), text.size() + 1) : text};
}

// Reads at most 260 bytes into a zeroed 261-byte buffer, so the text always ends in a NUL. strnlen
// drops a stored NUL. A missing or failed value gives "" and sets *exists to false.
std::string ReadText(HKEY key, const std::string& name, bool* exists = nullptr) {
  char buf[261] = {};
  DWORD size = 260, type = 0;
  LONG rc = RegQueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  if (exists) *exists = rc == ERROR_SUCCESS;
  if (rc != ERROR_SUCCESS) return "";
  return std::string(buf, strnlen(buf, size));
}

}  // namespace

std::string DeviceSelectionKey(int caller, const SeekLanguage& lang) {
  // Caller 2 uses text 147, caller 10 uses text 139, and every other caller uses text 141.
  int id = caller == 2 ? 147 : caller == 10 ? 139 : 141;
  return lang.Text(id) + "\\Listara";
}

std::string LastDiscoveredKey(int caller, const SeekLanguage& lang) {
  int id = 0;
  // A path is built only for a nonzero text id. Callers that match no branch get "", and
  // SaveLastDiscovered then stores nothing.
  if (ModuleMode(caller))
    id = static_cast<int>(LDDM::GetDiscoveryModule()->GenericResIDs.GetID("DISCOVERY_REG_BASE"));
  else if (caller == 2)
    id = 148;
  else if (caller == 10)
    id = 139;
  else if (IsSharedKeyCaller(caller))
    id = 142;
  if (id == 0) return "";
  return lang.Text(id) + "\\LastDiscovered";
}

LONG WriteDeviceSelection(const std::string& keyPath, const DeviceSelection& s) {
  std::vector<RegBatchValue> v;
  if (!s.community.empty()) v.push_back(Text(kCommunityValue, s.community));
  for (size_t i = 0; i < s.rows.size(); ++i) {
    const DeviceRow& r = s.rows[i];
    std::string n = std::to_string(i);
    v.push_back(Text("Address" + n, r.address));
    v.push_back(Text("Name" + n, r.name));
    v.push_back(Text("Location" + n, r.location));
    v.push_back(Text("Model" + n, r.model));
    v.push_back(Text("SNMP Version" + n, r.version));
  }
  // The "Last Selected" values are written only for an index within range. With -1 or a stale
  // index they are left out, and because the whole key is replaced, any older ones disappear.
  if (s.selected >= 0 && s.selected < static_cast<int>(s.rows.size())) {
    const DeviceRow& r = s.rows[static_cast<size_t>(s.selected)];
    v.push_back(Text("Last Selected IP", r.address));
    v.push_back(Text("Last Selected Name", r.name));
    v.push_back(Text("Last Selected Location", r.location));
    v.push_back(Text("Last Selected SNMP Version", r.version));
    v.push_back(Text("Last Selected Model", r.model));
    v.push_back(Text("Last Selected Port", s.port));
  }
  // Copied into a DWORD so that its four raw bytes become the REG_DWORD data.
  DWORD version = s.snmpVersion;
  v.push_back({kSnmpVersion, REG_DWORD, std::string(reinterpret_cast<const char*>(&version),
                                                    sizeof version)});
  v.push_back(Text(kIdFilePathValue, s.idFile, false));
  v.push_back(Text(kLastSelectedIdFilePath, s.lastSelectedIdFile, false));
  return RegReplaceKeyValues(HKEY_CURRENT_USER, keyPath.c_str(), v);
}

std::vector<DeviceRow> ReadDeviceRows(const std::string& keyPath) {
  std::vector<DeviceRow> rows;
  RegKey k;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &k.h) != ERROR_SUCCESS)
    return rows;
  // Reading ends at the first index that has no Name value, so rows after a gap are never read.
  for (int i = 0;; ++i) {
    std::string n = std::to_string(i);
    bool exists = false;
    DeviceRow r;
    r.name = ReadText(k.h, "Name" + n, &exists);
    if (!exists) break;
    r.address = ReadText(k.h, "Address" + n);
    r.version = ReadText(k.h, "SNMP Version" + n);
    r.location = ReadText(k.h, "Location" + n);
    r.model = ReadText(k.h, "Model" + n);
    // Inserting at the front reverses the stored order: rows stored as 0, 1, 2 come back as 2, 1,
    // 0.
    rows.insert(rows.begin(), r);
  }
  return rows;
}

void WriteLastDiscoveredValue(HKEY key, const std::string& address) {
  int n = 0;
  // Scans the names "0" to "1027" and stops at the first one that is missing. A match that differs
  // only in case returns at once, so an address is never stored twice.
  for (; n <= 1027; ++n) {
    bool exists = false;
    std::string stored = ReadText(key, std::to_string(n), &exists);
    if (!exists) break;
    if (strcasecmp(stored.c_str(), address.c_str()) == 0) return;
  }
  // When all 1028 names are taken, the loop ends with n at 1028. Clamping it makes the new address
  // overwrite "1027".
  if (n > 1027) n = 1027;
  RegSetValueEx(key, std::to_string(n).c_str(), 0, REG_SZ,
                reinterpret_cast<const BYTE*>(address.c_str()),
                static_cast<DWORD>(address.size() + 1));
}

void SaveLastDiscovered(const std::string& keyPath, const std::vector<std::string>& addresses) {
  RegKey k;
  if (keyPath.empty() ||
      RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_ALL_ACCESS, &k.h) != ERROR_SUCCESS)
    return;
  // With a null subkey, RegDeleteTree removes every value and subkey under the open key but keeps
  // the key itself. The addresses are then written to "0", "1", … in order.
  RegDeleteTree(k.h, nullptr);
  for (const std::string& a : addresses) WriteLastDiscoveredValue(k.h, a);
}

}  // namespace lst::seek
