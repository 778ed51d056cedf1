// The address-book tree, the start book and the default book; sorting the
// contact list.
#include <wx/menu.h>
#include <wx/treectrl.h>

#include <cstdio>
#include <unordered_set>

#include "common/controls/colored_list.h"
#include "common/langmodule.h"
#include "common/start_book.h"
#include "core/window/lang_strings.h"
#include "core/window/lst_dialog.h"
#include "core/window/small_dialogs.h"
#include "core/window/viewer_session.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/winver.h"

namespace lst::core {

namespace {

// Converts an ANSI code-page string to a wxString by way of UTF-8. Language-module captions and
// row names pass through here before they are shown.
wxString Wx(const std::string& ansi) {
  return wxString::FromUTF8(lst::cp::AnsiToUtf8(ansi).c_str());
}

// Payload stored with each tree item to carry its node code. The tree control takes ownership of
// every instance passed to AppendItem or AddRoot and deletes it along with the item.
class TreeCode : public wxTreeItemData {
 public:
  explicit TreeCode(int32_t code) : code(code) {}
  int32_t code;
};

// Only tests that the file can be opened for binary reading. The handle is closed at once and
// nothing is read.
bool Readable(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

}  // namespace

// Returns the code stored with a tree item, or 0 for an invalid item or one without data. The
// static_cast assumes that any data present is a TreeCode, as it is for items made by
// InsertTreeNode.
int32_t CLSTDialog::NodeCode(const wxTreeItemId& item) const {
  auto* data = item.IsOk() ? static_cast<TreeCode*>(m_treeCtrl->GetItemData(item)) : nullptr;
  return data != nullptr ? data->code : 0;
}

// An invalid parent makes the node the tree root; otherwise the node is appended as the parent's
// last child, so the order of calls gives the display order. The same image is used for the normal
// and the selected state.
wxTreeItemId CLSTDialog::InsertTreeNode(const wxTreeItemId& parent, int32_t code,
                                        const std::string& text, int image) {
  wxTreeItemId item = parent.IsOk()
                          ? m_treeCtrl->AppendItem(parent, Wx(text), image, image, new TreeCode(code))
                          : m_treeCtrl->AddRoot(Wx(text), image, image, new TreeCode(code));
  return item;
}

// Builds the fixed tree (root, six books, their group and contact folders), adds group nodes read
// from files, decodes the start-book setting and selects the first node. It returns early, with
// nothing selected, when the language module fails to load or the data folder is empty.
void CLSTDialog::BuildAddressBookTree() {
  // 1
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  // Every caption is read through lang, so text() is only usable until lang.Free() further down,
  // which follows the last call.
  auto text = [&](unsigned id) { return lang.Text(OwnerHandle(), id); };
  // 2
  wxTreeItemId none;
  wxTreeItemId root = InsertTreeNode(none, kNodeRoot, text(58), 0);
  wxTreeItemId priv = InsertTreeNode(root, kNodePrivate, text(59), 0);
  wxTreeItemId device = InsertTreeNode(root, kNodeDevice, text(60), 0);
  wxTreeItemId mapi = InsertTreeNode(root, kNodeMapi, text(61), 0);
  wxTreeItemId outlook =
      InsertTreeNode(root, kNodeOutlook, text(lst::IsVistaOrLater() ? 498 : 62), 0);
  wxTreeItemId find = InsertTreeNode(root, kNodeFind, text(63), 0);
  wxTreeItemId import = InsertTreeNode(root, kNodeImport, text(66), 0);
  // The raw item ids are kept so that SelectDefaultAddressBook and SaveDefaultAddressBook can map
  // between nodes and array positions without walking the tree.
  m_rootItem = root.GetID();
  m_privateItem = priv.GetID();
  m_deviceItem = device.GetID();
  m_mapiItem = mapi.GetID();
  m_outlookItem = outlook.GetID();
  m_findItem = find.GetID();
  m_importItem = import.GetID();
  // One caption names the groups folder under the private, device and import books. OnSortCommand
  // compares the selected node's text with this same string.
  std::string groups = text(56);
  wxTreeItemId privateGroups = InsertTreeNode(priv, kNodePrivateGroups, groups, 1);
  wxTreeItemId deviceGroups = InsertTreeNode(device, kNodeDeviceGroups, groups, 1);
  wxTreeItemId importGroups = InsertTreeNode(import, kNodeImportGroups, groups, 1);
  std::string contacts = text(65);
  InsertTreeNode(priv, kNodePrivateContacts, contacts, 2);
  InsertTreeNode(mapi, kNodeMapiContacts, contacts, 2);
  InsertTreeNode(outlook, kNodeOutlookContacts, contacts, 2);
  InsertTreeNode(find, kNodeFindContacts, contacts, 2);
  InsertTreeNode(import, kNodeImportContacts, contacts, 2);
  InsertTreeNode(device, kNodeOneTouch, text(64), 2);
  // 3
  AddGroupNodes(privateGroups, text(149));
  // 4
  m_treeCtrl->Expand(root);
  // 5
  if (m_strDataFolder.empty()) {
    // Without a data folder, the device and import groups and the start-book setting are all
    // skipped, and no node is selected.
    ShowLangMessage(102, 574, MB_ICONERROR);
    return;
  }
  // Each of these books gets its group nodes only when the file named by its language string can
  // be opened under the data folder.
  if (Readable(m_strDataFolder + "/" + text(151))) AddGroupNodes(deviceGroups, text(151));
  if (Readable(m_strDataFolder + "/" + text(158))) AddGroupNodes(importGroups, text(158));
  // 6
  char install[260] = {};
  char value[260] = {};
  // rc stays at 2, with value empty, when the install folder cannot be read. DecodeStartMode then
  // decodes that pair.
  int rc = 2;
  if (CAbout::ReadInstallFolder(install)) {
    std::string ini = std::string(install) + "/" + text(44);
    rc = ReadStartBookSetting(ini.c_str(), value);
  }
  m_nStartMode = lst::DecodeStartMode(rc, value);
  lang.Free();
  // 7
  if (StartsWithDefaultBook(m_nStartMode, Session().selectionMode != 0))
    SelectDefaultAddressBook();
  else
    m_treeCtrl->SelectItem(priv);
}

// Takes the section and key names from the language module and returns ReadIniValue's result. When
// the module cannot be loaded it shows a message, empties text and returns 0.
int CLSTDialog::ReadStartBookSetting(const char* iniPath, char* text) {
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleEntry, kCaptionAddressBook, MB_ICONERROR);
    text[0] = '\0';
    return 0;
  }
  std::string section = lang.Text(OwnerHandle(), 47);
  std::string key = lang.Text(OwnerHandle(), 45);
  return lst::ReadIniValue(iniPath, section.c_str(), key.c_str(), text);
}

// Selects the book named by the per-user registry value. It falls back to the private book when
// the key path cannot be built or the key cannot be opened. A missing value leaves text empty
// before it is passed to DefaultBookNode.
void CLSTDialog::SelectDefaultAddressBook() {
  wxTreeItemId priv(m_privateItem);
  std::string path;
  HKEY key = nullptr;
  if (!KeyPathOf(517, kStickinessSubKey, path) ||
      RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    if (priv.IsOk()) m_treeCtrl->SelectItem(priv);
    return;
  }
  char text[260] = {};
  // The buffer is zero-filled and size is one byte short of it, so a stored string without a
  // terminator still ends in a zero.
  DWORD size = sizeof text - 1, type = 0;
  if (RegQueryValueEx(key, kDefaultBookValue, nullptr, &type, reinterpret_cast<BYTE*>(text),
                      &size) != ERROR_SUCCESS)
    text[0] = '\0';
  RegCloseKey(key);
  // The array is indexed by DefaultBookNode's result minus kNodePrivate. Position 0 must therefore
  // match kNodePrivate, and each later position the following code.
  void* items[] = {m_privateItem, m_deviceItem, m_mapiItem,
                   m_outlookItem, m_findItem,   m_importItem};
  wxTreeItemId item(items[DefaultBookNode(text) - kNodePrivate]);
  if (item.IsOk()) m_treeCtrl->SelectItem(item);
}

void CLSTDialog::SaveDefaultAddressBook() {
  if (m_treeCtrl == nullptr) return;
  // 1
  void* selected = m_treeCtrl->GetSelection().GetID();
  int32_t item = 0;
  void* items[] = {m_rootItem, m_privateItem, m_deviceItem, m_mapiItem,
                   m_outlookItem, m_findItem, m_importItem};
  // The selected id maps to kNodeRoot plus its index. For example, the device item at index 2
  // gives kNodeRoot + 2. With no selection, or a node outside these seven, item stays 0.
  for (int i = 0; i < 7; ++i)
    if (selected != nullptr && selected == items[i]) item = kNodeRoot + i;
  int32_t code = BookCodeToSave(item, m_nCurrentNodeKind);
  // 2
  m_nPickBookCode = code;
  // 3
  std::string path;
  if (!KeyPathOf(517, kStickinessSubKey, path)) return;
  // 4
  if (item == kNodeRoot) return;
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    // A key that cannot be created ends the whole dialog after the message, not just this save.
    ShowLangMessage(342, 574, MB_ICONEXCLAMATION);
    EndDialog(0);
    return;
  }
  // The code is stored as decimal text; for example, 12 becomes "12".
  std::string value = std::to_string(code);
  RegSetValueEx(key, kDefaultBookValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>(value.size()));
  RegCloseKey(key);
}

// --- sorting ---

std::vector<const ContactListItem*> CLSTDialog::SelectedRows(const ContactListItem** focused) const {
  // Collects the rows behind the selected positions, plus the focused row, so they can be found
  // again after sorting moves them. Positions beyond m_rows are skipped, and focused stays null
  // when no row has focus.
  std::vector<const ContactListItem*> rows;
  *focused = nullptr;
  if (m_contactList == nullptr) return rows;
  // Starting at -1, GetNextItem returns the selected positions in increasing order and ends with
  // -1.
  for (long i = m_contactList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
       i = m_contactList->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    if (static_cast<size_t>(i) < m_rows.size()) rows.push_back(m_rows[static_cast<size_t>(i)]);
  long f = m_contactList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
  if (f >= 0 && static_cast<size_t>(f) < m_rows.size()) *focused = m_rows[static_cast<size_t>(f)];
  return rows;
}

void CLSTDialog::SortContactList() {
  const ContactListItem* focused = nullptr;
  std::vector<const ContactListItem*> selected = SelectedRows(&focused);
  SortContactList(selected, focused);
}

// Sorts m_rows by the application-wide sort field and redisplays them. It then gives selection and
// focus back to the same row objects at their new positions.
void CLSTDialog::SortContactList(const std::vector<const ContactListItem*>& selected,
                                 const ContactListItem* focused) {
  SortListItems(m_rows, TheApp().m_nSortField);
  ShowRows();
  if (m_contactList == nullptr || (selected.empty() && focused == nullptr)) return;
  // The list keeps states by position: they go back to their rows, with no
  // item-changed handling (the selection itself has not changed).
  std::unordered_set<const ContactListItem*> wanted(selected.begin(), selected.end());
  // The flag is 1 only while this loop runs.
  m_bKeepingSelection = 1;
  for (long i = 0, n = static_cast<long>(m_rows.size()); i < n; ++i) {
    const ContactListItem* row = m_rows[static_cast<size_t>(i)];
    // A row that is both wanted and focused gets SELECTED|FOCUSED. Any other row gets 0, which
    // clears whatever state its position had before the sort.
    long state = (wanted.count(row) != 0 ? wxLIST_STATE_SELECTED : 0) |
                 (row == focused ? wxLIST_STATE_FOCUSED : 0);
    // Only positions whose state differs are written, so unchanged rows raise no state-change
    // notifications.
    if (m_contactList->GetItemState(i, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED) != state)
      m_contactList->SetItemState(i, state, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  }
  m_bKeepingSelection = 0;
}

// A virtual list gets callbacks that read m_rows on demand, so only the item count changes. Any
// other list is rebuilt item by item, with each row pointer stored as item data.
void CLSTDialog::ShowRows() {
  lst::controls::CColoredListCtrl* list = m_contactList;
  if (list == nullptr) return;
  if (list->IsVirtual()) {
    list->virtualText = [this](long item, long column) { return OnGetDispInfo(item, column); };
    // Positions outside m_rows get image -1.
    list->virtualImage = [this](long item) {
      return item >= 0 && static_cast<size_t>(item) < m_rows.size()
                 ? m_rows[static_cast<size_t>(item)]->Image
                 : -1;
    };
    list->SetItemCount(static_cast<long>(m_rows.size()));
    list->Refresh();
    return;
  }
  // Freezing stops a repaint per inserted item, and ColourItems runs once all rows exist.
  list->Freeze();
  list->DeleteAllItems();
  long n = 0;
  for (ContactListItem* row : m_rows) {
    long i = list->InsertItem(n++, Wx(row->ItemName), row->Image);
    list->SetItemPtrData(i, reinterpret_cast<wxUIntPtr>(row));
  }
  list->ColourItems();
  list->Thaw();
}

// Report view always uses a virtual control and the other views a normal one. When that pairing
// would change, the control is rebuilt with the old one's position, size, images, background
// picture, colouring flag and columns.
void CLSTDialog::SetContactListView(long style) {
  lst::controls::CColoredListCtrl* old = m_contactList;
  bool report = style == wxLC_REPORT;
  if (old == nullptr) return;
  if (report == old->IsVirtual()) {
    // Setting a view type clears the virtual style: a virtual list stays as it is.
    if (!report) old->SetSingleStyle(style);
    ShowRows();
    return;
  }
  long flags = style | (report ? wxLC_VIRTUAL : 0) | wxBORDER_THEME;
  auto* list = new lst::controls::CColoredListCtrl(old->GetParent(), kIdContactList,
                                                   old->GetPosition(), old->GetSize(), flags);
  // Columns are saved only from a control in report view. Leaving report view keeps the last texts
  // and widths for the next time report view is chosen.
  if (old->InReportView()) {
    m_contactColumns.clear();
    for (int c = 0; c < old->GetColumnCount(); ++c) {
      wxListItem column;
      column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH);
      old->GetColumn(c, column);
      m_contactColumns.emplace_back(column.GetText(), column.GetWidth());
    }
  }
  if (report) {
    long c = 0;
    for (const auto& [text, width] : m_contactColumns) {
      list->InsertColumn(c++, text, wxLIST_FORMAT_LEFT, width);
      // RecordBandStart is called once, right after the first column is inserted.
      if (c == 1) list->RecordBandStart();
    }
  }
  list->SetImageList(m_smallImages, wxIMAGE_LIST_SMALL);
  list->SetImageList(m_largeImages, wxIMAGE_LIST_NORMAL);
  list->SetTextColour(*wxBLACK);
  list->SetBackgroundPicture(old->BackgroundPicturePath());
  list->m_bColouring = old->m_bColouring;
  list->Bind(wxEVT_LIST_COL_CLICK, &CLSTDialog::OnColumnClick, this);
  // m_contactList points to the new control before BindContactList, so the bindings attach to it.
  // The old control is destroyed only afterwards.
  list->MoveAfterInTabOrder(old);
  m_contactList = list;
  BindContactList();
  old->Destroy();
  ShowRows();
}

// The pointers are nulled, so a second call only deletes null pointers, which does nothing.
void CLSTDialog::DeleteListImages() {
  delete m_smallImages;
  delete m_largeImages;
  m_smallImages = m_largeImages = nullptr;
}

// Direction ids check one of ascending or descending. Any other id checks the matching field and
// unchecks the other three, so an id not in kFields unchecks all four.
void CLSTDialog::OnUpdateSortCommand(int id) {
  static const int kFields[] = {kCmdSortByName, kCmdSortByFurigana, kCmdSortByFax,
                                kCmdSortByEmail};
  if (id == kCmdSortAscending || id == kCmdSortDescending) {
    CheckItem(kCmdSortAscending, id == kCmdSortAscending);
    CheckItem(kCmdSortDescending, id == kCmdSortDescending);
    return;
  }
  for (int field : kFields) CheckItem(field, field == id);
}

// m_bSortingGroups is 1 only during this sort. It is set only when the selected node's grandparent
// is the root and its text equals the groups caption. Ids outside the switch change no setting but
// still re-sort.
void CLSTDialog::OnSortCommand(int id) {
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  std::string groups = lang.Text(OwnerHandle(), 56);
  CLSTDllApp& app = TheApp();
  app.m_bSortingGroups = 0;
  wxTreeItemId node = m_treeCtrl != nullptr ? m_treeCtrl->GetSelection() : wxTreeItemId();
  if (node.IsOk()) {
    wxTreeItemId parent = m_treeCtrl->GetItemParent(node);
    bool twoBelowRoot = parent.IsOk() && m_treeCtrl->GetItemParent(parent).IsOk() &&
                        !m_treeCtrl->GetItemParent(m_treeCtrl->GetItemParent(parent)).IsOk();
    if (twoBelowRoot && m_treeCtrl->GetItemText(node) == Wx(groups)) app.m_bSortingGroups = 1;
  }
  // The caption was copied into groups, so the module can be freed before the sort runs.
  lang.Free();
  switch (id) {
    case kCmdSortByName:
      app.m_nSortField = kFieldName;
      break;
    case kCmdSortByFurigana:
      app.m_nSortField = kFieldFurigana;
      break;
    case kCmdSortByFax:
      app.m_nSortField = kFieldFax;
      break;
    case kCmdSortByEmail:
      app.m_nSortField = kFieldEmail;
      break;
    case kCmdSortAscending:
      app.m_bSortAscending = 1;
      break;
    case kCmdSortDescending:
      app.m_bSortAscending = 0;
      break;
  }
  SortContactList();
  app.m_bSortingGroups = 0;
}

// Reads the six sort check marks, passes them with the clicked column to ApplyColumnClick and,
// when it returns true, re-sorts and writes the marks from checks back to the menu. Items missing
// from the menu count as unchecked.
void CLSTDialog::OnColumnClick(wxListEvent& event) {
  wxMenuBar* bar = GetMenuBar();
  auto checked = [bar](int id) {
    wxMenuItem* item = bar != nullptr ? bar->FindItem(id) : nullptr;
    return item != nullptr && item->IsChecked();
  };
  SortChecks checks;
  checks.name = checked(kCmdSortByName);
  checks.furigana = checked(kCmdSortByFurigana);
  checks.fax = checked(kCmdSortByFax);
  checks.email = checked(kCmdSortByEmail);
  checks.ascending = checked(kCmdSortAscending);
  checks.descending = checked(kCmdSortDescending);
  checks.furiganaExists = bar != nullptr && bar->FindItem(kCmdSortByFurigana) != nullptr;
  if (!ApplyColumnClick(event.GetColumn(), checks)) return;
  SortContactList();
  CheckItem(kCmdSortByName, checks.name);
  CheckItem(kCmdSortByFurigana, checks.furigana);
  CheckItem(kCmdSortByFax, checks.fax);
  CheckItem(kCmdSortByEmail, checks.email);
  CheckItem(kCmdSortAscending, checks.ascending);
  CheckItem(kCmdSortDescending, checks.descending);
}

}  // namespace lst::core
