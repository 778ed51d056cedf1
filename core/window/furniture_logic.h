// What the main window's furniture, tree and sorting decide, without windows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lst::core {

// --- the Upload submenu ---
struct UploadMenu {
  bool placeholderOnly = true;     // one grayed item with language string 307
  std::vector<std::string> names;  // entry n has command 32853 + n
  int checked = 0;                 // the position with the radio check
};
// Reads the device list from the device key (path) and "Last RetName" from the
// settings key (path).
UploadMenu BuildUploadMenu(const std::string& deviceKey, const std::string& settingsKey);

// --- tree node codes ---
enum : int32_t {
  kNodeRoot = 1001,
  kNodePrivate = 1002,
  kNodeDevice = 1003,
  kNodeMapi = 1004,
  kNodeOutlook = 1005,
  kNodeFind = 1006,
  kNodeImport = 1007,
  kNodePrivateGroups = 1008,
  kNodeDeviceGroups = 1009,
  kNodeMapiGroups = 1010,  // never given to a node
  kNodeImportGroups = 1012,
  kNodePrivateContacts = 1013,
  kNodeMapiContacts = 1014,
  kNodeOutlookContacts = 1015,
  kNodeFindContacts = 1016,
  kNodeImportContacts = 1017,
  kNodeOneTouch = 1018,
};
constexpr const char* kDefaultBookValue = "DefaultAddressBookSelection";

// Whether the start-up selects the saved default book (else the private book).
bool StartsWithDefaultBook(int32_t startMode, bool selectionMode);
// Whether closing the window (outside selection mode) saves the default book.
bool SavesDefaultOnClose(int32_t startMode);
// The book node of a stored "DefaultAddressBookSelection" text.
int32_t DefaultBookNode(const char* text);
// The book code to save: which fixed item is selected (a code 1001..1007, or 0
// for another item) and the kind of the current node.
int32_t BookCodeToSave(int32_t selectedItemCode, int32_t currentNodeKind);

// --- sorting ---
// The columns a click names, in the contact layout.
enum : int { kFieldName = 0, kFieldFax = 1, kFieldEmail = 2, kFieldFurigana = 3 };

// Check marks of the Sort By menu.
struct SortChecks {
  bool name = false, furigana = false, fax = false, email = false;
  bool ascending = false, descending = false;
  bool furiganaExists = false;
  bool& Field(int field);
};
// A header click: updates the sort state and the checks; true when the list is
// to be sorted.
bool ApplyColumnClick(int column, SortChecks& checks);

}  // namespace lst::core
