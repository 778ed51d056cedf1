// Commands of the window that the layout and the drag handlers call but whose
// own logic lives with the command enabling, the clipboard and the destination
// adders.  Until those are built these do the least that keeps the callers
// right; each stand-in is marked.
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include "common/controls/colored_list.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"

namespace lst::core {

void CLSTDialog::ReopenCurrentNode() {
  // wx raises no selection event for the node already selected: the handler
  // bound to the tree runs with old item = new item.
  if (m_treeCtrl == nullptr) return;
  wxTreeItemId item = m_treeCtrl->GetSelection();
  if (!item.IsOk()) return;
  wxTreeEvent event(wxEVT_TREE_SEL_CHANGED, m_treeCtrl, item);
  event.SetOldItem(item);
  m_treeCtrl->GetEventHandler()->ProcessEvent(event);
}

// Stand-in: the command enabling's own setter.
void CLSTDialog::SetEditCommands(int32_t newContact, int32_t newGroup, int32_t properties,
                                 int32_t del, int32_t copy, int32_t paste) {
  const struct {
    int state, command;
  } pairs[] = {{newContact, kCmdNewContact},
               {newGroup, kCmdNewGroup},
               {properties, kCmdProperties},
               {del, kCmdDelete},
               {copy, kCmdCopy},
               {paste, kCmdPaste}};
  for (const auto& p : pairs) {
    if (p.state != 0 && p.state != 1) continue;
    EnableItem(p.command, p.state == 1);
    if (m_toolBar != nullptr) m_toolBar->EnableTool(p.command, p.state == 1);
  }
}

// Stand-in: the command enabling's own.
void CLSTDialog::DeselectAll(wxListCtrl* list) {
  if (list == nullptr) return;
  for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
       i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
}

// Stand-in: the command enabling's own.
void CLSTDialog::ResetDestinationSide() {
  if (Session().selectionMode == 0) return;
  DeselectAll(m_selectedEmail);
  DeselectAll(m_selectedFax);
  for (int id : {kIdRemoveEmail, kIdRemoveFax})
    if (wxWindow* b = m_panel->FindWindow(id)) b->Enable(false);
}

// Stand-in: the enabling table of the edit commands.
void CLSTDialog::RefreshCommandState() { UpdateSelectionCounter(); }

// Stand-ins: the clipboard's copy and paste.
void CLSTDialog::CopyToClipboard() {}
void CLSTDialog::PasteFromClipboard() {}

// Stand-ins: the destination adders, their limit message and the OK button.
void CLSTDialog::AddFaxDestinations() {}
void CLSTDialog::AddEmailDestinations() {}
void CLSTDialog::ShowDestinationLimitMessage() {}
void CLSTDialog::UpdateOkButton() {}

}  // namespace lst::core
