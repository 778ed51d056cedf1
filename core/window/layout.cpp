// The main window's layout: resizing, the size limit, the two bar toggles and
// the views of the contact list.
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include "common/controls/colored_list.h"
#include "common/controls/splitter.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/winver.h"

namespace lst::core {

using lst::controls::RectOf;
using lst::controls::WxRect;

namespace {

// A null window yields an empty Rect.
Rect RectOfWindow(wxWindow* w) { return w != nullptr ? RectOf(w->GetRect()) : Rect{}; }

void Place(wxWindow* w, const Rect& r) {
  if (w != nullptr) w->SetSize(WxRect(r));
}

}  // namespace

wxString CLSTDialog::BackgroundPicturePath() const {
  return wxString::FromUTF8((InstallFolder() + "blue_whi.bmp").c_str());
}

// Snapshots the current pane rectangles as the planners' input. The destination-area fields are
// read only in selection mode and otherwise keep their defaults.
LayoutInput CLSTDialog::CurrentLayout() const {
  LayoutInput in;
  wxSize client = m_panel->GetClientSize();
  in.width = client.x;
  in.height = client.y;
  in.toolBar = m_bToolBarVisible != 0;
  in.statusBar = m_bStatusBarVisible != 0;
  in.selectionMode = Session().selectionMode != 0;
  in.okAtStartUp = RectOf(m_okRectAtStartUp);
  in.destBarPlaceholder = RectOf(m_destBarPlaceholder);
  PaneRects& p = in.now;
  // Controls are found by id on the panel, and a missing one gives an empty rect.
  auto child = [this](int id) { return RectOfWindow(m_panel->FindWindow(id)); };
  p.tree = RectOfWindow(m_treeCtrl);
  p.list = RectOfWindow(m_contactList);
  p.treeBar = RectOfWindow(m_treeBar);
  if (in.selectionMode) {
    p.fax = RectOfWindow(m_selectedFax);
    p.email = RectOfWindow(m_selectedEmail);
    p.destBar = RectOfWindow(m_destBar);
    p.areaBar = RectOfWindow(m_areaBar);
    p.removeFax = child(kIdRemoveFax);
    p.removeEmail = child(kIdRemoveEmail);
    p.ok = child(kIdConfirm);
    p.cancel = child(kIdCancelButton);
    p.help = child(kIdHelpButton);
    p.emailIcon = child(kIdEmailIcon);
    p.emailLabel = child(kIdEmailLabel);
  }
  return in;
}

void CLSTDialog::PlacePanes(const PaneRects& p, bool destinationArea) {
  Place(m_treeCtrl, p.tree);
  Place(m_contactList, p.list);
  Place(m_treeBar, p.treeBar);
  // Outside the destination area only the tree, the list and the tree bar move.
  if (!destinationArea) return;
  auto child = [this](int id) { return m_panel->FindWindow(id); };
  Place(m_selectedFax, p.fax);
  Place(m_selectedEmail, p.email);
  Place(m_destBar, p.destBar);
  Place(m_areaBar, p.areaBar);
  Place(child(kIdRemoveFax), p.removeFax);
  Place(child(kIdRemoveEmail), p.removeEmail);
  Place(child(kIdConfirm), p.ok);
  Place(child(kIdCancelButton), p.cancel);
  Place(child(kIdHelpButton), p.help);
  Place(child(kIdEmailIcon), p.emailIcon);
  Place(child(kIdEmailLabel), p.emailLabel);
}

void CLSTDialog::PlaceStatusBar() {
  if (m_statusBar == nullptr || m_treeCtrl == nullptr) return;
  wxSize client = m_panel->GetClientSize();
  // The rectangle comes from the tree's rectangle, the client size and the bar's preferred height.
  Place(m_statusBar, StatusBarRect(RectOf(m_treeCtrl->GetRect()), client.x, client.y,
                                   m_statusBar->GetBestSize().y));
}

void CLSTDialog::ApplySizeHints() {
  wxSize client = GetClientSize();
  // An empty result clears the minimum size through wxDefaultSize.
  auto min = MinTrackSize(m_sizeLimit, client.x, client.y);
  SetMinSize(min ? wxSize(min->first, min->second) : wxDefaultSize);
}

void CLSTDialog::OnSize(wxSizeEvent& event) {
  event.Skip();  // the default handling fits the client area's panel
  // Nothing is laid out before initialisation or without a panel.
  if (m_bInitialised == 0 || m_panel == nullptr) return;
  wxSize client = GetClientSize();
  m_panel->SetSize(client);
  LayOutWindow(client.x, client.y);
}

void CLSTDialog::LayOutWindow(int width, int height) {
  if (m_bInitialised == 0) return;
  // 1
  ApplySizeLimit(m_sizeLimit, width, height);
  ApplySizeHints();
  // 2
  bool normal = !IsMaximized() && !IsIconized();
  // The destination bar may save its position only while the window is neither maximised nor
  // minimised.
  if (m_destBar != nullptr) m_destBar->m_bSaveAllowed = normal ? 1 : 0;
  // 3, 4
  LayoutInput in = CurrentLayout();
  // The given size replaces the panel size CurrentLayout read, since the panel may not have been
  // resized yet.
  in.width = width;
  in.height = height;
  ResizeResult r = PlanResize(in);
  m_nToolBarHeight = r.toolBarHeight;
  PlacePanes(r.panes, in.selectionMode);
  // 5
  m_panel->Update();
  // 6
  Place(m_panel->FindWindow(kIdToolBarLine), r.line);
  // 7
  PlaceStatusBar();
  // 8
  if (in.selectionMode) {
    // This lambda hides the width parameter inside the block. It returns 0 for a control that does
    // not exist.
    auto width = [this](int id) {
      wxWindow* w = m_panel->FindWindow(id);
      return w != nullptr ? w->GetSize().x : 0;
    };
    if (m_destBar != nullptr)
      m_destBar->SetDragRange(r.panes.fax.width() - width(kIdFaxIcon) - width(kIdFaxLabel),
                              r.panes.email.width() - width(kIdEmailIcon) - width(kIdEmailLabel),
                              r.panes.fax.right, 0);
    if (m_areaBar != nullptr) m_areaBar->SetDragRange(100, 70, m_areaBar->GetPosition().y, 0);
    m_panel->Refresh();
  }
  // 9
  if (normal) {
    // The screen rectangle is saved as left, top, right, bottom. Example: left 10 with width 500
    // gives right 510.
    wxRect w = GetScreenRect();
    SaveWindowRect(
        {w.GetLeft(), w.GetTop(), w.GetLeft() + w.GetWidth(), w.GetTop() + w.GetHeight()});
  }
}

// wxWidgets expects a paint handler to create a wxPaintDC, even when nothing is drawn.
void CLSTDialog::OnPaint(wxPaintEvent&) { wxPaintDC dc(this); }

void CLSTDialog::EnableCloseCommands(bool enable) {
  EnableItem(kCmdExit, enable);
  EnableCloseButton(enable);
}

// --- the bar toggles ---

void CLSTDialog::OnToggleToolBar(wxCommandEvent&) {
  // The plan is made from the state before the toggle, and the flag is then set to the opposite of
  // in.toolBar.
  LayoutInput in = CurrentLayout();
  ResizeResult r = PlanToolBarToggle(in);
  m_bToolBarVisible = in.toolBar ? 0 : 1;
  if (m_toolBar != nullptr) m_toolBar->Show(m_bToolBarVisible != 0);
  if (wxWindow* line = m_panel->FindWindow(kIdToolBarLine)) line->Show(m_bToolBarVisible != 0);
  m_nToolBarHeight = r.toolBarHeight;
  // Only the tree, the list and the tree bar move here, never the destination area.
  PlacePanes(r.panes, false);
  // The status bar is repositioned only outside selection mode and only while it is shown.
  if (!in.selectionMode && m_bStatusBarVisible != 0) PlaceStatusBar();
  m_panel->Update();
  OnUpdateToolBar();
}

void CLSTDialog::OnToggleStatusBar(wxCommandEvent&) {
  LayoutInput in = CurrentLayout();
  ResizeResult r = PlanStatusBarToggle(in);
  // The status toggle also moves the destination area in selection mode, because it passes
  // in.selectionMode.
  m_bStatusBarVisible = in.statusBar ? 0 : 1;
  if (m_statusBar != nullptr) m_statusBar->Show(m_bStatusBarVisible != 0);
  PlacePanes(r.panes, in.selectionMode);
  if (m_bStatusBarVisible != 0) PlaceStatusBar();
  m_panel->Update();
  OnUpdateStatusBar();
}

// --- views ---

void CLSTDialog::ApplyViewCommand(int command) {
  // The command is recorded and its menu item checked even when no list exists yet.
  m_nViewCommand = command;
  CheckItem(command, true);
  if (m_contactList == nullptr) return;
  lst::OsVersion os = lst::GetOsVersion();
  ViewPlan plan = PlanViewCommand(command, os.nt && os.major == 6, Session().printerName[0] != '\0',
                                  m_bSmallIconRedraw);
  // plan.view indexes this array, so ListView's order must match these four styles.
  static const long kStyles[] = {wxLC_ICON, wxLC_SMALL_ICON, wxLC_LIST, wxLC_REPORT};
  // Freeze and Thaw hide the intermediate redraws while the view changes.
  m_panel->Freeze();
  SetContactListView(kStyles[static_cast<int>(plan.view)]);
  lst::controls::CColoredListCtrl* list = m_contactList;
  // A negative colouring or redrawFlag leaves that setting unchanged.
  if (plan.colouring >= 0) list->SetColouring(plan.colouring != 0);
  list->SetBackgroundPicture(plan.picture ? BackgroundPicturePath() : wxString());
  list->SetTextColour(*wxBLACK);
  if (plan.view == ListView::LargeIcons) list->SetImageList(m_largeImages, wxIMAGE_LIST_NORMAL);
  m_bSmallIconView = plan.smallIconView;
  if (plan.redrawFlag >= 0) m_bSmallIconRedraw = plan.redrawFlag;
  if (plan.reselectNode) ReopenCurrentNode();
  m_panel->Thaw();
}

}  // namespace lst::core
