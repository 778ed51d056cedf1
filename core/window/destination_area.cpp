// The destination side of the main window in a caller's pick: the adders'
// triggers, the Selected Fax and Selected E-Mail lists, removal and the confirm.
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/treectrl.h>

#include "common/controls/colored_list.h"
#include "common/ui/popup_focus.h"
#include "core/window/lang_strings.h"
#include "core/window/list_sort.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "platform/winver.h"

namespace lst::core {

using lst::destinations::BookContext;
using lst::destinations::DestinationAdder;
using lst::destinations::DestKind;
using lst::destinations::SelectedRow;
using lst::destinations::SelectionKeeper;

namespace {

wxString FromAnsi(const std::string& text) {
  return wxString::FromUTF8(lst::cp::AnsiToUtf8(text).c_str());
}

std::vector<long> SelectedIndexes(wxListCtrl* list) {
  std::vector<long> out;
  if (list == nullptr) return out;
  for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
       i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    out.push_back(i);
  return out;
}

void EnableControl(wxWindow* parent, int id, bool enable) {
  if (wxWindow* w = parent->FindWindow(id)) w->Enable(enable);
}

// Book names, store files and group files of the book nodes.
struct BookRow {
  int32_t code;
  unsigned name, contactFile, groupFile;  // 0: none
};
constexpr BookRow kBooks[] = {
    {kNodePrivate, 59, 148, 149}, {kNodeDevice, 60, 150, 151}, {kNodeMapi, 61, 152, 0},
    {kNodeOutlook, 62, 154, 0},   {kNodeFind, 63, 156, 0},     {kNodeImport, 66, 157, 158},
};

// False after the box when the language module is missing.
bool LanguageLoaded(HWND owner, const LangModule& lang) {
  if (!lang.ok())
    MessageBox(owner, kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
  return lang.ok();
}

bool Wants(DestKind kind, int image) {
  return lst::destinations::AddRuleFor(kind, image).newDestination;
}

}  // namespace

void CLSTDialog::BindDestinationArea() {
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectButton(DestKind::kFax); }, kIdSelectFax);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectButton(DestKind::kMail); }, kIdSelectEmail);
  auto command = [this](DestKind kind) {
    m_adderState.m_bLimitExceeded = 0;
    m_adderState.m_nLimitOverflow = 0;
    AddDestinations(kind);
    ShowDestinationLimitMessage();
  };
  Bind(wxEVT_MENU, [command](wxCommandEvent&) { command(DestKind::kFax); }, kCmdSelectFaxCommand);
  Bind(wxEVT_MENU, [command](wxCommandEvent&) { command(DestKind::kMail); }, kCmdSelectEmailCommand);
  auto remove = [this](DestKind kind) {
    // The button took the focus from its list when it was pressed.
    SettleSelectedListFocusLoss(
        kind, FindWindow(kind == DestKind::kMail ? kIdRemoveEmail : kIdRemoveFax));
    RemoveSelectedDestinations(kind);
  };
  Bind(wxEVT_BUTTON, [remove](wxCommandEvent&) { remove(DestKind::kMail); }, kIdRemoveEmail);
  Bind(wxEVT_BUTTON, [remove](wxCommandEvent&) { remove(DestKind::kFax); }, kIdRemoveFax);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnConfirmDestinations(); }, kIdConfirm);
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { OnUploadDevice(e.GetId()); }, kCmdUploadFirst,
       kCmdUploadLast);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnDeviceSetting(); }, kCmdDeviceSetting);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnRefreshBook(); }, kCmdRefreshBook);
  if (m_contactList != nullptr)
    m_contactList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnListDoubleClick(); });
  for (auto [list, kind] : {std::pair{m_selectedEmail, DestKind::kMail},
                            std::pair{m_selectedFax, DestKind::kFax}}) {
    if (list == nullptr) continue;
    DestKind k = kind;
    auto changed = [this, k](wxListEvent& e) {
      e.Skip();
      OnSelectedListChanged(k);
    };
    list->Bind(wxEVT_LIST_ITEM_SELECTED, changed);
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, changed);
    list->Bind(wxEVT_SET_FOCUS, [this, k](wxFocusEvent& e) {
      e.Skip();
      OnSelectedListSetFocus(k);
    });
    list->Bind(wxEVT_KILL_FOCUS, [this, k](wxFocusEvent& e) {
      e.Skip();
      OnSelectedListKillFocus(k, e.GetWindow());
    });
    list->Bind(wxEVT_CONTEXT_MENU, [this, k](wxContextMenuEvent& e) {
      OnSelectedListContextMenu(k, e.GetPosition() == wxDefaultPosition);
    });
    // The Delete key's release removes the list's selected rows (its press is
    // the Delete command's accelerator).
    list->Bind(wxEVT_KEY_UP, [this, k](wxKeyEvent& e) {
      e.Skip();
      if (e.GetKeyCode() == WXK_DELETE) RemoveSelectedDestinations(k);
    });
  }
}

// --- the tree's node ---

CLSTDialog::PickNode CLSTDialog::SelectedPickNode() {
  PickNode node;
  if (m_treeCtrl == nullptr) return node;
  wxTreeItemId item = m_treeCtrl->GetSelection();
  wxTreeItemId root = m_treeCtrl->GetRootItem();
  if (!item.IsOk() || item == root) return node;
  std::vector<wxTreeItemId> chain{item};  // up to the child of the root
  while (m_treeCtrl->GetItemParent(chain.back()).IsOk() &&
         m_treeCtrl->GetItemParent(chain.back()) != root)
    chain.push_back(m_treeCtrl->GetItemParent(chain.back()));
  if (!m_treeCtrl->GetItemParent(chain.back()).IsOk()) return node;
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) return node;
  int32_t bookCode = NodeCode(chain.back());
  const BookRow* book = nullptr;
  for (const BookRow& b : kBooks)
    if (b.code == bookCode) book = &b;
  if (book == nullptr) return node;
  node.bookCode = bookCode;
  node.book.displayName =
      lang.Text(OwnerHandle(), bookCode == kNodeOutlook && lst::IsVistaOrLater() ? 498 : book->name);
  node.book.contactFile = lang.Text(OwnerHandle(), book->contactFile);
  node.book.hasGroups = book->groupFile != 0;
  if (book->groupFile != 0) node.groupFile = lang.Text(OwnerHandle(), book->groupFile);
  node.groupsFolder = chain.size() == 2 && m_treeCtrl->GetItemText(item) == FromAnsi(lang.Text(OwnerHandle(), 56));
  node.groupNode = chain.size() == 3;
  if (node.groupNode) {
    node.book.groupKey = NodeCode(item);
    node.book.groupName = lst::cp::Utf8ToAnsi(m_treeCtrl->GetItemText(item).utf8_string());
  }
  return node;
}

void CLSTDialog::ReopenSelectedNode() {
  PickNode node = SelectedPickNode();
  ClearRows();
  if (node.bookCode == 0) return;
  wxTreeItemId item = m_treeCtrl->GetSelection();
  int32_t code = NodeCode(item);
  if (node.groupNode)
    FillGroupMemberList(node.groupFile, node.book.contactFile, node.book.groupKey);
  else if (node.groupsFolder)
    FillGroupList(node.groupFile, node.book.displayName, node.book.contactFile);
  else if (code == kNodeOneTouch)
    FillOneTouchList(node.book.contactFile);
  else
    FillContactList(node.book.contactFile);
}

// --- adding ---

void CLSTDialog::AddEmailDestinations() { AddDestinations(lst::destinations::DestKind::kMail); }
void CLSTDialog::AddFaxDestinations() { AddDestinations(lst::destinations::DestKind::kFax); }

void CLSTDialog::AddDestinations(DestKind kind) {
  ViewerSession& session = lst::core::Session();
  m_pickTerms.faxAllowed = session.faxAllowed != 0;
  m_pickTerms.mailAllowed = session.mailAllowed != 0;
  m_pickTerms.printerName = session.printerName;
  m_pickTerms.maximum = static_cast<int32_t>(session.maxDestinations);
  if (!(kind == DestKind::kMail ? m_pickTerms.mailAllowed : m_pickTerms.faxAllowed)) return;
  PickNode node = SelectedPickNode();
  SelectionKeeper keeper(m_szModuleFolder, m_selection, OwnerHandle(), m_bHelpSuppressed);
  DestinationAdder adder(m_szModuleFolder, OwnerHandle(), m_bHelpSuppressed, keeper, m_selection,
                         m_adderState, m_pickTerms);
  auto members = [this](const BookContext& group, std::vector<SelectedRow>& rows) {
    FillContext c = MakeFillContext();
    c.counter = nullptr;
    std::vector<ContactListItem*> items;
    bool ok = ListFiller(c).FillGroupMemberList(SelectedPickNode().groupFile, group.contactFile,
                                                group.groupKey, items);
    // In the order the member list shows them, which the pick keeps.
    SortListItems(items, TheApp().m_nSortField);
    for (ContactListItem* item : items) {
      rows.push_back({item->ItemKey, item->Image});
      delete item;
    }
    return ok;
  };
  std::vector<long> selected = SelectedIndexes(m_contactList);
  auto way = lst::destinations::ChooseAddWay(node.groupsFolder, !selected.empty(),
                                             m_bTreeClicked != 0, node.groupNode);
  switch (way) {
    case lst::destinations::AddWay::kGroupsFolder: {
      std::vector<DestinationAdder::FolderGroup> groups;
      wxTreeItemId folder = m_treeCtrl->GetSelection();
      for (long i : selected) {
        if (i < 0 || static_cast<size_t>(i) >= m_rows.size()) continue;
        const ContactListItem* row = m_rows[static_cast<size_t>(i)];
        wxTreeItemIdValue cookie;
        bool inTree = false;
        for (wxTreeItemId c = m_treeCtrl->GetFirstChild(folder, cookie); c.IsOk() && !inTree;
             c = m_treeCtrl->GetNextChild(folder, cookie))
          inTree = NodeCode(c) == row->ItemKey;
        if (inTree) groups.push_back({row->ItemKey, row->ItemName, row->Image});
      }
      adder.AddGroupsFromFolder(kind, node.book, node.bookCode, node.groupFile, groups, members);
      break;
    }
    case lst::destinations::AddWay::kRows: {
      std::vector<SelectedRow> rows;
      for (long i : selected)
        if (i >= 0 && static_cast<size_t>(i) < m_rows.size())
          rows.push_back({m_rows[static_cast<size_t>(i)]->ItemKey, m_rows[static_cast<size_t>(i)]->Image});
      adder.AddRows(kind, node.book, node.bookCode, rows);
      break;
    }
    case lst::destinations::AddWay::kGroupNode:
      m_bTreeClicked = 0;
      adder.AddGroup(kind, node.book, node.bookCode, node.groupFile, members);
      break;
    case lst::destinations::AddWay::kNone:
      adder.Finish(node.book);
      break;
  }
  m_nPickBookCode = m_adderState.m_nPickBookCode;
  if (way != lst::destinations::AddWay::kNone) ReopenSelectedNode();
  if (session.selectionMode != 0) RebuildDestinationLists();
}

void CLSTDialog::ShowDestinationLimitMessage() {
  SelectionKeeper keeper(m_szModuleFolder, m_selection, OwnerHandle(), m_bHelpSuppressed);
  DestinationAdder(m_szModuleFolder, OwnerHandle(), m_bHelpSuppressed, keeper, m_selection,
                   m_adderState, m_pickTerms)
      .ShowLimitMessage();
}

void CLSTDialog::OnSelectButton(DestKind kind) {
  // The button took the focus from the tree when it was pressed.
  SettleTreeFocusLoss(FindWindow(kind == DestKind::kFax ? kIdSelectFax : kIdSelectEmail));
  for (long i : SelectedIndexes(m_contactList)) {
    if (i < 0 || static_cast<size_t>(i) >= m_rows.size()) continue;
    if (!Wants(kind, m_rows[static_cast<size_t>(i)]->Image)) continue;
    m_adderState.m_bLimitExceeded = 0;
    m_adderState.m_nLimitOverflow = 0;
    AddDestinations(kind);
    UpdateOkButton();
    ShowDestinationLimitMessage();
    break;
  }
  SetEditCommands(0, 0, 0, 0, 0, 0);
}

void CLSTDialog::OnListDoubleClick() {
  if (m_contactList == nullptr) return;
  m_contactList->SetFocus();
  PickNode node = SelectedPickNode();
  std::vector<long> selected = SelectedIndexes(m_contactList);
  if (node.groupsFolder) {
    if (selected.empty() || static_cast<size_t>(selected[0]) >= m_rows.size()) return;
    wxTreeItemId folder = m_treeCtrl->GetSelection();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = m_treeCtrl->GetFirstChild(folder, cookie); c.IsOk();
         c = m_treeCtrl->GetNextChild(folder, cookie))
      if (NodeCode(c) == m_rows[static_cast<size_t>(selected[0])]->ItemKey) {
        m_treeCtrl->SelectItem(c);
        m_treeCtrl->SetFocus();
        ReopenSelectedNode();
        return;
      }
    return;
  }
  if (selected.size() != 1) return;
  if (Session().selectionMode == 0) {
    OnProperties();
    return;
  }
  long index = selected[0];
  if (static_cast<size_t>(index) >= m_rows.size()) return;
  int image = m_rows[static_cast<size_t>(index)]->Image;
  int32_t key = m_rows[static_cast<size_t>(index)]->ItemKey;
  wxMenuBar* bar = GetMenuBar();
  auto checked = [bar](int id) { return bar != nullptr && bar->FindItem(id) && bar->IsChecked(id); };
  bool both = checked(kCmdTypeBoth);
  m_adderState.m_bLimitExceeded = 0;
  m_adderState.m_nLimitOverflow = 0;
  if ((both || checked(kCmdTypeMail)) && Wants(DestKind::kMail, image)) AddEmailDestinations();
  if ((both || checked(kCmdTypeFax)) && Wants(DestKind::kFax, image)) {
    // The list was read anew: select the same contact again.
    for (size_t i = 0; i < m_rows.size(); ++i)
      if (m_rows[i]->ItemKey == key)
        m_contactList->SetItemState(static_cast<long>(i), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    AddFaxDestinations();
  }
  ShowDestinationLimitMessage();
  UpdateOkButton();
}

// --- the Selected lists ---

void CLSTDialog::RebuildDestinationLists() {
  if (Session().selectionMode == 0 || m_selectedFax == nullptr || m_selectedEmail == nullptr) return;
  m_selectedFax->DeleteAllItems();
  m_selectedEmail->DeleteAllItems();
  int rc = lst::destinations::BuildDestinationLists(m_szModuleFolder, m_selection.m_nSelEntryCount,
                                                    m_destLists);
  if (rc != 0) {
    if (rc < 0)
      MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    else
      ShowLangMessage(static_cast<unsigned>(rc), 574, MB_ICONERROR);
    CloseAndCleanUp();
    return;
  }
  for (auto [list, rows] : {std::pair{m_selectedFax, &m_destLists.faxRows},
                            std::pair{m_selectedEmail, &m_destLists.mailRows}}) {
    long n = 0;
    for (const lst::destinations::DestinationRow& row : *rows) {
      // The lists' image list is empty (it only sets the row height): the
      // image stays in the row's data.
      long i = list->InsertItem(n++, FromAnsi(row.name));
      list->SetItem(i, 1, FromAnsi(row.oneTouch));
      list->SetItem(i, 2, FromAnsi(row.group));
      list->SetItem(i, 3, FromAnsi(row.address));
    }
  }
  UpdateOkButton();
  EnableControl(this, kIdRemoveEmail, false);
  EnableControl(this, kIdRemoveFax, false);
}

wxListCtrl* CLSTDialog::DestinationList(DestKind kind) const {
  if (kind == DestKind::kMail) return m_selectedEmail;
  return m_selectedFax;
}

void CLSTDialog::RemoveSelectedEmailDestinations() { RemoveSelectedDestinations(DestKind::kMail); }
void CLSTDialog::RemoveSelectedFaxDestinations() { RemoveSelectedDestinations(DestKind::kFax); }

void CLSTDialog::RemoveSelectedDestinations(DestKind kind) {
  bool mail = kind == DestKind::kMail;
  wxListCtrl* list = DestinationList(kind);
  if (list == nullptr) return;
  LangModule lang(m_szModuleFolder);
  if (!LanguageLoaded(OwnerHandle(), lang)) return;
  lang.Free();
  g_bWorkerBusy.store(1);
  std::vector<long> selected = SelectedIndexes(list);
  std::vector<size_t> rows(selected.begin(), selected.end());
  size_t before = (mail ? m_destLists.mailRows : m_destLists.faxRows).size();
  SelectionKeeper keeper(m_szModuleFolder, m_selection, OwnerHandle(), m_bHelpSuppressed);
  int rc = lst::destinations::RemoveDestinations(m_szModuleFolder, kind, rows, m_destLists,
                                                 m_selection, keeper);
  if (rc > 0) ShowLangMessage(static_cast<unsigned>(rc), 574, MB_ICONERROR);
  size_t handled = before - (mail ? m_destLists.mailRows : m_destLists.faxRows).size();
  for (auto it = selected.rbegin(); it != selected.rend() && handled > 0; ++it, --handled)
    list->DeleteItem(*it);
  if (before != (mail ? m_destLists.mailRows : m_destLists.faxRows).size()) ReopenSelectedNode();
  UpdateOkButton();
  EnableControl(this, kIdRemoveEmail, false);
  EnableControl(this, kIdRemoveFax, false);
  g_bWorkerBusy.store(0);
  list->SetFocus();
  UpdateSelectionCounter();
  SetEditCommands(0, 0, 0, 0, 0, 0);
}

bool CLSTDialog::UpdateOkButton() {
  bool any = (m_selectedFax != nullptr && m_selectedFax->GetItemCount() > 0) ||
             (m_selectedEmail != nullptr && m_selectedEmail->GetItemCount() > 0);
  EnableControl(this, kIdConfirm, any);
  return any;
}

void CLSTDialog::OnConfirmDestinations() {
  // 1
  if (m_nPickBookCode != 0 && (m_nStartMode == 1 || m_nStartMode == 3)) SaveDefaultAddressBook();
  // 2, 3: the lists stay until the window ends, so a confirm after a failure
  // writes the same file again.
  if (lst::destinations::WriteDestinationLists(Session().resultPath, m_destLists,
                                               lst::destinations::PlatformRecordForm()) != 0) {
    ShowLangMessage(343, 574, MB_ICONERROR);
    return;
  }
  // 5
  RemoveScratchFiles();
  // 6
  if (!RemoveAnnouncement()) {
    EndDialog(0);
    return;
  }
  wxRect r = GetScreenRect();
  ScreenRect rect{r.GetLeft(), r.GetTop(), r.GetLeft() + r.GetWidth(), r.GetTop() + r.GetHeight()};
  SaveViewState(IsMaximized() || IsIconized(), rect);
  EndDialog(1);
}

// --- notifications ---

void CLSTDialog::OnSelectedListChanged(DestKind kind) {
  bool mail = kind == DestKind::kMail;
  wxListCtrl* list = DestinationList(kind);
  wxListCtrl* other = DestinationList(mail ? DestKind::kFax : DestKind::kMail);
  if (list == nullptr || other == nullptr) return;
  size_t count = SelectedIndexes(list).size();
  bool focused = HasFocusIn(list);
  if (count == 1 && !focused) (mail ? m_bMailDeleteTarget : m_bFaxDeleteTarget) = 1;
  if (count > 0)
    SetEditCommands(0, 0, count == 1 && focused ? 1 : 0, 1, 0, 0);
  else if (focused)
    SetEditCommands(0, 0, 0, 0, 0, 0);
  EnableControl(this, mail ? kIdRemoveEmail : kIdRemoveFax, count > 0);
  EnableControl(this, mail ? kIdRemoveFax : kIdRemoveEmail, !SelectedIndexes(other).empty());
  UpdateSelectionCounter();
}

void CLSTDialog::OnSelectedListSetFocus(DestKind kind) {
  bool mail = kind == DestKind::kMail;
  wxListCtrl* list = DestinationList(kind);
  wxListCtrl* other = DestinationList(mail ? DestKind::kFax : DestKind::kMail);
  if (list == nullptr || other == nullptr) return;
  for (long i : SelectedIndexes(other)) other->SetItemState(i, 0, wxLIST_STATE_SELECTED);
  size_t count = SelectedIndexes(list).size();
  EnableControl(this, mail ? kIdRemoveEmail : kIdRemoveFax, count > 0);
  SetEditCommands(-1, -1, count == 1 ? 1 : 0, count > 0 ? 1 : 0, -1, -1);
  EnableControl(this, mail ? kIdRemoveFax : kIdRemoveEmail, false);
  UpdateSelectionCounter();
  UpdateSelectAllCommand();
}

void CLSTDialog::OnSelectedListKillFocus(DestKind kind, wxWindow* next) {
  (kind == DestKind::kMail ? m_bMailListFocusLeft : m_bFaxListFocusLeft) = 1;
  if (next != nullptr || m_bKeepDestListSelection != 0) {
    SettleSelectedListFocusLoss(kind, next);
    return;
  }
  // GTK names no taker when a click moves the focus: decide once the focus
  // has moved, or at the click of the list's Remove button if that comes first.
  CallAfter([this, kind] { SettleSelectedListFocusLoss(kind, lst::ui::FocusedWindow()); });
}

void CLSTDialog::SettleSelectedListFocusLoss(DestKind kind, wxWindow* next) {
  bool mail = kind == DestKind::kMail;
  uint8_t& pending = mail ? m_bMailListFocusLeft : m_bFaxListFocusLeft;
  wxListCtrl* list = DestinationList(kind);
  if (pending == 0 || list == nullptr) return;
  pending = 0;
  int remove = mail ? kIdRemoveEmail : kIdRemoveFax;
  bool kept =
      next != nullptr && (next->GetId() == remove || next == list || list->IsDescendant(next));
  if (!kept && m_bKeepDestListSelection == 0) {
    for (long i : SelectedIndexes(list)) list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    EnableControl(this, remove, false);
  }
  UpdateCommandsForTreeFocus();
  UpdateSelectionCounter();
}

std::unique_ptr<wxMenu> CLSTDialog::PrepareSelectedListMenu(DestKind kind, bool fromKeyboard,
                                                            wxPoint* at) {
  bool mail = kind == DestKind::kMail;
  wxListCtrl* list = DestinationList(kind);
  if (list == nullptr) return nullptr;
  LangModule lang(m_szModuleFolder);
  if (!LanguageLoaded(OwnerHandle(), lang)) return nullptr;
  UpdateSelectionCounter();
  std::vector<long> selected = SelectedIndexes(list);
  if (selected.empty()) return nullptr;
  auto text = [&](unsigned id) { return FromAnsi(lang.Text(OwnerHandle(), id)); };
  MenuIdCheckOff idCheckOff;
  auto menu = std::make_unique<wxMenu>();
  menu->Append(kCmdProperties, text(54))->Enable(selected.size() == 1);
  menu->Append(kCmdDelete, text(mail ? 578 : 577));
  auto* select = new wxMenu;
  select->Append(kCmdSelectFaxCommand, text(187))->Enable(false);
  select->Append(kCmdSelectEmailCommand, text(370))->Enable(false);
  menu->AppendSubMenu(select, text(293))->Enable(false);
  lang.Free();
  *at = wxDefaultPosition;
  if (fromKeyboard) {
    wxRect r;
    if (list->GetItemRect(list->GetTopItem(), r))
      *at = list->GetPosition() + r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
    else
      *at = list->GetPosition() + wxPoint(list->GetSize().x / 2, list->GetSize().y / 2);
    *at = ScreenToClient(m_panel->ClientToScreen(*at));
  }
  return menu;
}

void CLSTDialog::OnSelectedListContextMenu(DestKind kind, bool fromKeyboard) {
  wxPoint at;
  if (std::unique_ptr<wxMenu> menu = PrepareSelectedListMenu(kind, fromKeyboard, &at))
    lst::ui::PopupMenuKeepingFocus(this, menu.get(), at);
}

}  // namespace lst::core
