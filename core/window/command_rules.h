// Which node the tree's selection opens and which edit commands, context-menu
// items and status texts follow from the node and the list's selection:
// plain rules, no windows.
#pragma once
#include <cstdint>

#include "core/window/furniture_logic.h"

namespace lst::core {

// A tree node as the rules see it: its item data (a group node's is the group
// key) and its parent's.
struct TreeNodeRef {
  int32_t code = 0;
  int32_t parentCode = 0;
};

// The groups folder a group node lies under (1008, 1009, 1012), else 0.
int32_t GroupFolderOf(const TreeNodeRef& node);
bool IsGroupsFolder(int32_t code);

// What ContactClipboard holds.
struct ClipboardState {
  bool contacts = false;
  bool group = false;
};

// One argument of SetEditCommands: 1 enables, 0 disables, anything else leaves.
constexpr int32_t kEditLeave = -1;
struct EditArgs {
  int32_t newContact = kEditLeave, newGroup = kEditLeave, properties = kEditLeave,
          del = kEditLeave, copy = kEditLeave, paste = kEditLeave;
  bool operator==(const EditArgs&) const = default;
};

// What opening a node shows.
enum class OpenAction {
  Nothing,
  Root,
  PrivateBook,
  DeviceBook,  // the device book, its groups folder and its one-touch node
  MapiBook,
  OutlookBook,
  FindBook,
  ImportBook,
  PrivateGroups,
  ImportGroups,
  PrivateContacts,
  ImportContacts,
  PrivateGroupMembers,
  DeviceGroupMembers,
  ImportGroupMembers,
};

// Paste in the node table: fixed, or by what the clipboard holds.
enum class PasteBy : uint8_t { Off, Group, Contacts, Either, Leave };

struct NodeRule {
  OpenAction action = OpenAction::Nothing;
  int32_t kind = 0;  // m_nCurrentNodeKind; 0 leaves it
  int8_t newContact = kEditLeave, newGroup = kEditLeave, properties = kEditLeave,
         del = kEditLeave, copy = kEditLeave;
  PasteBy paste = PasteBy::Leave;
};

// The first row of the node table that fits.
NodeRule NodeRuleOf(const TreeNodeRef& node);
// The six arguments of SetEditCommands for a row.
EditArgs EditArgsOf(const NodeRule& rule, ClipboardState clip);

// --- enabling by node class, selection and focus ---

enum class NodeClass { Root, Private, PrivateGroupsFolder, OtherGroupsFolder, Find, Other };
NodeClass ClassOf(const TreeNodeRef& node);
// The import book, its contacts node or a group node of its groups folder.
bool IsImportNode(const TreeNodeRef& node);

// The menu-bar and tool-bar states RefreshCommandState sets: 1 on, 0 off,
// -1 unchanged.  vCard export is applied only while vCard is available.
struct CommandStates {
  EditArgs edit;
  int32_t vcardExport = kEditLeave;
  bool operator==(const CommandStates&) const = default;
};
CommandStates RefreshCommandStates(NodeClass cls, int selectedRows, bool listFocus,
                                   ClipboardState clip);
// Select All after a refresh: true enables it, false leaves it.
bool RefreshEnablesSelectAll(int listRows, bool groupsFolderSelected);

// Enabled items of a context menu (every other item is disabled).
struct MenuItems {
  bool add = false, newContact = false, newGroup = false;
  bool copy = false, paste = false, properties = false, del = false;
  bool select = false, selectFax = false, selectEmail = false;
  bool vcardExport = false;
  bool operator==(const MenuItems&) const = default;
};

// What the window knows beside the node for a context menu.
struct MenuContext {
  ClipboardState clip;
  bool vcardAvailable = false;
  bool printerSet = false;  // a caller's printer name
  bool faxCapable = false;
  bool mailCapable = false;
};

struct ListMenuPlan {
  bool show = false;
  bool removeVCard = false;  // Export to vCard is deleted from the menu
  MenuItems items;
  bool setEdit = false;  // SetEditCommands is called with edit
  EditArgs edit;
};
// The contact list's context menu: n selected rows, whether the click or key found a row.
ListMenuPlan ListContextMenuPlan(const TreeNodeRef& node, int selectedRows, bool rowHit,
                                 const MenuContext& context);
// The tree's context menu for the node under the pointer.
MenuItems TreeContextMenuItems(const TreeNodeRef& node, const MenuContext& context);

// --- status texts ---

// The language string for the status bar when a menu item is highlighted; 0 for
// an empty text.  Upload entries (32853..32980) show their own text: see
// IsUploadCommand.
unsigned MenuStatusString(int id, bool vcardAvailable, bool vistaOrLater);
bool IsUploadCommand(int id);

// The tip and status strings of a tool-bar button; false for another id.
bool ToolStrings(int id, unsigned* tip, unsigned* status);

}  // namespace lst::core
