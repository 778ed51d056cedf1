// Enabling the edit commands in the menu bar and the tool bar.
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include "common/controls/colored_list.h"
#include "common/langmodule.h"
#include "common/ui/popup_focus.h"
#include "core/window/lang_strings.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/msgbox.h"

namespace lst::core {

bool CLSTDialog::HasFocusIn(wxWindow* window) { return lst::ui::FocusIn(window); }

// Each id gets the same state in the menu bar and, when there is one, the tool bar.
void CLSTDialog::SetEditCommands(int32_t newContact, int32_t newGroup, int32_t properties,
                                 int32_t del, int32_t copy, int32_t paste) {
  const std::pair<int, int32_t> pairs[] = {{kCmdNewContact, newContact}, {kCmdNewGroup, newGroup},
                                           {kCmdProperties, properties}, {kCmdDelete, del},
                                           {kCmdCopy, copy},             {kCmdPaste, paste}};
  for (auto [id, state] : pairs) {
    // Any value other than 0 or 1, such as kEditLeave, leaves both the menu item and the tool
    // button as they were.
    if (state != 0 && state != 1) continue;
    EnableItem(id, state == 1);
    if (m_toolBar != nullptr) m_toolBar->EnableTool(id, state == 1);
  }
}

void CLSTDialog::SetEditCommands(const EditArgs& a) {
  SetEditCommands(a.newContact, a.newGroup, a.properties, a.del, a.copy, a.paste);
}

TreeNodeRef CLSTDialog::NodeRefOf(const wxTreeItemId& item) const {
  TreeNodeRef ref;
  // A missing tree or invalid item gives code 0, which ClassOf treats as the root; a top-level
  // item keeps parentCode 0.
  if (m_treeCtrl == nullptr || !item.IsOk()) return ref;
  ref.code = NodeCode(item);
  wxTreeItemId parent = m_treeCtrl->GetItemParent(item);
  if (parent.IsOk()) ref.parentCode = NodeCode(parent);
  return ref;
}

TreeNodeRef CLSTDialog::SelectedNodeRef() const {
  return m_treeCtrl != nullptr ? NodeRefOf(m_treeCtrl->GetSelection()) : TreeNodeRef{};
}

ClipboardState CLSTDialog::Clipboard() const {
  return ClipboardState{m_clipboard.contacts != 0, m_clipboard.group != 0};
}

MenuContext CLSTDialog::MenuContextNow() const {
  MenuContext c;
  c.clip = Clipboard();
  c.vcardAvailable = m_bVCardAvailable != 0;
  // A printer counts as set when the session's printer name is not empty.
  c.printerSet = Session().printerName[0] != '\0';
  c.faxCapable = m_bFaxCapable != 0;
  c.mailCapable = m_bMailCapable != 0;
  return c;
}

void CLSTDialog::DeselectAll(wxListCtrl* list) {
  if (list == nullptr) return;
  // The search restarts from -1 after each change because clearing a row changes the selected set;
  // the loop ends once no row is selected.
  for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
       i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
}

int CLSTDialog::CountSelectedItems(wxListCtrl* list) {
  if (list == nullptr) return 0;
  int n = 0;
  // Scans every row rather than relying on the control's own count.
  for (long i = 0, rows = list->GetItemCount(); i < rows; ++i)
    if (list->GetItemState(i, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED) ++n;
  return n;
}

void CLSTDialog::ResetDestinationSide() {
  // With selection mode 0 the destination lists and their remove buttons are left as they are.
  if (Session().selectionMode == 0) return;
  DeselectAll(m_selectedEmail);
  DeselectAll(m_selectedFax);
  for (int id : {kIdRemoveEmail, kIdRemoveFax})
    if (wxWindow* button = FindWindow(id)) button->Enable(false);
  m_bMailDeleteTarget = 0;
  m_bFaxDeleteTarget = 0;
}

// The counter and destination reset run before the language check, so they happen even when the
// language module is missing and no command state is set.
void CLSTDialog::RefreshCommandState() {
  // 1-3
  UpdateSelectionCounter();
  ResetDestinationSide();
  m_bTreeClicked = 0;
  // 4
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  TreeNodeRef node = SelectedNodeRef();
  NodeClass cls = ClassOf(node);
  bool groupsFolder = cls == NodeClass::PrivateGroupsFolder || cls == NodeClass::OtherGroupsFolder;
  // Without the contact list both counts are 0, which yields the no-selection rows.
  int rows = m_contactList != nullptr ? m_contactList->GetItemCount() : 0;
  // 5
  if (RefreshEnablesSelectAll(rows, groupsFolder)) EnableItem(kCmdSelectAll, true);
  // 6
  int selected = m_contactList != nullptr ? m_contactList->GetSelectedItemCount() : 0;
  CommandStates states =
      RefreshCommandStates(cls, selected, HasFocusIn(m_contactList), Clipboard());
  SetEditCommands(states.edit);
  // vCard export is touched only while vCard is available and the row does not say unchanged.
  if (m_bVCardAvailable != 0 && states.vcardExport != kEditLeave)
    EnableItem(kCmdVCardExport, states.vcardExport == 1);
  // 7
  lang.Free();
  if (m_contactList != nullptr) m_contactList->Refresh();
}

void CLSTDialog::UpdateSelectAllCommand() {
  // Select All is on only while one of the two destination lists holds the focus.
  EnableItem(kCmdSelectAll, HasFocusIn(m_selectedFax) || HasFocusIn(m_selectedEmail));
}

}  // namespace lst::core
