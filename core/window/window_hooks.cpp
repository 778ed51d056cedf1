// Opening the selected node again.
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

}  // namespace lst::core
