// The node table, the enabling rules, the context menus and the status texts.
#include "core/window/command_rules.h"

#include <gtest/gtest.h>

using namespace lst::core;

namespace {

// Seven serves as a group key, and the three refs put that same key under the private, device and
// import groups folders, so the tables can check that a group's rules come from its parent folder
// and not from the key.
constexpr int32_t kGroupKey = 7;
const TreeNodeRef kPrivateGroup{kGroupKey, kNodePrivateGroups};
const TreeNodeRef kDeviceGroup{kGroupKey, kNodeDeviceGroups};
const TreeNodeRef kImportGroup{kGroupKey, kNodeImportGroups};

// Builds a top-level node: any code other than kNodeRoot gets kNodeRoot as parent, and the root
// itself gets parent 0.
TreeNodeRef Node(int32_t code) {
  return {code, code == kNodeRoot ? 0 : kNodeRoot};
}

// Packs six 0/1 flags into EditArgs in table order; in the rows here the first flag is New Contact
// and the last is Paste.
EditArgs Args(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
  return EditArgs{a, b, c, d, e, f};
}

}  // namespace

// Each row fixes the open action, the kind code and the edit flags for three clipboard states.
// Paste, the last flag, follows the clipboard: the private book pastes contacts or a group, its
// contacts folder only contacts, its groups folder only a group, and a private group only
// contacts; device and import groups never paste. A groups folder and the groups under it share a
// kind, e.g. 1008 for both kNodePrivateGroups and kPrivateGroup.
TEST(NodeRuleTest, ActionKindAndCommandsPerNode) {
  struct Case {
    TreeNodeRef node;
    OpenAction action;
    int32_t kind;
    EditArgs empty, contacts, group;  // with the clipboard empty, holding contacts, a group
  };
  // Every flag 0; rows for nodes whose commands all stay disabled use it for all three clipboard
  // states.
  EditArgs off = Args(0, 0, 0, 0, 0, 0);
  const Case cases[] = {
      {Node(kNodeRoot), OpenAction::Root, 1001, off, off, off},
      {Node(kNodePrivate), OpenAction::PrivateBook, 1002, Args(1, 1, 0, 0, 0, 0),
       Args(1, 1, 0, 0, 0, 1), Args(1, 1, 0, 0, 0, 1)},
      {Node(kNodeDevice), OpenAction::DeviceBook, 1003, off, off, off},
      {{kNodeDeviceGroups, kNodeDevice}, OpenAction::DeviceBook, 1009, off, off, off},
      {{kNodeOneTouch, kNodeDevice}, OpenAction::DeviceBook, 1018, off, off, off},
      {Node(kNodeMapi), OpenAction::MapiBook, 1004, off, off, off},
      {{kNodeMapiContacts, kNodeMapi}, OpenAction::MapiBook, 1014, off, off, off},
      {Node(kNodeOutlook), OpenAction::OutlookBook, 1005, off, off, off},
      {{kNodeOutlookContacts, kNodeOutlook}, OpenAction::OutlookBook, 1015, off, off, off},
      {Node(kNodeFind), OpenAction::FindBook, 1006, off, off, off},
      {{kNodeFindContacts, kNodeFind}, OpenAction::FindBook, 1016, off, off, off},
      {Node(kNodeImport), OpenAction::ImportBook, 1007, off, off, off},
      {{kNodePrivateGroups, kNodePrivate}, OpenAction::PrivateGroups, 1008,
       Args(0, 1, 0, 0, 0, 0), Args(0, 1, 0, 0, 0, 0), Args(0, 1, 0, 0, 0, 1)},
      {{kNodeImportGroups, kNodeImport}, OpenAction::ImportGroups, 1012, off, off, off},
      {{kNodePrivateContacts, kNodePrivate}, OpenAction::PrivateContacts, 1013,
       Args(1, 0, 0, 0, 0, 0), Args(1, 0, 0, 0, 0, 1), Args(1, 0, 0, 0, 0, 0)},
      {{kNodeImportContacts, kNodeImport}, OpenAction::ImportContacts, 1017, off, off, off},
      {kPrivateGroup, OpenAction::PrivateGroupMembers, 1008, Args(1, 0, 1, 1, 1, 0),
       Args(1, 0, 1, 1, 1, 1), Args(1, 0, 1, 1, 1, 0)},
      {kDeviceGroup, OpenAction::DeviceGroupMembers, 1009, Args(0, 0, 1, 0, 1, 0),
       Args(0, 0, 1, 0, 1, 0), Args(0, 0, 1, 0, 1, 0)},
      {kImportGroup, OpenAction::ImportGroupMembers, 1012, Args(0, 0, 1, 0, 1, 0),
       Args(0, 0, 1, 0, 1, 0), Args(0, 0, 1, 0, 1, 0)},
      // A group key that equals a node code is still a group under its folder.
      {{kNodePrivate, kNodePrivateGroups}, OpenAction::PrivateGroupMembers, 1008,
       Args(1, 0, 1, 1, 1, 0), Args(1, 0, 1, 1, 1, 1), Args(1, 0, 1, 1, 1, 0)},
  };
  for (const Case& c : cases) {
    // Prints the node and its parent so a failing row can be found in the table.
    SCOPED_TRACE(testing::Message() << c.node.code << " under " << c.node.parentCode);
    NodeRule rule = NodeRuleOf(c.node);
    EXPECT_EQ(rule.action, c.action);
    EXPECT_EQ(rule.kind, c.kind);
    // An empty ClipboardState is the empty case; {true, false} holds contacts and {false, true} a
    // group, the order the Case comment gives.
    EXPECT_EQ(EditArgsOf(rule, {}), c.empty);
    EXPECT_EQ(EditArgsOf(rule, {true, false}), c.contacts);
    EXPECT_EQ(EditArgsOf(rule, {false, true}), c.group);
  }
  // The MAPI book has no groups folder: 1010 is no node; anything else changes nothing.
  for (TreeNodeRef other : {Node(kNodeMapiGroups), TreeNodeRef{42, kNodePrivate}, TreeNodeRef{}}) {
    // Even with both contacts and a group on the clipboard, an unknown node, including a default
    // TreeNodeRef, yields kind 0 and a default-constructed EditArgs.
    NodeRule rule = NodeRuleOf(other);
    EXPECT_EQ(rule.action, OpenAction::Nothing);
    EXPECT_EQ(rule.kind, 0);
    EXPECT_EQ(EditArgsOf(rule, {true, true}), EditArgs{});
  }
}

// RefreshCommandStates takes the node's class, the number of selected rows, list focus and the
// clipboard. With nothing selected and the list focused, the node's own New and Paste flags apply;
// without focus most nodes leave every command as it is, while Find turns all of them off. One
// selection sets the second member to 1 except in groups folders; with several selections that
// member is 0, the third flag is cleared, and a groups folder disables everything.
TEST(CommandStatesTest, EnablingTable) {
  struct Case {
    TreeNodeRef node;
    int n;
    bool focus;
    ClipboardState clip;
    CommandStates want;
  };
  constexpr int32_t L = kEditLeave;
  // A default-constructed CommandStates is the leave result; the check after the loop shows its
  // paste flag holds kEditLeave rather than the 0 that off holds.
  CommandStates leave{};
  CommandStates off{Args(0, 0, 0, 0, 0, 0), 0};
  const Case cases[] = {
      {Node(kNodeRoot), 1, true, {}, leave},
      // The private book, list focused, nothing selected: New Contact alone; Paste by clipboard.
      {Node(kNodePrivate), 0, true, {true, false}, {Args(1, 0, 0, 0, 0, 1), 0}},
      {Node(kNodePrivate), 0, true, {false, true}, {Args(1, 0, 0, 0, 0, 0), 0}},
      {Node(kNodePrivate), 0, false, {true, true}, leave},
      {{kNodePrivateContacts, kNodePrivate}, 1, false, {}, {Args(0, 0, 1, 1, 1, 0), 1}},
      {kPrivateGroup, 3, false, {}, {Args(0, 0, 0, 1, 1, 0), 0}},
      // Find allows Delete, the other books never.
      {Node(kNodeFind), 0, false, {}, off},
      {Node(kNodeFind), 1, false, {}, {Args(0, 0, 1, 1, 1, 0), 1}},
      {Node(kNodeFind), 2, false, {}, {Args(0, 0, 0, 1, 1, 0), 0}},
      {Node(kNodeDevice), 0, true, {}, off},
      {Node(kNodeDevice), 0, false, {}, leave},
      {Node(kNodeImport), 1, false, {}, {Args(0, 0, 1, 0, 1, 0), 1}},
      {kDeviceGroup, 5, false, {}, {Args(0, 0, 0, 0, 1, 0), 0}},
      // Groups folders: two groups disable everything, one allows adding to it.
      {{kNodePrivateGroups, kNodePrivate}, 0, true, {false, true}, {Args(0, 1, 0, 0, 0, 1), 0}},
      {{kNodePrivateGroups, kNodePrivate}, 0, false, {}, leave},
      {{kNodePrivateGroups, kNodePrivate}, 1, false, {true, false}, {Args(1, 0, 1, 1, 1, 1), 0}},
      {{kNodePrivateGroups, kNodePrivate}, 2, false, {true, true}, off},
      {{kNodeDeviceGroups, kNodeDevice}, 0, true, {}, off},
      {{kNodeImportGroups, kNodeImport}, 1, false, {}, {Args(0, 0, 1, 0, 1, 0), 0}},
      {{kNodeImportGroups, kNodeImport}, 2, false, {}, off},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.node.code << " n=" << c.n << " focus=" << c.focus);
    // The node goes through ClassOf first, so each row checks the class a node maps to as well as
    // the table.
    EXPECT_EQ(RefreshCommandStates(ClassOf(c.node), c.n, c.focus, c.clip), c.want);
  }
  EXPECT_EQ(leave.edit.paste, L);
  // Select All is reported for one row with the flag false and refused for zero rows and for three
  // rows with the flag true.
  EXPECT_TRUE(RefreshEnablesSelectAll(1, false));
  EXPECT_FALSE(RefreshEnablesSelectAll(0, false));
  EXPECT_FALSE(RefreshEnablesSelectAll(3, true));
}

// pick has a printer, fax but no mail, vCard, and contacts on the clipboard; later cases copy it
// and turn one of these off to see which item depends on it.
TEST(ContextMenuTest, ListMenuTable) {
  MenuContext pick;
  pick.printerSet = true;
  pick.faxCapable = true;
  pick.mailCapable = false;
  pick.vcardAvailable = true;
  pick.clip.contacts = true;

  // Private book, nothing selected, beside the rows: Add with New Contact and Paste.
  ListMenuPlan p = ListContextMenuPlan(Node(kNodePrivate), 0, false, pick);
  EXPECT_TRUE(p.show);
  MenuItems want;
  want.add = want.newContact = want.paste = true;
  EXPECT_EQ(p.items, want);
  EXPECT_TRUE(p.setEdit);
  // These flags equal the enabling table's row for the private book, focused, with contacts on the
  // clipboard.
  EXPECT_EQ(p.edit, Args(1, 0, 0, 0, 0, 1));

  // One row: the Select submenu follows printer and device; only Fax inside it.
  p = ListContextMenuPlan(Node(kNodePrivate), 1, true, pick);
  want = {};
  want.copy = want.properties = want.del = want.vcardExport = true;
  want.select = want.selectFax = true;
  EXPECT_EQ(p.items, want);
  // Same flags as one selected contact row in the enabling table: Paste is off though contacts are
  // on the clipboard.
  EXPECT_EQ(p.edit, Args(0, 0, 1, 1, 1, 0));

  // Without a printer name the Select submenu stays disabled.
  MenuContext plain = pick;
  plain.printerSet = false;
  EXPECT_FALSE(ListContextMenuPlan(Node(kNodePrivate), 1, true, plain).items.select);

  // Several rows: Copy and Delete, no SetEditCommands.
  p = ListContextMenuPlan(kPrivateGroup, 2, true, plain);
  EXPECT_TRUE(p.items.copy && p.items.del && !p.items.properties);
  EXPECT_FALSE(p.setEdit);

  // Another book, nothing selected, beside the rows: no menu, all commands off.
  p = ListContextMenuPlan(Node(kNodeMapi), 0, false, pick);
  EXPECT_FALSE(p.show);
  EXPECT_TRUE(p.setEdit);
  EXPECT_EQ(p.edit, Args(0, 0, 0, 0, 0, 0));
  // The same click on another groups folder: a menu with every item disabled.
  p = ListContextMenuPlan({kNodeDeviceGroups, kNodeDevice}, 0, false, pick);
  EXPECT_TRUE(p.show);
  EXPECT_EQ(p.items, MenuItems{});
  // removeVCard is set because pick has vCard; the last check clears vcardAvailable on a groups
  // folder and removeVCard goes false.
  EXPECT_TRUE(p.removeVCard);
  // Any node, nothing selected, on a row: nothing at all.
  p = ListContextMenuPlan(Node(kNodePrivate), 0, true, pick);
  EXPECT_FALSE(p.show);
  EXPECT_FALSE(p.setEdit);
  // The root: nothing.
  EXPECT_FALSE(ListContextMenuPlan(Node(kNodeRoot), 1, true, pick).show);

  // Export to vCard: never for the import book's rows, absent for groups folders,
  // off without vCard.
  EXPECT_TRUE(ListContextMenuPlan(Node(kNodeFind), 1, true, pick).items.vcardExport);
  // Delete on a single row is offered in Find and not in the device book, as in the enabling
  // table.
  EXPECT_TRUE(ListContextMenuPlan(Node(kNodeFind), 1, true, pick).items.del);
  EXPECT_FALSE(ListContextMenuPlan(Node(kNodeDevice), 1, true, pick).items.del);
  for (TreeNodeRef import : {Node(kNodeImport), TreeNodeRef{kNodeImportContacts, kNodeImport},
                             kImportGroup}) {
    ListMenuPlan q = ListContextMenuPlan(import, 1, true, pick);
    EXPECT_TRUE(q.items.copy && q.items.properties);
    EXPECT_FALSE(q.items.vcardExport);
  }
  // A groups folder with one row offers adding a contact and Paste but not New Group; its flags
  // equal the enabling table's row for one selection there with contacts on the clipboard.
  p = ListContextMenuPlan({kNodePrivateGroups, kNodePrivate}, 1, true, pick);
  EXPECT_TRUE(p.removeVCard);
  EXPECT_TRUE(p.items.add && p.items.newContact && !p.items.newGroup && p.items.paste);
  EXPECT_EQ(p.edit, Args(1, 0, 1, 1, 1, 1));
  MenuContext noVCard = pick;
  noVCard.vcardAvailable = false;
  EXPECT_FALSE(ListContextMenuPlan(Node(kNodePrivate), 1, true, noVCard).items.vcardExport);
  EXPECT_FALSE(ListContextMenuPlan({kNodePrivateGroups, kNodePrivate}, 0, false, noVCard).removeVCard);
}

// Tree menus depend on the node alone; c has a printer, mail and a group on the clipboard, so
// Paste appears only where a group can be pasted and Select carries the e-mail entry.
TEST(ContextMenuTest, TreeMenuByNode) {
  MenuContext c;
  c.printerSet = true;
  c.mailCapable = true;
  c.clip.group = true;
  MenuItems m = TreeContextMenuItems(Node(kNodePrivate), c);
  EXPECT_TRUE(m.add && m.newContact && m.newGroup && m.paste);
  EXPECT_FALSE(m.copy || m.select);
  m = TreeContextMenuItems({kNodePrivateContacts, kNodePrivate}, c);
  EXPECT_TRUE(m.add && m.newContact && !m.newGroup);
  EXPECT_FALSE(m.paste);  // a group is no contact
  m = TreeContextMenuItems({kNodePrivateGroups, kNodePrivate}, c);
  EXPECT_TRUE(m.add && m.newGroup && m.paste && !m.newContact);
  m = TreeContextMenuItems(kPrivateGroup, c);
  EXPECT_TRUE(m.add && m.newContact && m.copy && m.properties && m.del && !m.paste);
  EXPECT_TRUE(m.select && m.selectEmail && !m.selectFax);
  m = TreeContextMenuItems(kDeviceGroup, c);
  EXPECT_TRUE(m.copy && m.properties && m.select);
  EXPECT_FALSE(m.add || m.del || m.paste);
  // Root, the device book, its one-touch folder and its groups folder get an empty MenuItems,
  // while a single device group does get a menu.
  for (TreeNodeRef none : {Node(kNodeRoot), Node(kNodeDevice), TreeNodeRef{kNodeOneTouch, kNodeDevice},
                           TreeNodeRef{kNodeDeviceGroups, kNodeDevice}})
    EXPECT_EQ(TreeContextMenuItems(none, c), MenuItems{});
}

// Each row maps a command id, with the vCard and Vista flags, to a string id, 0 meaning no status
// text. The flags matter only for some ids: 32838 loses its text without vCard, and 32846 gives
// 500 with Vista and 482 without. Id 0 and unknown ids give 0.
TEST(StatusTextTest, MenuAndToolTexts) {
  struct Case {
    int id;
    bool vcard, vista;
    unsigned text;
  };
  const Case cases[] = {
      {32771, true, true, 262},  {32775, true, true, 266},  {59392, true, true, 274},
      {32788, true, true, 279},  {57667, true, true, 287},  {32808, true, true, 241},
      {32830, true, true, 311},  {32836, true, true, 381},  {32838, true, true, 382},
      {32838, false, true, 0},   {32846, true, true, 500},  {32846, true, false, 482},
      {32852, true, true, 485},  {32853, true, true, 0},    {0, true, true, 0},
      {12345, true, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MenuStatusString(c.id, c.vcard, c.vista), c.text) << c.id;
  // 32853 counts as an upload command though it has no status text above; the tested range ends at
  // 32980, with 32981 outside.
  EXPECT_TRUE(IsUploadCommand(32853));
  EXPECT_TRUE(IsUploadCommand(32980));
  EXPECT_FALSE(IsUploadCommand(32981));
  // ToolStrings fills both ids and returns true for a tool command: 32775 uses 240 for tip and
  // status, not its menu status 266, 32774 has separate ids, and 32781 returns false.
  unsigned tip = 0, status = 0;
  ASSERT_TRUE(ToolStrings(32775, &tip, &status));
  EXPECT_EQ(tip, 240u);
  EXPECT_EQ(status, 240u);
  ASSERT_TRUE(ToolStrings(32774, &tip, &status));
  EXPECT_EQ(tip, 128u);
  EXPECT_EQ(status, 265u);
  EXPECT_FALSE(ToolStrings(32781, &tip, &status));
}
