// Dragging rows and group nodes onto the tree and the destination lists; the
// focus, click and selection handlers of the two panes; Select All.
#include <wx/dcmemory.h>
#include <wx/generic/dragimgg.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "common/controls/colored_list.h"
#include "common/controls/splitter.h"
#include "common/ui/popup_focus.h"
#include "core/window/lang_strings.h"
#include "core/window/lst_dialog.h"
#include "core/window/pictures.h"
#include "core/window/viewer_session.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"

namespace lst::core {

using lst::controls::RectOf;

namespace {

// The generic list draws its rows in a child window: both stand for the list.
bool Holds(const wxWindow* control, const wxWindow* w) {
  return control != nullptr && w != nullptr && (w == control || w->GetParent() == control);
}

bool IsDestinationList(const CLSTDialog& d, const wxWindow* w) {
  return Holds(d.m_selectedFax, w) || Holds(d.m_selectedEmail, w);
}

}  // namespace

void CLSTDialog::BindDragAndFocus() {
  m_panel->Bind(wxEVT_LIST_BEGIN_DRAG, &CLSTDialog::OnListBeginDrag, this, kIdContactList);
  m_panel->Bind(wxEVT_TREE_BEGIN_DRAG, &CLSTDialog::OnTreeBeginDrag, this, kIdTree);
  m_panel->Bind(wxEVT_MOTION, &CLSTDialog::OnMouseMove, this);
  m_panel->Bind(wxEVT_LEFT_UP, &CLSTDialog::OnLButtonUp, this);
  m_panel->Bind(wxEVT_MOUSE_CAPTURE_LOST, &CLSTDialog::OnDragCaptureLost, this);
  m_panel->Bind(wxEVT_LIST_ITEM_SELECTED, &CLSTDialog::OnListItemChanged, this, kIdContactList);
  m_panel->Bind(wxEVT_LIST_ITEM_DESELECTED, &CLSTDialog::OnListItemChanged, this, kIdContactList);
  m_treeCtrl->Bind(wxEVT_KILL_FOCUS, &CLSTDialog::OnTreeKillFocus, this);
  m_treeCtrl->Bind(wxEVT_LEFT_UP, &CLSTDialog::OnTreeClick, this);
  Bind(wxEVT_MENU, &CLSTDialog::OnSelectAll, this, kCmdSelectAll);
  BindContactList();
}

void CLSTDialog::BindContactList() {
  m_contactList->Bind(wxEVT_KILL_FOCUS, &CLSTDialog::OnListKillFocus, this);
  m_contactList->RowsWindow()->Bind(wxEVT_LEFT_UP, &CLSTDialog::OnListClick, this);
}

bool CLSTDialog::IsGroupsFolderNode(const wxTreeItemId& node, const std::string& groupsText) const {
  if (!node.IsOk()) return false;
  wxTreeItemId parent = m_treeCtrl->GetItemParent(node);
  if (!parent.IsOk() || m_treeCtrl->GetItemParent(parent) != m_treeCtrl->GetRootItem())
    return false;
  return m_treeCtrl->GetItemText(node).utf8_string() ==
         wxString::FromUTF8(lst::cp::AnsiToUtf8(groupsText).c_str()).utf8_string();
}

// --- starting a drag ---

void CLSTDialog::OnListBeginDrag(wxListEvent& event) {
  if (m_dragImage != nullptr) return;
  // 1, 2
  if (m_contactList->GetSelectedItemCount() > 1)
    m_dragImage = new wxGenericDragImage(PictureResource(3041));
  else
    m_dragImage = new wxGenericDragImage(*m_contactList, event.GetIndex());
  // 3
  wxPoint at = m_panel->ScreenToClient(m_contactList->ClientToScreen(event.GetPoint()));
  m_dragImage->BeginDrag(wxPoint(-8, -8), m_panel);
  m_dragImage->Move(at);
  m_dragImage->Show();
  // 4
  m_bListDrag = 1;
  // 5
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  m_bGroupsDrag =
      IsGroupsFolderNode(m_treeCtrl->GetSelection(), lang.Text(OwnerHandle(), 56)) ? 1 : 0;
  lang.Free();
  // 6
  if (!m_panel->HasCapture()) m_panel->CaptureMouse();
}

void CLSTDialog::OnTreeBeginDrag(wxTreeEvent& event) {
  wxTreeItemId item = event.GetItem();
  if (!item.IsOk() || m_dragImage != nullptr) return;
  // 1
  m_treeCtrl->SelectItem(item);
  // 2: a group node's great-grandparent is the root.
  wxTreeItemId up = item;
  for (int i = 0; i < 3 && up.IsOk(); ++i) up = m_treeCtrl->GetItemParent(up);
  if (!up.IsOk() || up != m_treeCtrl->GetRootItem()) return;
  m_dragImage = new wxGenericDragImage(*m_treeCtrl, item);
  m_dragImage->BeginDrag(wxPoint(10, 10), m_panel);
  m_dragImage->Move(m_panel->ScreenToClient(m_treeCtrl->ClientToScreen(event.GetPoint())));
  m_dragImage->Show();
  m_bTreeDrag = 1;
  if (!m_panel->HasCapture()) m_panel->CaptureMouse();
}

// --- following the pointer ---

void CLSTDialog::OnMouseMove(wxMouseEvent& event) {
  event.Skip();
  if ((m_bListDrag == 0 && m_bTreeDrag == 0) || m_dragImage == nullptr) return;
  // 1
  m_dragImage->Move(event.GetPosition());
  m_dragImage->Hide();
  // 2
  wxWindow* under = wxFindWindowAtPoint(m_panel->ClientToScreen(event.GetPosition()));
  wxWindow* control = nullptr;
  for (wxWindow* pane :
       {static_cast<wxWindow*>(m_treeCtrl), static_cast<wxWindow*>(m_contactList),
        static_cast<wxWindow*>(m_selectedFax), static_cast<wxWindow*>(m_selectedEmail)})
    if (Holds(pane, under)) control = pane;
  m_panel->SetCursor(control != nullptr ? wxCursor(wxCURSOR_ARROW) : wxCursor(wxCURSOR_NO_ENTRY));
  if (control != nullptr) control->Update();
  // 3
  m_dragImage->Show();
}

void CLSTDialog::EndDragImage() {
  if (m_dragImage != nullptr) {
    m_dragImage->Hide();
    m_dragImage->EndDrag();
    delete m_dragImage;
    m_dragImage = nullptr;
  }
  while (m_panel->HasCapture()) m_panel->ReleaseMouse();
  m_panel->SetCursor(wxNullCursor);
}

DropNode CLSTDialog::DropNodeAt(const wxPoint& panelPoint, wxTreeItemId* item) {
  int flags = 0;
  wxPoint at = m_treeCtrl->ScreenToClient(m_panel->ClientToScreen(panelPoint));
  wxTreeItemId node = m_treeCtrl->HitTest(at, flags);
  if ((flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                wxTREE_HITTEST_ONITEMINDENT | wxTREE_HITTEST_ONITEMRIGHT)) == 0)
    node = wxTreeItemId();
  *item = node;
  wxTreeItemId parent = node.IsOk() ? m_treeCtrl->GetItemParent(node) : wxTreeItemId();
  return ClassifyDropNode(node.IsOk(), NodeCode(node), NodeCode(parent),
                          node.IsOk() && node == m_treeCtrl->GetRootItem());
}

// --- dropping ---

void CLSTDialog::OnLButtonUp(wxMouseEvent& event) {
  const wxPoint at = event.GetPosition();
  wxWindow* under = wxFindWindowAtPoint(m_panel->ClientToScreen(at));
  const bool onTree = Holds(m_treeCtrl, under);
  auto repaintAll = [this] {
    m_panel->Refresh();
    m_panel->Update();
  };
  auto pasteOn = [this](const wxTreeItemId& item) {
    m_treeCtrl->SelectItem(item);
    PasteFromClipboard();
    if (m_contactList->GetItemCount() > 0) EnableItem(kCmdSelectAll, true);
  };
  // 1
  if (m_bListDrag != 0) {
    EndDragImage();
    if (onTree) {
      m_contactList->SetFocus();
      CopyToClipboard();
      wxTreeItemId item;
      DropNode node = DropNodeAt(at, &item);
      if (node == DropNode::None || node == DropNode::Root) {
        m_bListDrag = 0;
        repaintAll();
        return;
      }
      m_treeCtrl->SetFocus();
      bool groups = m_bGroupsDrag != 0;
      m_bGroupsDrag = 0;
      if (ListDropPastes(node, groups)) pasteOn(item);
    }
  } else if (m_bTreeDrag != 0) {
    // 2
    m_bTreeDrag = 0;
    EndDragImage();
    if (onTree) {
      CopyToClipboard();
      wxTreeItemId item;
      if (!TreeDropPastes(DropNodeAt(at, &item))) {
        repaintAll();
        return;
      }
      pasteOn(item);
    }
  }
  // 3
  if (Session().selectionMode != 0) {
    if (m_bListDrag != 0 && under != nullptr && under->GetParent() != nullptr &&
        (dynamic_cast<wxListCtrl*>(under) != nullptr ||
         dynamic_cast<wxListCtrl*>(under->GetParent()) != nullptr)) {
      // Only a release over one of the destination lists counts.
      if (IsDestinationList(*this, under)) {
        std::vector<int> images;
        for (long i = m_contactList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
             i >= 0; i = m_contactList->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
          if (static_cast<size_t>(i) < m_rows.size()) images.push_back(m_rows[i]->Image);
        wxPoint screen = m_panel->ClientToScreen(at);
        DestinationDrop drop =
            WalkDestinationDrop(screen.x, screen.y, RectOf(m_selectedFax->GetScreenRect()),
                                RectOf(m_selectedEmail->GetScreenRect()), images);
        if (drop != DestinationDrop::None) {
          m_adderState.m_bLimitExceeded = 0;
          m_adderState.m_nLimitOverflow = 0;
          if (drop == DestinationDrop::Fax)
            AddFaxDestinations();
          else
            AddEmailDestinations();
          ShowDestinationLimitMessage();  // shown once when the add went over the limit
        }
      }
      under->Refresh();
      under->Update();
    }
    UpdateOkButton();
  }
  // 4
  m_bListDrag = 0;
  repaintAll();
  event.Skip();
}

void CLSTDialog::OnDragCaptureLost(wxMouseCaptureLostEvent&) {
  // A drag whose capture was taken away ends as a refused drop.
  if (m_dragImage != nullptr) {
    m_dragImage->Hide();
    m_dragImage->EndDrag();
    delete m_dragImage;
    m_dragImage = nullptr;
  }
  m_panel->SetCursor(wxNullCursor);
  m_bListDrag = m_bTreeDrag = m_bGroupsDrag = 0;
  m_panel->Refresh();
}

// --- focus, clicks and selection changes ---

namespace {
// The window that takes the focus: the event names it where the toolkit knows it.
wxWindow* FocusTaker(const wxFocusEvent& event) {
  return event.GetWindow() != nullptr ? event.GetWindow() : lst::ui::FocusedWindow();
}
}  // namespace

void CLSTDialog::OnListKillFocus(wxFocusEvent& event) {
  event.Skip();
  wxWindow* focus = FocusTaker(event);
  // 1
  if (m_nFuriganaColumn == 1) EnableItem(kCmdSortByFurigana, true);
  // 2
  if (Holds(m_treeCtrl, focus)) UpdateCommandsForTreeFocus();
  // 3
  if (m_contactList->GetItemCount() > 0) EnableItem(kCmdSelectAll, true);
  // 4
  if (IsDestinationList(*this, focus)) UpdateSelectionCounter();
}

void CLSTDialog::OnTreeKillFocus(wxFocusEvent& event) {
  event.Skip();
  m_bTreeFocusLeft = 1;
  if (event.GetWindow() != nullptr) {
    SettleTreeFocusLoss(event.GetWindow());
    return;
  }
  // GTK names no taker when a click moves the focus: decide once the focus
  // has moved, or at the click of the Select button if that comes first.
  CallAfter([this] { SettleTreeFocusLoss(lst::ui::FocusedWindow()); });
}

void CLSTDialog::SettleTreeFocusLoss(wxWindow* focus) {
  if (m_bTreeFocusLeft == 0) return;
  m_bTreeFocusLeft = 0;
  // 1
  if (Holds(m_contactList, focus)) {
    if (m_contactList->GetSelectedItemCount() > 0) {
      m_contactList->SetFocus();
      RefreshCommandState();
    }
    return;
  }
  // 2, 3
  int id = focus != nullptr ? focus->GetId() : 0;
  if ((id != kIdSelectFax && id != kIdSelectEmail) ||
      m_treeCtrl->GetSelection() == m_treeCtrl->GetRootItem())
    return;
  DeselectAll(m_contactList);
  m_adderState.m_nLimitOverflow = 0;
  m_adderState.m_bLimitExceeded = 0;
  if (id == kIdSelectFax)
    AddFaxDestinations();
  else
    AddEmailDestinations();
  ShowDestinationLimitMessage();
}

void CLSTDialog::OnListClick(wxMouseEvent& event) {
  event.Skip();
  RefreshCommandState();
}

void CLSTDialog::OnTreeClick(wxMouseEvent& event) {
  event.Skip();
  ResetDestinationSide();
  m_treeCtrl->SetFocus();
  UpdateSelectionCounter();
  m_bTreeClicked = 1;
  UpdateCommandsForTreeFocus();
}

void CLSTDialog::OnListItemChanged(wxListEvent& event) {
  event.Skip();
  if (m_bKeepingSelection != 0) return;
  wxBusyCursor wait;
  if (m_bSelectAllRunning == 0) RefreshCommandState();
  UpdateSelectionCounter();
  ResetDestinationSide();
}

// --- Select All ---

void CLSTDialog::SelectAllItems(wxListCtrl* list) {
  if (list == nullptr) return;
  list->SetFocus();
  for (long i = 0, n = list->GetItemCount(); i < n; ++i)
    list->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void CLSTDialog::OnSelectAll(wxCommandEvent&) {
  // 1
  m_bTreeClicked = 0;
  m_bSelectAllRunning = 1;
  wxBusyCursor wait;
  // 2
  wxWindow* focus = lst::ui::FocusedWindow();
  bool destinationFocus = IsDestinationList(*this, focus);
  if (Holds(m_selectedFax, focus))
    SelectAllItems(m_selectedFax);
  else if (Holds(m_selectedEmail, focus))
    SelectAllItems(m_selectedEmail);
  else if (m_contactList != nullptr && m_contactList->HasFlag(wxLC_VIRTUAL)) {
    // One range for the whole virtual list: it reports no row, so the
    // selection handler's work runs once here.
    m_contactList->SetFocus();
    if (m_contactList->GetItemCount() > 0)
      m_contactList->SetItemState(-1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    UpdateSelectionCounter();
    ResetDestinationSide();
  } else
    SelectAllItems(m_contactList);
  // 3
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    m_bSelectAllRunning = 0;
    return;
  }
  // 4
  wxTreeItemId node = m_treeCtrl->GetSelection();
  SelectAllNode info;
  info.code = NodeCode(node);
  info.groupsFolder = IsGroupsFolderNode(node, lang.Text(OwnerHandle(), 56));
  wxTreeItemId parent = node.IsOk() ? m_treeCtrl->GetItemParent(node) : wxTreeItemId();
  wxTreeItemId grandparent = parent.IsOk() ? m_treeCtrl->GetItemParent(parent) : wxTreeItemId();
  info.privateGroup = grandparent.IsOk() && grandparent.GetID() == m_privateItem;
  // 6 is folded into the plan.
  SelectAllCommands c = PlanSelectAllCommands(info, Session().selectionMode != 0, destinationFocus);
  SetEditCommands(-1, -1, 0, c.del ? 1 : 0, c.copy ? 1 : 0, 0);
  // 5
  lang.Free();
  m_bSelectAllRunning = 0;
}

}  // namespace lst::core
