/*
 * Turns a tree node's code and its parent's code into command rules: what opening the node shows,
 * which edit commands, context-menu items and vCard export are on, and which language strings
 * label menu and tool-bar ids. GroupFolderOf is checked first throughout, so a node under a groups
 * folder counts as a group node whatever its own code, and only then are fixed node codes matched.
 * NodeRuleOf and EditArgsOf give the opening rule and its SetEditCommands arguments, while ClassOf
 * feeds RefreshCommandStates and ListContextMenuPlan, which reduce the selection count to none,
 * one or many. Nothing here touches windows; callers pass the clipboard and menu context in.
 */
#include "core/window/command_rules.h"

namespace lst::core {

bool IsGroupsFolder(int32_t code) {
  return code == kNodePrivateGroups || code == kNodeDeviceGroups || code == kNodeImportGroups;
}

// A groups folder's own parent is not a groups folder, so the folder itself gets 0; only its
// children (the group nodes) get the folder's code.
int32_t GroupFolderOf(const TreeNodeRef& node) {
  return IsGroupsFolder(node.parentCode) ? node.parentCode : 0;
}

namespace {

// Packs one node-table row; properties, delete and copy are explicit here because fixed nodes
// always pass 0 for them while group rows pass their own values.
constexpr NodeRule Row(OpenAction action, int32_t kind, int8_t newContact, int8_t newGroup,
                       int8_t properties, int8_t del, int8_t copy, PasteBy paste) {
  return NodeRule{action, kind, newContact, newGroup, properties, del, copy, paste};
}

// A fixed node's row: properties, delete and copy are always off for these, so only new contact,
// new group and paste vary.
struct CodeRow {
  int32_t code;
  OpenAction action;
  int8_t newContact, newGroup;
  PasteBy paste;
};

// The fixed nodes, by code; the commands not listed are off.
constexpr CodeRow kFixedNodes[] = {
    {kNodeRoot, OpenAction::Root, 0, 0, PasteBy::Off},
    {kNodePrivate, OpenAction::PrivateBook, 1, 1, PasteBy::Either},
    {kNodeDevice, OpenAction::DeviceBook, 0, 0, PasteBy::Off},
    {kNodeDeviceGroups, OpenAction::DeviceBook, 0, 0, PasteBy::Off},
    {kNodeOneTouch, OpenAction::DeviceBook, 0, 0, PasteBy::Off},
    {kNodeMapi, OpenAction::MapiBook, 0, 0, PasteBy::Off},
    {kNodeMapiContacts, OpenAction::MapiBook, 0, 0, PasteBy::Off},
    {kNodeOutlook, OpenAction::OutlookBook, 0, 0, PasteBy::Off},
    {kNodeOutlookContacts, OpenAction::OutlookBook, 0, 0, PasteBy::Off},
    {kNodeFind, OpenAction::FindBook, 0, 0, PasteBy::Off},
    {kNodeFindContacts, OpenAction::FindBook, 0, 0, PasteBy::Off},
    {kNodeImport, OpenAction::ImportBook, 0, 0, PasteBy::Off},
    {kNodePrivateGroups, OpenAction::PrivateGroups, 0, 1, PasteBy::Group},
    {kNodeImportGroups, OpenAction::ImportGroups, 0, 0, PasteBy::Off},
    {kNodePrivateContacts, OpenAction::PrivateContacts, 1, 0, PasteBy::Contacts},
    {kNodeImportContacts, OpenAction::ImportContacts, 0, 0, PasteBy::Off},
};

}  // namespace

// Group rows win over the fixed table, so a group whose key equals a fixed code still gets its
// folder's members row. Example: code kNodePrivate under parent kNodePrivateGroups yields
// PrivateGroupMembers with paste by contacts, not PrivateBook.
NodeRule NodeRuleOf(const TreeNodeRef& node) {
  switch (GroupFolderOf(node)) {
    case kNodePrivateGroups:
      return Row(OpenAction::PrivateGroupMembers, kNodePrivateGroups, 1, 0, 1, 1, 1,
                 PasteBy::Contacts);
    case kNodeDeviceGroups:
      return Row(OpenAction::DeviceGroupMembers, kNodeDeviceGroups, 0, 0, 1, 0, 1, PasteBy::Off);
    case kNodeImportGroups:
      return Row(OpenAction::ImportGroupMembers, kNodeImportGroups, 0, 0, 1, 0, 1, PasteBy::Off);
  }
  for (const CodeRow& r : kFixedNodes)
    if (r.code == node.code) return Row(r.action, r.code, r.newContact, r.newGroup, 0, 0, 0, r.paste);
  // An unknown code gives action Nothing, kind 0 and every command left as it is.
  return NodeRule{};
}

namespace {
// Off and the clipboard cases give 0 or 1; Leave falls out of the switch to kEditLeave so
// SetEditCommands skips paste. Example: Either with only a group on the clipboard gives 1.
int32_t PasteValue(PasteBy paste, ClipboardState clip) {
  switch (paste) {
    case PasteBy::Off:
      return 0;
    case PasteBy::Group:
      return clip.group ? 1 : 0;
    case PasteBy::Contacts:
      return clip.contacts ? 1 : 0;
    case PasteBy::Either:
      return clip.group || clip.contacts ? 1 : 0;
    case PasteBy::Leave:
      break;
  }
  return kEditLeave;
}
}  // namespace

// The int8_t fields widen to int32_t, so a -1 in a row stays kEditLeave.
EditArgs EditArgsOf(const NodeRule& rule, ClipboardState clip) {
  return EditArgs{rule.newContact, rule.newGroup, rule.properties,
                  rule.del,        rule.copy,     PasteValue(rule.paste, clip)};
}

// --- classes and enabling ---

NodeClass ClassOf(const TreeNodeRef& node) {
  // Group nodes under the private groups folder act like private contacts; group nodes of the
  // device and import folders fall into Other.
  switch (GroupFolderOf(node)) {
    case kNodePrivateGroups:
      return NodeClass::Private;
    case kNodeDeviceGroups:
    case kNodeImportGroups:
      return NodeClass::Other;
  }
  switch (node.code) {
    // Code 0 is what an empty or missing selection yields, and it is treated like the root.
    case 0:
    case kNodeRoot:
      return NodeClass::Root;
    case kNodePrivate:
    case kNodePrivateContacts:
      return NodeClass::Private;
    case kNodePrivateGroups:
      return NodeClass::PrivateGroupsFolder;
    case kNodeDeviceGroups:
    case kNodeImportGroups:
      return NodeClass::OtherGroupsFolder;
    case kNodeFind:
    case kNodeFindContacts:
      return NodeClass::Find;
    default:
      return NodeClass::Other;
  }
}

bool IsImportNode(const TreeNodeRef& node) {
  return node.code == kNodeImport || node.code == kNodeImportContacts ||
         GroupFolderOf(node) == kNodeImportGroups;
}

namespace {

// One row of the enabling table: the six edit commands and Export to vCard.
// 'C' and 'G' in Paste follow the clipboard; -1 everywhere: unchanged.
struct StateRow {
  // Each value is 1 on, 0 off or -1 unchanged.
  int8_t newContact, newGroup, properties, del, copy;
  char paste;  // '0', '1', 'C', 'G'
  int8_t vcard;
};
// Paste '-' matches none of the letters RefreshCommandStates tests, so it becomes kEditLeave.
constexpr StateRow kUnchanged{-1, -1, -1, -1, -1, '-', -1};
constexpr StateRow kAllOff{0, 0, 0, 0, 0, '0', 0};

// Counts of two or more share one row; list focus matters only when no row is selected, and
// without focus most classes leave every command unchanged.
StateRow StateRowOf(NodeClass cls, int n, bool focus) {
  int many = n >= 2 ? 2 : n;
  switch (cls) {
    case NodeClass::Root:
      return kUnchanged;
    case NodeClass::Private:
      if (many == 0) return focus ? StateRow{1, 0, 0, 0, 0, 'C', 0} : kUnchanged;
      return many == 1 ? StateRow{0, 0, 1, 1, 1, '0', 1} : StateRow{0, 0, 0, 1, 1, '0', 0};
    case NodeClass::Find:
      if (many == 0) return kAllOff;
      return many == 1 ? StateRow{0, 0, 1, 1, 1, '0', 1} : StateRow{0, 0, 0, 1, 1, '0', 0};
    case NodeClass::Other:
      if (many == 0) return focus ? kAllOff : kUnchanged;
      return many == 1 ? StateRow{0, 0, 1, 0, 1, '0', 1} : StateRow{0, 0, 0, 0, 1, '0', 0};
    case NodeClass::PrivateGroupsFolder:
      if (many == 0) return focus ? StateRow{0, 1, 0, 0, 0, 'G', 0} : kUnchanged;
      // One selected group in the private groups folder enables new contact and paste by contacts;
      // two or more groups turn everything off.
      return many == 1 ? StateRow{1, 0, 1, 1, 1, 'C', 0} : kAllOff;
    case NodeClass::OtherGroupsFolder:
      if (many == 0) return focus ? kAllOff : kUnchanged;
      return many == 1 ? StateRow{0, 0, 1, 0, 1, '0', 0} : kAllOff;
  }
  return kUnchanged;
}

}  // namespace

// Example: class Private, 0 rows, list focused, contacts on the clipboard: the row
// {1,0,0,0,0,'C',0} gives new contact 1, the others 0, paste 1 and vCard export 0.
CommandStates RefreshCommandStates(NodeClass cls, int selectedRows, bool listFocus,
                                   ClipboardState clip) {
  StateRow r = StateRowOf(cls, selectedRows, listFocus);
  CommandStates s;
  s.edit = EditArgs{r.newContact, r.newGroup, r.properties, r.del, r.copy, kEditLeave};
  s.edit.paste = r.paste == 'C'   ? (clip.contacts ? 1 : 0)
                 : r.paste == 'G' ? (clip.group ? 1 : 0)
                 : r.paste == '1' ? 1
                 : r.paste == '0' ? 0
                                  : kEditLeave;
  s.vcardExport = r.vcard;
  return s;
}

// Only ever enables; a false result leaves Select All as it was.
bool RefreshEnablesSelectAll(int listRows, bool groupsFolderSelected) {
  return listRows >= 1 && !groupsFolderSelected;
}

// --- context menus ---

namespace {

// Select needs a printer name and at least one of fax or mail; the fax and mail items follow their
// capability alone.
void ApplySelectRule(MenuItems& items, const MenuContext& c) {
  items.select = c.printerSet && (c.faxCapable || c.mailCapable);
  items.selectFax = c.faxCapable;
  items.selectEmail = c.mailCapable;
}

}  // namespace

// An empty plan (show false, no edit) comes back for the root and for a click that found a row
// while none is selected.
ListMenuPlan ListContextMenuPlan(const TreeNodeRef& node, int selectedRows, bool rowHit,
                                 const MenuContext& c) {
  ListMenuPlan plan;
  NodeClass cls = ClassOf(node);
  if (cls == NodeClass::Root) return plan;
  int many = selectedRows >= 2 ? 2 : selectedRows;
  if (many == 0 && rowHit) return plan;
  bool groupsFolder = cls == NodeClass::PrivateGroupsFolder || cls == NodeClass::OtherGroupsFolder;
  // In a groups folder the rows are groups, so Export to vCard is removed from the menu outright,
  // not just disabled.
  plan.removeVCard = groupsFolder && c.vcardAvailable;
  plan.show = true;
  MenuItems& m = plan.items;
  // Any branch that calls this also asks the window to set the edit commands; branches that do not
  // leave the commands untouched.
  auto edit = [&plan](int32_t a, int32_t b, int32_t p, int32_t d, int32_t cp, int32_t paste) {
    plan.setEdit = true;
    plan.edit = EditArgs{a, b, p, d, cp, paste};
  };
  const ClipboardState& clip = c.clip;
  switch (cls) {
    case NodeClass::Private:
      if (many == 0) {
        m.add = m.newContact = true;
        m.paste = clip.contacts;
        edit(1, 0, 0, 0, 0, clip.contacts ? 1 : 0);
      } else if (many == 1) {
        m.copy = m.properties = m.del = m.vcardExport = true;
        edit(0, 0, 1, 1, 1, 0);
      } else {
        m.copy = m.del = true;
      }
      break;
    case NodeClass::PrivateGroupsFolder:
      if (many == 0) {
        m.add = m.newGroup = true;
        m.paste = clip.group;
        edit(0, 1, 0, 0, 0, clip.group ? 1 : 0);
      } else if (many == 1) {
        m.add = m.newContact = true;
        m.copy = m.properties = m.del = true;
        m.paste = clip.contacts;
        edit(1, 0, 1, 1, 1, clip.contacts ? 1 : 0);
      }
      break;
    case NodeClass::Find:
    case NodeClass::Other:
      // With no selection in Find or Other the menu is not shown, yet all six edit commands are
      // still turned off.
      if (many == 0) {
        plan.show = false;
        edit(0, 0, 0, 0, 0, 0);
      } else if (many == 1) {
        m.copy = m.properties = m.vcardExport = true;
        // Only the search results allow delete among these classes. Example: one Find row gives
        // copy, properties, delete and vCard export, with edit (0,0,1,1,1,0).
        m.del = cls == NodeClass::Find;
        edit(0, 0, 1, m.del ? 1 : 0, 1, 0);
      } else {
        m.copy = true;
        m.del = cls == NodeClass::Find;
      }
      break;
    case NodeClass::OtherGroupsFolder:
      if (many == 0) {
        edit(0, 0, 0, 0, 0, 0);
      } else if (many == 1) {
        m.copy = m.properties = true;
        edit(0, 0, 1, 0, 1, 0);
      }
      break;
    case NodeClass::Root:
      break;
  }
  // The select items depend on rows being selected, so a menu with no selection never offers them.
  if (many >= 1) ApplySelectRule(m, c);
  // Runs last so it overrides every branch: no vCard support, a groups folder or an import node
  // all switch export off.
  if (!c.vcardAvailable || plan.removeVCard || IsImportNode(node)) m.vcardExport = false;
  return plan;
}

MenuItems TreeContextMenuItems(const TreeNodeRef& node, const MenuContext& c) {
  MenuItems m;
  const ClipboardState& clip = c.clip;
  // Group nodes return early with the select rule applied; fixed nodes below never get the select
  // items.
  switch (GroupFolderOf(node)) {
    case kNodePrivateGroups:
      m.add = m.newContact = true;
      m.copy = m.properties = m.del = true;
      m.paste = clip.contacts;
      ApplySelectRule(m, c);
      return m;
    case kNodeDeviceGroups:
    case kNodeImportGroups:
      m.copy = m.properties = true;
      ApplySelectRule(m, c);
      return m;
  }
  // Codes not listed here leave every item off.
  switch (node.code) {
    case kNodePrivate:
      m.add = m.newContact = m.newGroup = true;
      m.paste = clip.contacts || clip.group;
      break;
    case kNodePrivateContacts:
      m.add = m.newContact = true;
      m.paste = clip.contacts;
      break;
    case kNodePrivateGroups:
      m.add = m.newGroup = true;
      m.paste = clip.group;
      break;
  }
  return m;
}

// --- status texts ---

bool IsUploadCommand(int id) { return id >= 32853 && id <= 32980; }

// The two vCard ids and the version-dependent id are checked before the table, so table entries
// cannot shadow them; any id not matched gives 0.
unsigned MenuStatusString(int id, bool vcardAvailable, bool vistaOrLater) {
  struct Entry {
    int id;
    unsigned text;
  };
  static constexpr Entry kTable[] = {
      {32771, 262}, {32772, 263}, {32773, 264}, {32774, 265}, {32775, 266}, {32835, 267},
      {32837, 268}, {32783, 269}, {32780, 270}, {32778, 271}, {32781, 272}, {32782, 273},
      {59392, 274}, {32784, 275}, {32785, 276}, {32786, 277}, {32787, 278}, {32788, 279},
      {32789, 280}, {32790, 281}, {32791, 282}, {32792, 283}, {32793, 284}, {32794, 285},
      {32795, 286}, {57667, 287}, {32797, 288}, {32807, 50},  {32808, 241}, {32830, 311},
      {32843, 479}, {32844, 480}, {32845, 481}, {32850, 483}, {32851, 484}, {32852, 485},
  };
  // Without vCard support both vCard ids give 0, an empty status text.
  if (id == 32836 || id == 32838) return vcardAvailable ? (id == 32836 ? 381 : 382) : 0;
  if (id == 32846) return vistaOrLater ? 500 : 482;
  for (const Entry& e : kTable)
    if (e.id == id) return e.text;
  return 0;
}

// On false, tip and status are not written, so the caller's values stay as they were.
bool ToolStrings(int id, unsigned* tip, unsigned* status) {
  struct Entry {
    int id;
    unsigned tip, status;
  };
  static constexpr Entry kTable[] = {
      {32771, 53, 262},  {32772, 170, 263}, {32773, 54, 264}, {32774, 128, 265},
      {32775, 240, 240}, {32778, 177, 271}, {32780, 176, 270}, {32782, 55, 273},
      {32807, 50, 50},   {32808, 241, 241},
  };
  for (const Entry& e : kTable)
    if (e.id == id) {
      *tip = e.tip;
      *status = e.status;
      return true;
    }
  return false;
}

}  // namespace lst::core
