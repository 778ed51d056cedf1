// Copy and paste inside the main window: the contact clipboard and the paste
// of contacts or one group into the private book.  Toolkit-free: the window
// says what its tree and list show and applies the outcome.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/destinations/store_session.h"
#include "core/window/list_sort.h"

namespace lst::destinations {

// The tree's current node, as copy, paste and delete look at it.
enum class NodeKind {
  Other,
  PrivateBook,          // 1002
  PrivateContacts,      // 1013
  PrivateGroupsFolder,  // 1008
  PrivateGroup,
  DeviceBook,      // 1003
  DeviceOneTouch,  // 1018
  DeviceGroup,
  MapiBook,      // 1004
  MapiContacts,  // 1014
  MapiGroup,
  OutlookBook,      // 1005
  OutlookContacts,  // 1015
  OutlookGroup,
  FindBook,      // 1006
  FindContacts,  // 1016
  ImportBook,      // 1007
  ImportContacts,  // 1017
  ImportGroup,
  GroupsFolder,  // another book's groups folder
};
bool IsGroupNode(NodeKind kind);
// The private book node, its contacts node or one of its groups: where contacts paste.
bool IsPrivateTarget(NodeKind kind);

// Book codes of the clipboard's source book.
enum : int32_t {
  kBookPrivate = 1002,
  kBookDevice = 1003,
  kBookMapi = 1004,
  kBookOutlook = 1005,
  kBookFind = 1006,
  kBookImport = 1007,
};
// Contact and group file language strings of a source book (group 0: none).
unsigned ContactFileOf(int32_t book);
unsigned GroupFileOf(int32_t book);

struct ContactClipboard {
  std::vector<int32_t> keys;
  uint8_t group = 0;
  uint8_t contacts = 0;
  int32_t sourceBook = 0;
  std::string groupName;
  int32_t groupKey = 0;
  size_t pastePosition = 0;
  // What a confirmed Delete does: no keys, no group, no contacts.
  void Clear();
};

// What the window shows when Copy runs (after the groups-folder view was
// resolved to the group's node).
struct CopySource {
  NodeKind node = NodeKind::Other;
  int32_t nodeKey = 0;    // a group node's key
  std::string nodeText;   // a group node's text
  bool treeFocus = false;
  std::vector<int32_t> selectedKeys;  // selected rows, in list order
};
enum class CopyOutcome {
  Nothing,
  Group,              // grey Paste and tool-bar button 3
  Contacts,           // Paste keeps its state
  ContactsPasteable,  // enable Paste and tool-bar button 3
};
CopyOutcome CopyToClipboard(ContactClipboard& clip, const CopySource& source);

// Where a paste goes.
struct PasteTarget {
  NodeKind node = NodeKind::Other;
  int32_t groupKey = 0;  // a private group node's key
};

struct PasteResult {
  // New rows, in the order they were pasted (the window puts each at the top
  // and sorts afterwards); owned by the caller.
  std::vector<core::ContactListItem*> rows;
  std::string status;  // the last "<label> <count>/<limit>", empty when none
  // A group paste: the new private group's key and name for its tree node.
  int32_t newGroupKey = 0;
  std::string newGroupName;
};

// Pastes the clipboard (contacts or its group) at the target, with the
// messages of the paste; rows pasted before a failure stay.
PasteResult PasteFromClipboard(const std::string& folder, HWND owner, const Messenger& message,
                               const ContactClipboard& clip, const PasteTarget& target);

}  // namespace lst::destinations
