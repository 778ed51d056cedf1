// The context menus of the tree and the contact list, status-bar help for menu
// items and tool-bar buttons, the keys handled ahead of the controls, and help.
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/html/helpctrl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include "common/controls/colored_list.h"
#include "common/langmodule.h"
#include "common/ui/popup_focus.h"
#include "core/window/lang_strings.h"
#include "core/window/lst_dialog.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/winver.h"

namespace lst::core {

namespace {

constexpr int kHelpContext = 1006;
// Select sits at position 5 in BuildContextMenu: Add 0, Copy 1, Paste 2, Properties 3, Delete 4,
// Select 5.
constexpr int kSelectPos = 5;

wxString Wx(const std::string& ansi) {
  return wxString::FromUTF8(lst::cp::AnsiToUtf8(ansi).c_str());
}

// The window that a control's event came from: the control itself or a part of it.
int ControlIdOf(wxObject* object) {
  // Climbs the parent chain, so a click on a child of a list or the tree still maps to that
  // control. A non-window object, or no match, gives wxID_ANY.
  for (auto* w = dynamic_cast<wxWindow*>(object); w != nullptr; w = w->GetParent())
    if (w->GetId() == kIdTree || w->GetId() == kIdContactList || w->GetId() == kIdSelectedFax ||
        w->GetId() == kIdSelectedEmail)
      return w->GetId();
  return wxID_ANY;
}

}  // namespace

// --- building the menus ---

std::unique_ptr<wxMenu> CLSTDialog::BuildContextMenu(const LangModule& lang, bool listMenu) {
  auto text = [&](unsigned id) { return Wx(lang.Text(OwnerHandle(), id)); };
  // The ids lie above wx's 16-bit check, which GTK menus do not need.
  wxAssertHandler_t previous = wxSetAssertHandler(nullptr);
  // The two submenus are built with new and handed to the menu through AppendSubMenu.
  auto menu = std::make_unique<wxMenu>();
  auto* add = new wxMenu;
  add->Append(kCmdNewContact, text(49));
  add->Append(kCmdNewGroup, text(56));
  menu->AppendSubMenu(add, text(126));
  menu->Append(kCmdCopy, text(176));
  menu->Append(kCmdPaste, text(177));
  menu->Append(kCmdProperties, text(54));
  menu->Append(kCmdDelete, text(581));
  auto* select = new wxMenu;
  select->Append(kCmdSelectFaxCommand, text(187));
  select->Append(kCmdSelectEmailCommand, text(370));
  menu->AppendSubMenu(select, text(293));
  // Export appears only in the list menu, and only while vCard is available; that is why
  // ApplyMenuItems looks each id up first.
  if (listMenu && m_bVCardAvailable != 0) menu->Append(kCmdVCardExport, text(386));
  // The saved assert handler is put back, so the suppression covers only the menu building.
  wxSetAssertHandler(previous);
  return menu;
}

void CLSTDialog::ApplyMenuItems(wxMenu& menu, const MenuItems& items) {
  // Position 0 is the Add submenu. The submenus are enabled by position because they have no
  // command id.
  menu.FindItemByPosition(0)->Enable(items.add);
  menu.FindItemByPosition(kSelectPos)->Enable(items.select);
  const std::pair<int, bool> states[] = {
      {kCmdNewContact, items.newContact}, {kCmdNewGroup, items.newGroup},
      {kCmdCopy, items.copy},             {kCmdPaste, items.paste},
      {kCmdProperties, items.properties}, {kCmdDelete, items.del},
      {kCmdSelectFaxCommand, items.selectFax}, {kCmdSelectEmailCommand, items.selectEmail},
      {kCmdVCardExport, items.vcardExport}};
  for (auto [id, on] : states)
    if (menu.FindItem(id) != nullptr) menu.Enable(id, on);
}

std::unique_ptr<wxMenu> CLSTDialog::PrepareContactListMenu(const wxPoint& screenPoint, bool byKey,
                                                           wxPoint* at, MenuItems* items) {
  // 1
  UpdateSelectionCounter();
  // Both calls run before any early return, so the destination side is reset even when no menu
  // appears.
  ResetDestinationSide();
  m_bTreeClicked = 0;
  LangModule lang(m_szModuleFolder);
  // When the list is missing but the language module loaded, no menu appears and no box is shown.
  if (!lang.ok() || m_contactList == nullptr) {
    if (!lang.ok())
      MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return nullptr;
  }
  // 2
  wxListCtrl* list = m_contactList;
  long row = -1;
  wxPoint point;
  // A mouse menu goes to the row under the pointer, or -1 if the pointer is off any row.
  if (!byKey) {
    point = list->ScreenToClient(screenPoint);
    int flags = 0;
    row = list->HitTest(point, flags);
    if (!(flags & wxLIST_HITTEST_ONITEM)) row = -1;
  } else if (list->GetSelectedItemCount() > 0) {
    wxRect r;
    long top = list->GetTopItem();
    if (top >= 0 && list->GetItemRect(top, r)) point = wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  } else {
    wxSize client = list->GetClientSize();
    point = wxPoint(client.x / 2, client.y / 2);
  }
  // at is reported in screen coordinates for TrackContextMenu.
  if (at != nullptr) *at = list->ClientToScreen(point);
  // 3
  std::unique_ptr<wxMenu> menu = BuildContextMenu(lang, true);
  // 4
  TreeNodeRef node = SelectedNodeRef();
  if (ClassOf(node) == NodeClass::Root) return nullptr;
  // 5-7
  ListMenuPlan plan =
      ListContextMenuPlan(node, list->GetSelectedItemCount(), row >= 0, MenuContextNow());
  // The edit commands are set from the plan even when no menu is shown.
  if (plan.setEdit) SetEditCommands(plan.edit);
  if (!plan.show) return nullptr;
  if (plan.removeVCard)
    if (wxMenuItem* item = menu->FindItem(kCmdVCardExport)) menu->Destroy(item);
  // With an out parameter, the states are returned and applied when the menu is tracked; otherwise
  // they are applied to the menu here.
  if (items != nullptr)
    *items = plan.items;
  else
    ApplyMenuItems(*menu, plan.items);
  return menu;
}

std::unique_ptr<wxMenu> CLSTDialog::PrepareTreeMenu(const wxPoint& screenPoint, MenuItems* items) {
  // 1
  ResetDestinationSide();
  if (m_treeCtrl == nullptr) return nullptr;
  m_treeCtrl->SetFocus();
  UpdateCommandsForTreeFocus();
  // Marks that the tree, not the list, raised the current menu.
  m_bTreeClicked = 1;
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return nullptr;
  }
  // 2
  int flags = 0;
  wxTreeItemId item = m_treeCtrl->HitTest(m_treeCtrl->ScreenToClient(screenPoint), flags);
  // Only a hit on a label or an icon opens a menu. Indent or blank space gives none.
  if (!item.IsOk() || !(flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMICON)))
    return nullptr;
  m_treeCtrl->SetFocus();
  std::unique_ptr<wxMenu> menu = BuildContextMenu(lang, false);
  // 3
  m_treeCtrl->SelectItem(item);
  // 4
  MenuItems states = TreeContextMenuItems(NodeRefOf(item), MenuContextNow());
  if (items != nullptr)
    *items = states;
  else
    ApplyMenuItems(*menu, states);
  return menu;
}

void CLSTDialog::TrimContextMenu(wxMenu& popup) {
  // Removes the Add submenu at position 0, along with Copy, Paste and Export where present.
  if (popup.GetMenuItemCount() > 0) popup.Destroy(popup.FindItemByPosition(0));
  for (int id : {kCmdCopy, kCmdPaste, kCmdVCardExport})
    if (wxMenuItem* item = popup.FindItem(id)) popup.Destroy(item);
}

void CLSTDialog::TrackContextMenu(wxMenu& popup, const wxPoint& screenPoint,
                                  const MenuItems& items) {
  ApplyMenuItems(popup, items);
  // The menu takes window coordinates, so the screen point is converted first.
  lst::ui::PopupMenuKeepingFocus(this, &popup, ScreenToClient(screenPoint));
}

void CLSTDialog::TrackTreeContextMenu(wxMenu& popup, const wxPoint& screenPoint,
                                      const MenuItems& items) {
  // The language module is loaded only to check that it exists, and a box is shown if it does not.
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  ApplyMenuItems(popup, items);
  lst::ui::PopupMenuKeepingFocus(this, &popup, ScreenToClient(screenPoint));
}

void CLSTDialog::OnContactListContextMenu(const wxPoint& screenPoint, bool byKey) {
  wxPoint at;
  MenuItems items;
  if (std::unique_ptr<wxMenu> menu = PrepareContactListMenu(screenPoint, byKey, &at, &items))
    TrackContextMenu(*menu, at, items);
}

void CLSTDialog::OnTreeContextMenu(const wxPoint& screenPoint) {
  MenuItems items;
  if (std::unique_ptr<wxMenu> menu = PrepareTreeMenu(screenPoint, &items))
    TrackTreeContextMenu(*menu, screenPoint, items);
}

void CLSTDialog::OnContextMenuEvent(wxContextMenuEvent& event) {
  wxPoint at = event.GetPosition();
  // A keyboard-invoked menu arrives at wxDefaultPosition, so the mouse position is used in its
  // place.
  bool byKey = at == wxDefaultPosition;
  if (byKey) at = wxGetMousePosition();
  switch (ControlIdOf(event.GetEventObject())) {
    case kIdContactList:
      OnContactListContextMenu(at, byKey);
      break;
    case kIdTree:
      // The tree ignores keyboard-invoked menus.
      if (!byKey) OnTreeContextMenu(at);
      break;
    default:
      event.Skip();  // the destination lists have menus of their own
  }
}

// --- status texts ---

void CLSTDialog::OnMenuHighlight(wxMenuEvent& event) {
  // wxID_NONE, sent when the highlight leaves the menus, is treated as 0 and clears the status
  // pane.
  int id = event.GetMenuId() == wxID_NONE ? 0 : event.GetMenuId();
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  wxString text;
  // An upload command shows its own label, except when that label equals string 307.
  if (IsUploadCommand(id)) {
    wxMenuItem* item = GetMenuBar() != nullptr ? GetMenuBar()->FindItem(id) : nullptr;
    if (item != nullptr && item->GetItemLabelText() != Wx(lang.Text(nullptr, 307)))
      text = item->GetItemLabelText();
  } else if (unsigned string = MenuStatusString(id, m_bVCardAvailable != 0, lst::IsVistaOrLater())) {
    text = Wx(lang.Text(OwnerHandle(), string));
  }
  if (m_statusBar != nullptr) m_statusBar->SetStatusText(text, 0);
  if (id != 0) m_nLastHighlightedCommand = id;
}

// --- check marks of Default Configuration ---

void CLSTDialog::OnUpdateDataSource(int id) {
  // The four data-source ids are consecutive. The setting stored is 1 to 4; for example, the
  // private id plus 2 stores 3.
  for (int other = kCmdDataSourcePrivate; other <= kCmdDataSourcePrivate + 3; ++other)
    CheckItem(other, other == id);
  m_nSettingValue = id - kCmdDataSourcePrivate + 1;
  SyncDwordSetting(kDataSourceValue, true);
}

void CLSTDialog::OnUpdateTypeSelection(int id) {
  for (int other : {kCmdTypeFax, kCmdTypeMail, kCmdTypeBoth}) CheckItem(other, other == id);
  // Fax stores 2, mail stores 1 and both stores 3.
  m_nSettingValue = id == kCmdTypeFax ? 2 : id == kCmdTypeMail ? 1 : 3;
  SyncDwordSetting(kDestinationSelection, true);
}

// --- Delete and activation ---

void CLSTDialog::OnDeleteCommand() {
  // A row chosen with the mouse while its list had no focus: the list takes it.
  wxListCtrl* target = nullptr;
  // A pending delete target is used once and its flag cleared; mail is checked before fax.
  if (m_bMailDeleteTarget != 0) {
    target = m_selectedEmail;
    m_bMailDeleteTarget = 0;
  } else if (m_bFaxDeleteTarget != 0) {
    target = m_selectedFax;
    m_bFaxDeleteTarget = 0;
  }
  if (target != nullptr) {
    target->SetFocus();
  } else if (HasFocusIn(m_selectedFax)) {
    target = m_selectedFax;
  } else if (HasFocusIn(m_selectedEmail)) {
    target = m_selectedEmail;
  }
  // A destination list is handled before the contact list, and the tree comes last.
  if (target != nullptr && target == m_selectedFax)
    RemoveSelectedFaxDestinations();
  else if (target != nullptr)
    RemoveSelectedEmailDestinations();
  else if (HasFocusIn(m_contactList))
    DeleteSelectedItems(false);
  else if (HasFocusIn(m_treeCtrl))
    DeleteSelectedItems(true);
}

void CLSTDialog::OnActivate(wxActivateEvent& event) {
  // Skip lets the default activation handling run as well.
  event.Skip();
  // X11 has no per-window system menu whose Restore, Minimize and Move to set.
  if (!event.GetActive() || m_contactList == nullptr ||
      m_contactList->GetSelectedItemCount() == 0)
    return;
  // On activation, focus goes back to the contact list only when a row is selected.
  m_contactList->SetFocus();
  RefreshCommandState();
}

// --- keys ---

void CLSTDialog::OnCharHook(wxKeyEvent& event) {
  int key = event.GetKeyCode();
  if (key == WXK_WINDOWS_MENU || key == WXK_MENU) {
    wxWindow* focus = lst::ui::FocusedWindow();
    int control = ControlIdOf(focus);
    if (control == kIdContactList) {
      OnContactListContextMenu(wxDefaultPosition, true);
      return;
    }
    if (control == kIdSelectedFax || control == kIdSelectedEmail) {
      // The destination lists show their own menus for the same key.
      wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, control, wxDefaultPosition);
      menu.SetEventObject(focus);
      focus->GetEventHandler()->ProcessEvent(menu);
      return;
    }
  }
  if (key == WXK_F1) {
    OnHelpInfo();
    return;
  }
  // The accelerators run a command only while its menu-bar item is enabled.
  int command = 0;
  // Modifiers must match exactly, so Ctrl+Shift+C and Shift+Delete are not taken.
  if (event.GetModifiers() == wxMOD_CONTROL) {
    command = key == 'A' ? kCmdSelectAll : key == 'C' ? kCmdCopy : key == 'V' ? kCmdPaste : 0;
  } else if (event.GetModifiers() == wxMOD_NONE && key == WXK_DELETE) {
    command = kCmdDelete;
  }
  if (command != 0) {
    wxMenuBar* bar = GetMenuBar();
    if (bar != nullptr && bar->FindItem(command) != nullptr && bar->IsEnabled(command)) {
      wxCommandEvent run(wxEVT_MENU, command);
      run.SetEventObject(this);
      ProcessWindowEvent(run);
    }
    // The key is consumed even when its command is disabled, so the control never sees it.
    return;
  }
  event.Skip();
}

// --- help ---

void CLSTDialog::HelpDeleter::operator()(wxHtmlHelpController* help) const { delete help; }

bool CLSTDialog::ShowHelp(int contextId) {
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoHelpLanguageModule, kCaptionAddressBook, MB_ICONERROR);
    return false;
  }
  // The help book's file name is language string 238, joined to the module folder. The module is
  // freed once the name is read.
  std::string name = lang.Text(OwnerHandle(), 238);
  std::string path = lst::JoinPath(m_szModuleFolder, name);
  lang.Free();
  if (name.empty() || !lst::FileExists(path)) {
    ShowLangMessage(341, 574, MB_ICONERROR);
    return false;
  }
  // The controller is created once and reused by later calls.
  if (!m_help) {
    // The book is a zip archive read through wx's file systems.
    static const bool zipReadable = [] {
      // Runs once per process, so the zip handler is added a single time.
      wxFileSystem::AddHandler(new wxZipFSHandler);
      return true;
    }();
    (void)zipReadable;
    m_help.reset(new wxHtmlHelpController(wxHF_DEFAULT_STYLE, this));
    if (!m_help->AddBook(wxString::FromUTF8(path.c_str()))) {
      // A book that fails to load is dropped, so the next call tries again.
      m_help.reset();
      ShowLangMessage(341, 574, MB_ICONERROR);
      return false;
    }
  }
  // Context 0 shows the index; any other id shows that help topic.
  if (contextId != 0)
    m_help->Display(contextId);
  else
    m_help->DisplayIndex();
  return true;
}

void CLSTDialog::OnHelpButton(wxCommandEvent&) { ShowHelp(kHelpContext); }

void CLSTDialog::OnHelpContents(wxCommandEvent&) { ShowHelp(0); }

bool CLSTDialog::OnHelpInfo() {
  // Returns true even when help is suppressed.
  if (m_bHelpSuppressed == 0) ShowHelp(0);
  return true;
}

void CLSTDialog::BindMenusAndKeys() {
  // The context menu is bound on the panel, which the controls' menu events reach by propagation.
  m_panel->Bind(wxEVT_CONTEXT_MENU, &CLSTDialog::OnContextMenuEvent, this);
  Bind(wxEVT_MENU_HIGHLIGHT, &CLSTDialog::OnMenuHighlight, this);
  Bind(wxEVT_CHAR_HOOK, &CLSTDialog::OnCharHook, this);
  Bind(wxEVT_BUTTON, &CLSTDialog::OnHelpButton, this, kIdHelpButton);
  Bind(wxEVT_MENU, &CLSTDialog::OnHelpContents, this, kCmdHelpContents);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnDeleteCommand(); }, kCmdDelete);
  Bind(wxEVT_ACTIVATE, &CLSTDialog::OnActivate, this);
  // Data Source and Type Selection have no commands: choosing one only sets its marks.
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { OnUpdateDataSource(e.GetId()); },
       kCmdDataSourcePrivate, kCmdDataSourcePrivate + 3);
  // Each id in both ranges goes to its update handler.
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { OnUpdateTypeSelection(e.GetId()); }, kCmdTypeFax,
       kCmdTypeBoth);
}

}  // namespace lst::core
