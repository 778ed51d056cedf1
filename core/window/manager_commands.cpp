// The window's commands served by the manager library: New Contact, New Group,
// Properties, Find and LDAP Setting.
#include <wx/listctrl.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/contact_record.h"
#include "common/controls/colored_list.h"
#include "common/find_contact_request.h"
#include "common/store_api.h"
#include "core/destinations/selection.h"
#include "core/window/furniture_logic.h"
#include "core/window/lang_strings.h"
#include "core/window/list_filling.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"

namespace lst::core {
namespace {

using AddOrGetContactFn = char (*)(ContactRecord*, const char*, unsigned, int);
using AddOrGetGroupFn = int (*)(const char*, char*, unsigned, int, int);
using FindContactFn = int (*)(uint8_t, int, FindContactRequest*);
using SettingsFn = void (*)();

constexpr int kPrivateBookLimit = 2000;
constexpr int kGroupMemberLimit = 400;
constexpr size_t kGroupNameBuffer = 80;

// A library of the window's folder, freed with the object.
class Loaded {
 public:
  Loaded(const std::string& folder, const std::string& name)
      : module_(name.empty() ? nullptr : LoadLibrary(lst::JoinPath(folder, name).c_str())) {}
  ~Loaded() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  bool ok() const { return module_ != nullptr; }
  template <typename F>
  F Bind(const char* name) const {
    return module_ != nullptr ? GetProc<F>(module_, name) : nullptr;
  }

 private:
  HMODULE module_;
};

std::string Ansi(const wxString& text) { return lst::cp::Utf8ToAnsi(text.utf8_string()); }

// The language module and the manager library of a command; false after the box.
bool LoadManagerCommand(CLSTDialog& w, std::unique_ptr<LangModule>& lang,
                        std::unique_ptr<Loaded>& manager) {
  lang = std::make_unique<LangModule>(w.m_szModuleFolder);
  if (!lang->ok()) {
    MessageBox(w.OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return false;
  }
  manager = std::make_unique<Loaded>(w.m_szModuleFolder, lang->Text(w.OwnerHandle(), 583));
  if (!manager->ok()) {
    w.ShowLangMessage(335, 574, MB_ICONERROR);
    return false;
  }
  return true;
}

// A group node under the private groups folder.
bool IsPrivateGroupNode(const CLSTDialog& w, const wxTreeItemId& item) {
  if (!item.IsOk() || item == w.m_treeCtrl->GetRootItem()) return false;
  wxTreeItemId parent = w.m_treeCtrl->GetItemParent(item);
  return parent.IsOk() && w.NodeCode(parent) == kNodePrivateGroups;
}

// A groups folder (its grandparent is the root, its text string 56).
bool IsGroupsFolderText(const CLSTDialog& w, const wxTreeItemId& item, const LangModule& lang) {
  return w.IsGroupsFolderNode(item, lang.Text(w.OwnerHandle(), 56));
}

// The first selected row of a list, or -1.
long FirstSelected(wxListCtrl* list) {
  return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void SelectRow(wxListCtrl* list, long item) {
  list->SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  list->EnsureVisible(item);
}

}  // namespace

void CLSTDialog::BindManagerCommands() {
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnNewContact(); }, kCmdNewContact);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnNewGroup(); }, kCmdNewGroup);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnProperties(); }, kCmdProperties);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnFind(); }, kCmdFind);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnLdapSetting(); }, kCmdLdapSetting);
}

// Stops silently without a tree, then checks in order the language module, the manager and store
// libraries, the book size and, for a group node, the member count. Only after all of these pass
// does it call AddOrGetContact.
void CLSTDialog::OnNewContact() {
  if (m_treeCtrl == nullptr) return;
  // 1
  std::unique_ptr<LangModule> lang;
  std::unique_ptr<Loaded> manager;
  if (!LoadManagerCommand(*this, lang, manager)) return;
  wxTreeItemId node = m_treeCtrl->GetSelection();
  bool groupNode = IsPrivateGroupNode(*this, node);
  // A node under the private groups folder carries its group key as its node code; any other node
  // gives 0, which is passed to AddOrGetContact as the group key.
  int32_t groupKey = groupNode ? NodeCode(node) : 0;
  int contacts = 0, members = 0;
  {
    // The store library is named by language string 584 and lives only inside this block, so it is
    // unloaded before the manager library's dialog runs.
    Loaded store(m_szModuleFolder, lang->Text(OwnerHandle(), 584));
    if (!store.ok()) {
      ShowLangMessage(334, 574, MB_ICONERROR);
      return;
    }
    auto open = store.Bind<store::OpenFn>("Open");
    auto close = store.Bind<store::CloseFn>("Close");
    auto count = store.Bind<store::GetContactCountFn>("GetContactCount");
    auto first = store.Bind<store::GetFirstContactFn>("GetFirstContact");
    // All four exports are needed, because each count below is bracketed by Open and Close.
    if (open == nullptr || close == nullptr || count == nullptr || first == nullptr) {
      ShowLangMessage(345, 574, MB_ICONERROR);
      return;
    }
    // 2
    bool opened = store::OpenWithRetry(open, close, lang->Text(OwnerHandle(), 148).c_str(), 'r');
    // The count is read only when Open succeeded; -1 stands for a failed open. Close runs in both
    // cases.
    contacts = opened ? count() : -1;
    close();
    // The end-of-enumeration value means the book is empty, so it counts as 0 contacts.
    if (contacts == store::kEnumerationEnd) contacts = 0;
    // The limit is tested for equality before the error test. For example, 2000 contacts gives
    // message 209 and no dialog.
    if (contacts == kPrivateBookLimit) {
      ShowLangMessage(209, 574, MB_ICONEXCLAMATION);
      return;
    }
    if (contacts < 0) {
      ShowLangMessage(344, 574, MB_ICONERROR);
      return;
    }
    // 3
    if (groupNode) {
      // The book is opened again, with string 149 as the name. GetFirstContact with the group key
      // yields the group's member count, which is checked against 400 just as the book count is
      // checked against 2000.
      opened = store::OpenWithRetry(open, close, lang->Text(OwnerHandle(), 149).c_str(), 'r');
      members = opened ? first(groupKey) : -1;
      close();
      if (members == kGroupMemberLimit) {
        ShowLangMessage(209, 574, MB_ICONEXCLAMATION);
        return;
      }
      if (members < 0) {
        ShowLangMessage(344, 574, MB_ICONERROR);
        return;
      }
    }
  }
  // 4
  auto add = manager->Bind<AddOrGetContactFn>("AddOrGetContact");
  if (add == nullptr) {
    ShowLangMessage(345, 574, MB_ICONERROR);
    return;
  }
  // 5
  if (IsGroupsFolderText(*this, node, *lang)) {
    // A groups folder holds no contacts itself. The command is redirected to the folder's child
    // group and restarted from scratch.
    wxTreeItemId child = GroupsFolderChildOfSelection(node);
    if (!child.IsOk()) return;
    m_treeCtrl->SelectItem(child);
    m_treeCtrl->SetFocus();
    // Both modules are released before the re-entry, which loads its own copies; the early return
    // then keeps this call from going on.
    lang.reset();
    manager.reset();
    OnNewContact();
    return;
  }
  // 6
  int32_t code = NodeCode(node);
  // Only the private root, its contacts folder or a private group goes on. Any other book or
  // folder ends the command without a message.
  if (code != kNodePrivate && code != kNodePrivateContacts && !groupNode) return;
  auto record = std::make_unique<ContactRecord>();
  // The record is zeroed so that AddOrGetContact starts from an empty contact; the mode argument 0
  // here contrasts with 1 in Properties, which presets ContactKey.
  std::memset(record.get(), 0, sizeof *record);
  std::string book = lang->Text(OwnerHandle(), 59);
  const ContactListItem* focused = nullptr;
  // The selection and focused row are captured before the dialog, so that SortContactList can
  // restore them after the new row is sorted in.
  std::vector<const ContactListItem*> selected = SelectedRows(&focused);
  // Only a return of 1 adds a row. Any other result leaves the list and the status bar as they
  // were.
  if (add(record.get(), book.c_str(), static_cast<unsigned>(groupKey), 0) == 1) {
    // 7
    ComposeDisplayName(*record, m_nNameOrder);
    auto* row = new ContactListItem;
    row->ItemName = record->DisplayName;
    row->ItemEmail = record->EmailAddress;
    row->ItemFax = record->FirstFaxNumber;
    row->ItemFurigana = record->Furigana;
    row->ItemKey = record->ContactKey;
    row->Image = CapabilityImage(*record);
    // The row goes in at the front, and the sort below moves it to its place.
    m_rows.insert(m_rows.begin(), row);
    if (m_statusBar != nullptr) {
      // The counter shows the old count plus one. For example, 41 contacts before gives 42 of
      // 2000, and 7 group members gives 8 of 400.
      std::string counter =
          groupNode ? CounterText(lang->Text(OwnerHandle(), 369), members + 1, kGroupMemberLimit)
                    : CounterText(lang->Text(OwnerHandle(), 367), contacts + 1, kPrivateBookLimit);
      m_statusBar->SetStatusText(wxString::FromUTF8(lst::cp::AnsiToUtf8(counter)), 1);
    }
  }
  // 8
  record.reset();
  // The sort runs whether or not a contact was added, so the captured selection is restored in
  // both cases.
  SortContactList(selected, focused);
  manager.reset();
  lang.reset();
  RefreshCommandState();
}

void CLSTDialog::OnNewGroup() {
  if (m_treeCtrl == nullptr) return;
  int32_t code = NodeCode(m_treeCtrl->GetSelection());
  // Groups can be created only from the private root or the private groups folder.
  if (code != kNodePrivate && code != kNodePrivateGroups) return;
  std::unique_ptr<LangModule> lang;
  std::unique_ptr<Loaded> manager;
  if (!LoadManagerCommand(*this, lang, manager)) return;
  auto add = manager->Bind<AddOrGetGroupFn>("AddOrGetGroup");
  if (add == nullptr) {
    ShowLangMessage(346, 574, MB_ICONERROR);
    return;
  }
  char name[kGroupNameBuffer] = {};
  // A key of 0 means no group was made, and the tree stays untouched. Otherwise name holds the new
  // group's name.
  int key = add(lang->Text(OwnerHandle(), 59).c_str(), name, 0, 0, Session().selectionMode);
  if (key == 0) return;
  wxTreeItemId priv(m_privateItem);
  wxTreeItemIdValue cookie;
  wxTreeItemId folder = m_treeCtrl->GetFirstChild(priv, cookie);  // the groups folder
  // The groups folder must be the private node's first child; if it is not, the new group is not
  // shown.
  if (!folder.IsOk() || NodeCode(folder) != kNodePrivateGroups) return;
  // strnlen stops at the buffer end, so a name that fills all 80 bytes without a terminator is
  // still read in bounds.
  InsertTreeNode(folder, key, std::string(name, strnlen(name, sizeof name)), 1);
  ReselectNode(folder);
}

void CLSTDialog::OnProperties() {
  if (m_treeCtrl == nullptr) return;
  std::unique_ptr<LangModule> lang;
  std::unique_ptr<Loaded> manager;
  if (!LoadManagerCommand(*this, lang, manager)) return;
  wxTreeItemId node = m_treeCtrl->GetSelection();
  // With focus in a destination list, the groups-folder redirect and the tree branch are skipped,
  // so Properties applies to the chosen destination.
  bool destFocus = HasFocusIn(m_selectedEmail) || HasFocusIn(m_selectedFax);
  int selectedRows = m_contactList != nullptr ? m_contactList->GetSelectedItemCount() : 0;
  std::string privateBook = lang->Text(OwnerHandle(), 59);
  // 3.1
  if (IsGroupsFolderText(*this, node, *lang) && !destFocus) {
    wxTreeItemId child = GroupsFolderChildOfSelection(node);
    if (!child.IsOk()) return;
    int32_t key = NodeCode(child);
    // The row count and the group key are taken before the recursive call edits the child group.
    // Afterwards the folder is selected again, and the list row whose key equals that group key is
    // selected.
    long rows = m_contactList->GetItemCount();
    m_treeCtrl->SelectItem(child);
    lang.reset();
    manager.reset();
    OnProperties();
    m_treeCtrl->SelectItem(node);
    for (long i = 0; i < rows && i < static_cast<long>(m_rows.size()); ++i) {
      if (m_rows[static_cast<size_t>(i)]->ItemKey != key) continue;
      SelectRow(m_contactList, i);
      break;
    }
    return;
  }
  // The second-to-last argument is the group key and the last is 1, with ContactKey preset. It
  // returns false only when the export is missing. For the private book with a printer name set,
  // the edited contact's old fax, mail and image are dropped from the kept selection.
  auto editContact = [&](int32_t key, const std::string& book, unsigned groupKey, int image) {
    auto get = manager->Bind<AddOrGetContactFn>("AddOrGetContact");
    if (get == nullptr) {
      ShowLangMessage(348, 574, MB_ICONERROR);
      return false;
    }
    auto record = std::make_unique<ContactRecord>();
    std::memset(record.get(), 0, sizeof *record);
    record->ContactKey = key;
    get(record.get(), book.c_str(), groupKey, 1);
    if (book == privateBook && Session().printerName[0] != '\0') {
      lst::destinations::SelectionKeeper keeper(m_szModuleFolder, m_selection, OwnerHandle(),
                                                m_bHelpSuppressed);
      keeper.DropChangedContactSelection(record->FirstFaxNumber, record->EmailAddress, image, key);
    }
    return true;
  };
  // Three cases follow: a single focused contact row; the tree focused or no row selected; or, in
  // selection mode, a single focused destination row.
  if (selectedRows == 1 && HasFocusIn(m_contactList)) {
    // 3.2
    long row = FirstSelected(m_contactList);
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) return;
    int32_t key = m_rows[static_cast<size_t>(row)]->ItemKey;
    int image = m_rows[static_cast<size_t>(row)]->Image;
    int32_t code = NodeCode(node);
    std::string book;
    unsigned groupKey = 0;
    // At depth 3 the node is a group, so the book is its grandparent's text and the group key is
    // the node code. Folder codes take the book from the node itself or from its parent.
    if (NodeDepth(node) == 3) {
      book = Ansi(m_treeCtrl->GetItemText(m_treeCtrl->GetItemParent(m_treeCtrl->GetItemParent(node))));
      groupKey = static_cast<unsigned>(code);
    } else if (code >= kNodePrivate && code <= kNodeImport) {
      book = Ansi(m_treeCtrl->GetItemText(node));
    } else if (code >= kNodePrivateContacts && code <= kNodeOneTouch) {
      book = Ansi(m_treeCtrl->GetItemText(m_treeCtrl->GetItemParent(node)));
    }
    if (!editContact(key, book, groupKey, image)) return;
    // Only private views are reloaded. After the reload, the edited contact is found again by key,
    // since its row may have moved.
    if (IsPrivateGroupNode(*this, node) || code == kNodePrivate || code == kNodePrivateContacts) {
      ReselectNode(node);
      for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->ItemKey != key) continue;
        long item = static_cast<long>(i);
        SelectRow(m_contactList, item);
        m_contactList->SetFocus();
        break;
      }
    }
  } else if ((selectedRows == 0 || TreeFocused()) && !destFocus) {
    // 3.3
    wxTreeItemId parent = node.IsOk() && node != m_treeCtrl->GetRootItem()
                              ? m_treeCtrl->GetItemParent(node)
                              : wxTreeItemId();
    int32_t parentCode = NodeCode(parent);
    // The node is a group when its parent is the private groups folder or lies in the
    // device-to-import groups range.
    if (parentCode == kNodePrivateGroups ||
        (parentCode >= kNodeDeviceGroups && parentCode <= kNodeImportGroups)) {
      auto group = manager->Bind<AddOrGetGroupFn>("AddOrGetGroup");
      if (group == nullptr) {
        ShowLangMessage(349, 574, MB_ICONERROR);
        return;
      }
      std::string book = Ansi(m_treeCtrl->GetItemText(m_treeCtrl->GetItemParent(parent)));
      char name[kGroupNameBuffer] = {};
      // The dialog starts from the group's current name. Only a private group with a positive key
      // has its tree label replaced by the name that comes back.
      lst::cp::BoundedCopy(name, sizeof name, Ansi(m_treeCtrl->GetItemText(node)).c_str());
      int key = group(book.c_str(), name, static_cast<unsigned>(NodeCode(node)), 1,
                      Session().selectionMode);
      if (parentCode == kNodePrivateGroups && key > 0)
        m_treeCtrl->SetItemText(node, wxString::FromUTF8(lst::cp::AnsiToUtf8(
                                          std::string(name, strnlen(name, sizeof name)))));
    }
  } else if (Session().selectionMode != 0) {
    // 3.4
    for (auto [list, rows] : {std::pair{m_selectedEmail, &m_destLists.mailRows},
                              std::pair{m_selectedFax, &m_destLists.faxRows}}) {
      // A list without exactly one selected row or without focus is skipped. The first list that
      // qualifies ends the loop by editing or by break.
      if (list == nullptr || list->GetSelectedItemCount() != 1 || !HasFocusIn(list)) continue;
      long row = FirstSelected(list);
      if (row < 0 || static_cast<size_t>(row) >= rows->size()) break;
      const lst::destinations::DestinationRow& dest = (*rows)[static_cast<size_t>(row)];
      if (!dest.item) break;
      // The 256-byte buffer receives the book name that the selection keeper stores for this
      // destination entry.
      char book[256] = {};
      lst::destinations::SelectionKeeper keeper(m_szModuleFolder, m_selection, OwnerHandle(),
                                                m_bHelpSuppressed);
      keeper.ReadSelectionEntryBook(dest.item->entryIndex, book);
      if (!editContact(dest.item->contactKey, book, 0, dest.image)) return;
      ReselectNode(node);
      break;
    }
    // The destination lists are rebuilt after any edit in this branch, unless the edit failed for
    // lack of the export.
    RebuildDestinationLists();
  }
  // 3.5
  manager.reset();
  // The modules are freed before RefreshCommandState, which finishes every branch that did not
  // return early.
  lang.reset();
  RefreshCommandState();
}

void CLSTDialog::OnFind() {
  std::unique_ptr<LangModule> lang;
  std::unique_ptr<Loaded> manager;
  if (!LoadManagerCommand(*this, lang, manager)) return;
  auto find = manager->Bind<FindContactFn>("FindContact");
  if (find == nullptr) {
    ShowLangMessage(102, 574, MB_ICONERROR);
    return;
  }
  // Fields not set below stay zero; the two strings are copied with a bound, so each fits its
  // array.
  auto request = std::make_unique<FindContactRequest>();
  std::memset(request.get(), 0, sizeof *request);
  const ViewerSession& session = Session();
  request->SectionCount = m_selection.m_nSelEntryCount;
  request->FaxAllowed = m_bFaxCapable;
  request->EmailAllowed = m_bMailCapable;
  request->MaxDestinations = static_cast<int32_t>(session.maxDestinations);
  request->LiveSelectionCount = m_selection.g_nSelectedContactCount;
  request->FaxChosenCount = m_selection.m_nFaxDestCount;
  request->EmailChosenCount = m_selection.m_nMailDestCount;
  lst::cp::BoundedCopy(request->PrinterName, sizeof request->PrinterName, session.printerName);
  lst::cp::BoundedCopy(request->ResultPath, sizeof request->ResultPath, session.resultPath);
  request->VCardAvailable = m_bVCardAvailable;
  request->CurrentBookCode = m_nPickBookCode;
  // The application's sort direction and sort field go first.
  int result = find(TheApp().m_bSortAscending, TheApp().m_nSortField, request.get());
  // The request and both modules are released before a possible exit.
  request.reset();
  manager.reset();
  lang.reset();
  // A nonzero result closes the window through the same OnExit path as the Exit command, by means
  // of a synthesized event.
  if (result != 0) {
    wxCommandEvent exit(wxEVT_MENU, kCmdExit);
    OnExit(exit);
  }
}

void CLSTDialog::OnLdapSetting() {
  std::unique_ptr<LangModule> lang;
  std::unique_ptr<Loaded> manager;
  if (!LoadManagerCommand(*this, lang, manager)) return;
  // GetLDAPServerSettings takes no arguments and returns nothing, so nothing needs updating
  // afterwards.
  auto settings = manager->Bind<SettingsFn>("GetLDAPServerSettings");
  if (settings == nullptr) {
    ShowLangMessage(102, 574, MB_ICONERROR);
    return;
  }
  settings();
}

}  // namespace lst::core
