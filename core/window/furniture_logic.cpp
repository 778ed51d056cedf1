/*
 * Decides the main window's Upload submenu, its default-book start-up and close behaviour, the
 * book code to store for a tree selection, and the Sort By check marks, all without touching
 * windows. BuildUploadMenu reads numbered device entries through ReadName and ReadWhole and checks
 * the one matching the last used name and address. The book functions only map start-mode and
 * node-code numbers to answers. ApplyColumnClick is the one function that writes shared state,
 * namely the app's sort field and order.
 */
#include "core/window/furniture_logic.h"

#include <cstring>

#include "common/device_selection.h"
#include "core/window/viewer_session.h"
#include "platform/registry.h"

namespace lst::core {

namespace {
// A REG_SZ value read whole; false when missing.
bool ReadWhole(HKEY key, const std::string& name, std::string& out) {
  // The first query only learns the type and byte size, and a value that is not REG_SZ counts as
  // missing just like an absent one.
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  // One byte more than the reported size keeps the buffer zero-terminated even when the stored
  // value was saved without a terminator.
  std::string buf(size + 1, '\0');
  if (RegQueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                      &size) != ERROR_SUCCESS)
    return false;
  // Assigning from c_str stops at the first NUL, so the terminator counted in size never becomes
  // part of the text.
  out.assign(buf.c_str());
  return true;
}
// A name read into 256 bytes, as the device list holds them.
bool ReadName(HKEY key, const std::string& name, std::string& out) {
  if (!ReadWhole(key, name, out)) return false;
  // Longer names are cut to kNameBytes - 1 characters, so the name plus its terminator fits the
  // device list's fixed field.
  if (out.size() >= lst::device::kNameBytes) out.resize(lst::device::kNameBytes - 1);
  return true;
}
}  // namespace

UploadMenu BuildUploadMenu(const std::string& deviceKey, const std::string& settingsKey) {
  UploadMenu menu;
  HKEY devices = nullptr;
  // Without the device key the menu keeps its defaults: placeholderOnly true and no names.
  if (RegOpenKeyEx(HKEY_CURRENT_USER, deviceKey.c_str(), 0, KEY_READ, &devices) != ERROR_SUCCESS)
    return menu;
  std::string lastName;
  HKEY settings = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, settingsKey.c_str(), 0, KEY_READ, &settings) ==
      ERROR_SUCCESS) {
    // The settings key is optional, and when it or the value is missing lastName stays empty.
    ReadName(settings, lst::device::kLastRetName, lastName);
    RegCloseKey(settings);
  }
  std::string first;
  // Entries are numbered from 0 and read in order, so a list without entry 0 still shows only the
  // placeholder even if later entries exist.
  if (!ReadName(devices, std::string(lst::device::kName) + "0", first)) {
    RegCloseKey(devices);
    return menu;
  }
  menu.placeholderOnly = false;
  menu.names.push_back(first);
  std::string lastIp;
  ReadWhole(devices, lst::device::kLastSelectedIp, lastIp);
  // The first missing name ends the list, so a gap hides every later entry. Entry n lands at
  // position n of names because entry 0 was pushed already.
  for (int n = 1; n < lst::device::kMaxDevices; ++n) {
    std::string name;
    if (!ReadName(devices, std::string(lst::device::kName) + std::to_string(n), name)) break;
    // A position gets the check only when both the name and its kAddress value match. Example:
    // names A, B, C with last name C and a matching address give checked = 2. With several matches
    // the last one wins, and with none the check stays on position 0.
    if (name == lastName) {
      std::string address;
      if (ReadWhole(devices, std::string(lst::device::kAddress) + std::to_string(n), address) &&
          address == lastIp)
        menu.checked = n;
    }
    menu.names.push_back(name);
  }
  RegCloseKey(devices);
  return menu;
}

// Mode 1 starts with the default book in both cases, mode 3 only in selection mode and mode 2 only
// outside it.
bool StartsWithDefaultBook(int32_t startMode, bool selectionMode) {
  if (selectionMode) return startMode == 1 || startMode == 3;
  return startMode == 1 || startMode == 2;
}

bool SavesDefaultOnClose(int32_t startMode) { return startMode == 1 || startMode == 2; }

// The text is compared with the decimal codes 1002 through 1007, so "1004" gives kNodeMapi.
// Anything else, including "1001", falls back to kNodePrivate. text must not be null.
int32_t DefaultBookNode(const char* text) {
  for (int32_t code = kNodePrivate; code <= kNodeImport; ++code)
    if (std::strcmp(text, std::to_string(code).c_str()) == 0) return code;
  return kNodePrivate;
}

// The tests run in a fixed order and the first match wins. Example: item 1001 with kind 1008 gives
// kNodePrivate, because the private test comes before the root test. Item 0 with kind
// kNodeOutlookContacts gives kNodeOutlook.
int32_t BookCodeToSave(int32_t item, int32_t k) {
  if (item == kNodePrivate || k == kNodePrivate || k == kNodePrivateGroups ||
      k == kNodePrivateContacts)
    return kNodePrivate;
  if (item == kNodeRoot) return kNodeRoot;
  if (item == kNodeMapi || k == kNodeMapi || k == kNodeMapiGroups || k == kNodeMapiContacts)
    return kNodeMapi;
  if (item == kNodeOutlook || k == kNodeOutlookContacts) return kNodeOutlook;
  if (item == kNodeFind || k == kNodeFind || k == kNodeFindContacts) return kNodeFind;
  if (item == kNodeImport || k == kNodeImport || k == kNodeImportGroups ||
      k == kNodeImportContacts)
    return kNodeImport;
  if (item == kNodeDevice || k == kNodeDevice || k == kNodeDeviceGroups || k == kNodeOneTouch)
    return kNodeDevice;
  return 0;
}

// Any index other than fax, email or furigana, including an out-of-range one, returns the name
// flag.
bool& SortChecks::Field(int field) {
  switch (field) {
    case kFieldFax:
      return fax;
    case kFieldEmail:
      return email;
    case kFieldFurigana:
      return furigana;
    default:
      return name;
  }
}

bool ApplyColumnClick(int column, SortChecks& checks) {
  if (column < kFieldName || column > kFieldFurigana) return false;
  CLSTDllApp& app = TheApp();
  // Clicking an unchecked column moves the only column check to it and keeps the current order.
  if (!checks.Field(column)) {
    app.m_nSortField = column;
    for (int f = kFieldName; f <= kFieldFurigana; ++f) checks.Field(f) = (f == column);
    // A Furigana check left on would flip the name sort at the next Furigana click.
    if (!checks.furiganaExists) checks.furigana = false;
    return true;
  }
  // Clicking the checked column flips the order. Example: ascending true sets m_bSortAscending to
  // 0, clears the ascending check and sets the descending check.
  bool ascending = checks.ascending;
  app.m_bSortAscending = ascending ? 0 : 1;
  checks.ascending = !ascending;
  checks.descending = ascending;
  return true;
}

}  // namespace lst::core
