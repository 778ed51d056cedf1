// The main window's resize, size limit, bar toggles and views; drags driven by
// handler calls; Select All and the tool bar's tips.  Language strings read "#n".
// The tree's selection opens books: the store holds a private book with a
// contact and an empty device book, so that opening them shows no box.
#include <wx/dcmemory.h>
#include <wx/generic/dragimgg.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "common/controls/colored_list.h"
#include "common/controls/splitter.h"
#include "common/ui/dispatch.h"
#include "common/ui/wxstart.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "tests/core/window/folder_dialog.h"
#include "tests/core/window/window_script.h"
#include "tests/harness/harness.h"
#include "tests/store/store_fixture.h"

using namespace lst::core;
using lst::test::BoxRecorder;
using lst::test::Command;
using lst::test::Script;

namespace {

// Records the commands that drops and focus changes run.
class RecordingDialog : public lst::test::FolderDialog {
 public:
  using FolderDialog::FolderDialog;
  std::vector<std::string> calls;
  std::string Selected() {
    wxTreeItemId item = m_treeCtrl->GetSelection();
    return item.IsOk() ? m_treeCtrl->GetItemText(item).utf8_string() : "";
  }
  void CopyToClipboard() override { calls.push_back("copy"); }
  void PasteFromClipboard() override { calls.push_back("paste " + Selected()); }
  void AddFaxDestinations() override { calls.push_back("fax"); }
  void AddEmailDestinations() override { calls.push_back("mail"); }
  bool UpdateOkButton() override {
    calls.push_back("ok");
    return false;
  }
  void RefreshCommandState() override { ++refreshes; }
  void ReopenCurrentNode() override { ++reopened; }
  int refreshes = 0;
  int reopened = 0;
};

wxTreeItemId ChildWithCode(RecordingDialog& d, const wxTreeItemId& parent, int32_t code) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = d.m_treeCtrl->GetFirstChild(parent, cookie); c.IsOk();
       c = d.m_treeCtrl->GetNextChild(parent, cookie))
    if (d.NodeCode(c) == code) return c;
  return {};
}

// The middle of a tree node, in the panel's coordinates.
wxPoint PanelPointOf(RecordingDialog& d, const wxTreeItemId& item) {
  wxRect r;
  d.m_treeCtrl->GetBoundingRect(item, r, true);
  return d.m_panel->ScreenToClient(
      d.m_treeCtrl->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2)));
}

wxPoint PanelMiddleOf(RecordingDialog& d, wxWindow* w) {
  wxRect r = w->GetScreenRect();
  return d.m_panel->ScreenToClient(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
}

void Mouse(RecordingDialog& d, wxEventType type, const wxPoint& at) {
  wxMouseEvent e(type);
  e.SetPosition(at);
  e.SetEventObject(d.m_panel);
  if (type == wxEVT_LEFT_UP)
    d.OnLButtonUp(e);
  else
    d.OnMouseMove(e);
}

void BeginListDrag(RecordingDialog& d, long row) {
  wxListEvent e(wxEVT_LIST_BEGIN_DRAG, kIdContactList);
  e.m_itemIndex = row;
  e.m_pointDrag = wxPoint(20, 30);
  e.SetEventObject(d.m_contactList);
  d.OnListBeginDrag(e);
}

void BeginTreeDrag(RecordingDialog& d, const wxTreeItemId& item) {
  wxTreeEvent e(wxEVT_TREE_BEGIN_DRAG, d.m_treeCtrl, item);
  e.SetPoint(wxPoint(10, 10));
  d.OnTreeBeginDrag(e);
}

void SelectRows(RecordingDialog& d, std::initializer_list<long> rows) {
  d.DeselectAll(d.m_contactList);
  for (long r : rows)
    d.m_contactList->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// A capture by another program: wx's own screen capture keeps the first
// picture it took in a process.
void SaveScreen(wxWindow* w, const std::string& path) {
  w->Update();
  wxRect r = w->GetScreenRect();
  std::string command = "import -window root -crop " + std::to_string(r.width) + "x" +
                        std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                        std::to_string(r.y) + " " + path;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

std::string Boxes(const BoxRecorder& rec) {
  std::string all;
  for (const auto& b : rec.boxes) all += b.caption + ": " + b.text + "\n";
  return all;
}

class LayoutTest : public lst::test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ResetModuleState();
    ASSERT_TRUE(lst::ui::EnsureWx());
    codePage_ = std::make_unique<lst::test::CodePageScope>(1252);
    // A caller's printer asks for a book with contacts; the device node opens
    // its copy instead of asking for a device.
    ASSERT_GT(AddNamed("Anna", "Berg"), 0);
    ASSERT_TRUE(lst::store::OpenWithRetry(api_.Open, api_.Close, lst::test::kPublic, 'r'));
    api_.Close();
  }
  void TearDown() override {
    codePage_.reset();
    StoreTest::TearDown();
  }
  void Selection() {
    Session().selectionMode = 1;
    std::strcpy(Session().printerName, "printer");
  }
  void Run(std::vector<Script::Step> steps, const std::string& folder = VIEWER_HASH_LANG_DIR) {
    RecordingDialog dialog(folder, "LayoutTest");
    d_ = &dialog;
    steps.push_back([](wxFrame* f) {
      Command(f, kCmdExit);
      return true;
    });
    Script script(std::move(steps));
    dialog.DoModal();
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.timedOut);
    d_ = nullptr;
  }
  // Rows with the given images, shown in the contact list (the window owns them).
  void ShowRows(std::initializer_list<int> images) {
    d_->ClearRows();
    int n = 0;
    for (int image : images)
      d_->m_rows.push_back(
          new ContactListItem{"row" + std::to_string(n), "1", "a@b", "", ++n, image});
    d_->ShowRows();
  }
  // A step that resizes the client area and waits until the window has it.
  Script::Step Resize(int w, int h) {
    auto asked = std::make_shared<bool>(false);
    return [this, w, h, asked](wxFrame* f) {
      if (!*asked) {
        *asked = true;
        f->SetClientSize(w, h);
      }
      return d_->m_panel->GetClientSize() == wxSize(w, h) &&
             d_->m_treeCtrl->GetPosition().y == d_->m_nToolBarHeight;
    };
  }
  RecordingDialog* d_ = nullptr;
  std::unique_ptr<lst::test::CodePageScope> codePage_;
};

TEST_F(LayoutTest, ResizeTogglesAndSizeLimit) {
  BoxRecorder rec;
  wxRect tree0;
  Run({[&](wxFrame*) {
         tree0 = d_->m_treeCtrl->GetRect();
         return true;
       },
       Resize(800, 600),
       [&](wxFrame* f) {
         wxRect tree = d_->m_treeCtrl->GetRect(), list = d_->m_contactList->GetRect();
         EXPECT_EQ(tree, wxRect(tree0.x, 41, tree0.width, 600 - 65));
         EXPECT_EQ(list.y, 41);
         EXPECT_EQ(list.width, 800 - tree.GetRight() - 1 - d_->m_treeBar->GetSize().x - 10);
         EXPECT_EQ(d_->m_treeBar->GetRect(), wxRect(tree.GetRight() + 1, 41, 5, 600 - 65));
         wxRect status = d_->m_statusBar->GetRect();
         EXPECT_EQ(status.GetBottom() + 1, 600);
         EXPECT_EQ(status.x, tree.x);
         EXPECT_EQ(status.GetRight() + 1, 800);
         EXPECT_FALSE(d_->m_sizeLimit.active);
         // Tool bar off: the panes start at 12, H - 30 high.
         Command(f, kCmdToolBar);
         EXPECT_FALSE(d_->m_toolBar->IsShown());
         EXPECT_FALSE(f->GetMenuBar()->IsChecked(kCmdToolBar));
         EXPECT_EQ(d_->m_treeCtrl->GetRect(), wxRect(tree0.x, 12, tree0.width, 600 - 30));
         // Status bar off as well: H - 14.
         Command(f, kCmdStatusBar);
         EXPECT_FALSE(d_->m_statusBar->IsShown());
         EXPECT_EQ(d_->m_treeCtrl->GetSize().y, 600 - 14);
         EXPECT_EQ(d_->m_contactList->GetSize().y, 600 - 14);
         // A resize with both hidden: the bar 3027 takes the whole height.
         d_->LayOutWindow(800, 600);
         EXPECT_EQ(d_->m_treeCtrl->GetSize().y, 600 - 10);
         EXPECT_EQ(d_->m_treeBar->GetSize().y, 600);
         // Both back: as after the first resize.
         Command(f, kCmdToolBar);
         Command(f, kCmdStatusBar);
         EXPECT_TRUE(d_->m_statusBar->IsShown());
         EXPECT_TRUE(f->GetMenuBar()->IsChecked(kCmdStatusBar));
         EXPECT_EQ(d_->m_treeCtrl->GetRect(), tree);
         EXPECT_EQ(d_->m_statusBar->GetRect().GetBottom() + 1, 600);
         return true;
       },
       // Narrowed below 500 while 600 high: no lower than 600 while narrower.
       Resize(480, 600),
       [&](wxFrame* f) {
         EXPECT_TRUE(d_->m_sizeLimit.active);
         EXPECT_EQ(d_->m_sizeLimit.minHeight, 600);
         EXPECT_EQ(f->GetMinSize(), wxSize(500, 600));
         return true;
       },
       Resize(640, 620),
       [&](wxFrame* f) {
         EXPECT_EQ(f->GetMinSize(), wxDefaultSize);
         return true;
       }});
  EXPECT_TRUE(rec.boxes.empty()) << Boxes(rec);
}

TEST_F(LayoutTest, ResizeInSelectionMode) {
  BoxRecorder rec;
  Selection();
  Run({Resize(800, 600), [&](wxFrame* f) {
         wxRect ok0 = d_->m_okRectAtStartUp;
         wxRect ok = f->FindWindow(kIdConfirm)->GetRect();
         EXPECT_EQ(ok, wxRect(800 - ok0.x, 600 - 47, ok0.width, ok0.height));
         EXPECT_EQ(f->FindWindow(kIdCancelButton)->GetPosition().x, ok.x + ok0.width + 25);
         EXPECT_EQ(f->FindWindow(kIdHelpButton)->GetPosition().x, ok.x + 2 * (ok0.width + 25));
         EXPECT_EQ(f->FindWindow(kIdRemoveFax)->GetPosition().y, 600 - 85);
         wxRect fax = d_->m_selectedFax->GetRect();
         EXPECT_EQ(fax.height, 600 - fax.y - 90);
         EXPECT_EQ(d_->m_selectedEmail->GetSize().x, 800 - fax.GetRight() - 1 - 20);
         EXPECT_EQ(d_->m_destBar->GetRect(), wxRect(fax.GetRight() + 1, fax.y, 1, fax.height));
         EXPECT_EQ(d_->m_areaBar->GetSize(), wxSize(800 - 27, 2));
         // Status bar off: the lists 15 taller, the buttons 15 lower, bar 3028
         // as wide as its placeholder.
         Command(f, kCmdStatusBar);
         EXPECT_EQ(d_->m_selectedFax->GetSize().y, fax.height + 15);
         EXPECT_EQ(f->FindWindow(kIdConfirm)->GetPosition().y, ok.y + 15);
         EXPECT_EQ(d_->m_destBar->GetSize().x, d_->m_destBarPlaceholder.width);
         Command(f, kCmdStatusBar);
         EXPECT_EQ(d_->m_selectedFax->GetSize().y, fax.height);
         return true;
       }});
  EXPECT_TRUE(rec.boxes.empty()) << Boxes(rec);
}

TEST_F(LayoutTest, ViewsSwitchTheContactList) {
  BoxRecorder rec;
  Run({[&](wxFrame* f) {
    ShowRows({0, 1, 4});
    struct Case {
      int command;
      long style;
      bool picture;
    } cases[] = {{kCmdViewLargeIcons, wxLC_ICON, false},
                 {kCmdViewSmallIcons, wxLC_SMALL_ICON, true},
                 {kCmdViewList, wxLC_LIST, true},
                 {kCmdViewDetails, wxLC_REPORT, true}};
    for (const Case& c : cases) {
      int before = d_->reopened;
      Command(f, c.command);
      auto* list = d_->m_contactList;
      EXPECT_TRUE(list->HasFlag(c.style)) << c.command;
      EXPECT_EQ(list->IsVirtual(), c.style == wxLC_REPORT);
      EXPECT_EQ(list->GetItemCount(), 3);
      EXPECT_EQ(list->BackgroundPicturePath().empty(), !c.picture) << c.command;
      EXPECT_EQ(list->m_bColouring, 0);  // no caller's printer
      EXPECT_EQ(d_->reopened, before + 1) << c.command;
      EXPECT_TRUE(f->GetMenuBar()->IsChecked(c.command));
      EXPECT_EQ(d_->m_bSmallIconView, c.command == kCmdViewSmallIcons ? 1 : 0);
    }
    // After a refill applied Small Icons, choosing it again does not reselect
    // until another view was chosen.
    d_->m_bSmallIconRedraw = 1;
    int before = d_->reopened;
    Command(f, kCmdViewSmallIcons);
    EXPECT_EQ(d_->reopened, before);
    EXPECT_EQ(d_->m_bSmallIconRedraw, 1);
    Command(f, kCmdViewList);
    EXPECT_EQ(d_->m_bSmallIconRedraw, 0);
    EXPECT_EQ(d_->reopened, before + 1);
    Command(f, kCmdViewDetails);
    return true;
  }});
  EXPECT_TRUE(rec.boxes.empty()) << Boxes(rec);
}

TEST_F(LayoutTest, DragsOntoTheTree) {
  BoxRecorder rec;
  Run({[&](wxFrame*) {
    auto& d = *d_;
    wxTreeCtrl* tree = d.m_treeCtrl;
    wxTreeItemId priv(d.m_privateItem), device(d.m_deviceItem);
    wxTreeItemId privGroups = ChildWithCode(d, priv, kNodePrivateGroups);
    wxTreeItemId devGroups = ChildWithCode(d, device, kNodeDeviceGroups);
    wxTreeItemId group = d.InsertTreeNode(privGroups, 4, "Team", 1);
    wxTreeItemId devGroup = d.InsertTreeNode(devGroups, 7, "Sales", 1);
    tree->ExpandAll();
    tree->Update();
    ShowRows({0, 1, 4});

    // Three rows onto a private group: copied there, the group selected.
    SelectRows(d, {0, 1, 2});
    BeginListDrag(d, 0);
    EXPECT_EQ(d.m_bListDrag, 1);
    EXPECT_NE(d.m_dragImage, nullptr);
    if (d.m_dragImage == nullptr) return true;
    EXPECT_TRUE(d.m_panel->HasCapture());
    // Several rows: bitmap 3041 (32 x 32) as the image.
    EXPECT_EQ(d.m_dragImage->GetImageRect(wxPoint()).GetSize(), wxSize(32, 32));
    Mouse(d, wxEVT_MOTION, PanelPointOf(d, group));
    Mouse(d, wxEVT_LEFT_UP, PanelPointOf(d, group));
    EXPECT_EQ(d.calls, (std::vector<std::string>{"copy", "paste Team"}));
    EXPECT_EQ(d.Selected(), "Team");
    EXPECT_EQ(d.m_bListDrag, 0);
    EXPECT_EQ(d.m_dragImage, nullptr);
    EXPECT_FALSE(d.m_panel->HasCapture());

    // Onto the device book or the root: copied, nothing pasted.  One row: the
    // image of the row itself.
    for (const wxTreeItemId& target : {device, tree->GetRootItem()}) {
      d.calls.clear();
      ShowRows({0, 1});
      SelectRows(d, {0});
      BeginListDrag(d, 0);
      EXPECT_NE(d.m_dragImage->GetImageRect(wxPoint()).GetSize(), wxSize(32, 32));
      Mouse(d, wxEVT_LEFT_UP, PanelPointOf(d, target));
      EXPECT_EQ(d.calls, (std::vector<std::string>{"copy"}));
    }
    // Onto the empty area of the tree, and beside it: no paste either.
    d.calls.clear();
    BeginListDrag(d, 0);
    wxRect t = tree->GetRect();
    Mouse(d, wxEVT_LEFT_UP, wxPoint(t.x + 5, t.GetBottom() - 5));
    EXPECT_EQ(d.calls, (std::vector<std::string>{"copy"}));
    d.calls.clear();
    BeginListDrag(d, 0);
    Mouse(d, wxEVT_LEFT_UP, PanelMiddleOf(d, d.m_contactList));
    EXPECT_TRUE(d.calls.empty());

    // Rows of a groups folder go to the private book or groups folder only.
    tree->SelectItem(privGroups);
    ShowRows({4, 4});
    SelectRows(d, {0});
    for (auto [target, pasted] : {std::pair{group, false}, {privGroups, true}}) {
      tree->SelectItem(privGroups);
      d.calls.clear();
      BeginListDrag(d, 0);
      EXPECT_EQ(d.m_bGroupsDrag, 1);
      Mouse(d, wxEVT_LEFT_UP, PanelPointOf(d, target));
      EXPECT_EQ(d.calls.size(), pasted ? 2u : 1u);
    }
    // A groups drag that ends outside the tree leaves no trace: contacts then
    // drop on a private group again.
    tree->SelectItem(privGroups);
    BeginListDrag(d, 0);
    Mouse(d, wxEVT_LEFT_UP, PanelMiddleOf(d, d.m_contactList));
    tree->SelectItem(priv);  // opens the private book: our rows again
    ShowRows({0, 1});
    SelectRows(d, {0});
    d.calls.clear();
    BeginListDrag(d, 0);
    EXPECT_EQ(d.m_bGroupsDrag, 0);
    Mouse(d, wxEVT_LEFT_UP, PanelPointOf(d, group));
    EXPECT_EQ(d.calls, (std::vector<std::string>{"copy", "paste Team"}));

    // A book node of the tree is only selected; a device group goes to the
    // private groups folder, not into a private group.
    d.calls.clear();
    BeginTreeDrag(d, device);
    EXPECT_EQ(d.Selected(), "#60");
    EXPECT_EQ(d.m_bTreeDrag, 0);
    EXPECT_EQ(d.m_dragImage, nullptr);
    for (auto [target, pasted] : {std::pair{group, false}, {privGroups, true}}) {
      d.calls.clear();
      BeginTreeDrag(d, devGroup);
      EXPECT_EQ(d.m_bTreeDrag, 1);
      EXPECT_NE(d.m_dragImage, nullptr);
      Mouse(d, wxEVT_LEFT_UP, PanelPointOf(d, target));
      EXPECT_EQ(d.m_bTreeDrag, 0);
      std::vector<std::string> want{"copy"};
      if (pasted) want.push_back("paste #56");
      EXPECT_EQ(d.calls, want);
    }

    // A lost capture ends the drag as a refused drop.  (The paste above opened
    // the private groups folder: rows of our own again.)
    ShowRows({0, 1});
    SelectRows(d, {0});
    d.calls.clear();
    BeginListDrag(d, 0);
    wxMouseCaptureLostEvent lost(d.m_panel->GetId());
    d.OnDragCaptureLost(lost);
    EXPECT_EQ(d.m_bListDrag, 0);
    EXPECT_EQ(d.m_dragImage, nullptr);
    Mouse(d, wxEVT_LEFT_UP, PanelPointOf(d, group));
    EXPECT_TRUE(d.calls.empty());
    while (d.m_panel->HasCapture()) d.m_panel->ReleaseMouse();
    return true;
  }});
  EXPECT_TRUE(rec.boxes.empty()) << Boxes(rec);
}

TEST_F(LayoutTest, DropsOnTheDestinationLists) {
  BoxRecorder rec;
  Selection();
  Run({[&](wxFrame* f) {
    auto& d = *d_;
    auto dropAt = [&](std::initializer_list<int> images, const wxPoint& at) {
      ShowRows(images);
      std::vector<long> all;
      for (long i = 0; i < static_cast<long>(images.size()); ++i)
        d.m_contactList->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
      d.calls.clear();
      BeginListDrag(d, 0);
      Mouse(d, wxEVT_LEFT_UP, at);
      return d.calls;
    };
    using Calls = std::vector<std::string>;
    wxPoint fax = PanelMiddleOf(d, d.m_selectedFax), mail = PanelMiddleOf(d, d.m_selectedEmail);
    EXPECT_EQ(dropAt({1, 2, 3, 5, 7}, fax), (Calls{"ok"}));
    EXPECT_EQ(dropAt({1, 2, 4, 3}, fax), (Calls{"fax", "ok"}));
    EXPECT_EQ(dropAt({0, 2}, mail), (Calls{"ok"}));
    EXPECT_EQ(dropAt({0, 5}, mail), (Calls{"mail", "ok"}));
    // Below Selected Fax and left of its right edge, but over a button: only a
    // release over one of the lists counts.
    wxPoint remove = PanelMiddleOf(d, f->FindWindow(kIdRemoveFax));
    EXPECT_EQ(dropAt({4}, remove), (Calls{"ok"}));
    return true;
  }});
  EXPECT_TRUE(rec.boxes.empty()) << Boxes(rec);
}

TEST_F(LayoutTest, SelectAllSetsTheCommands) {
  BoxRecorder rec;
  Run({[&](wxFrame* f) {
    auto& d = *d_;
    wxMenuBar* bar = f->GetMenuBar();
    struct Case {
      void* node;
      bool del;
    } cases[] = {{d.m_privateItem, true}, {d.m_deviceItem, false}, {d.m_findItem, true}};
    for (const Case& c : cases) {
      d.m_treeCtrl->SelectItem(wxTreeItemId(c.node));
      ShowRows({0, 1, 4});
      bar->Enable(kCmdProperties, true);
      bar->Enable(kCmdPaste, true);
      Command(f, kCmdSelectAll);
      EXPECT_EQ(d.m_contactList->GetSelectedItemCount(), 3);
      EXPECT_EQ(d.m_bSelectAllRunning, 0);
      EXPECT_TRUE(bar->IsEnabled(kCmdCopy));
      EXPECT_EQ(bar->IsEnabled(kCmdDelete), c.del);
      EXPECT_EQ(d.m_toolBar->GetToolEnabled(kCmdDelete), c.del);
      EXPECT_FALSE(bar->IsEnabled(kCmdProperties));
      EXPECT_FALSE(bar->IsEnabled(kCmdPaste));
    }
    // A groups folder: Copy off.
    wxTreeItemId groups = ChildWithCode(d, wxTreeItemId(d.m_privateItem), kNodePrivateGroups);
    d.m_treeCtrl->SelectItem(groups);
    Command(f, kCmdSelectAll);
    EXPECT_FALSE(bar->IsEnabled(kCmdCopy));
    EXPECT_FALSE(bar->IsEnabled(kCmdDelete));
    return true;
  }});
  EXPECT_TRUE(rec.boxes.empty()) << Boxes(rec);
}

TEST_F(LayoutTest, SelectionChangesAndFocus) {
  BoxRecorder rec;
  Selection();
  Run({[&](wxFrame* f) {
    auto& d = *d_;
    ShowRows({0, 1, 4, 4});
    // Select All refreshes the commands once, not once per row.
    d.refreshes = 0;
    Command(f, kCmdSelectAll);
    EXPECT_EQ(d.m_contactList->GetSelectedItemCount(), 4);
    EXPECT_EQ(d.refreshes, 0);
    d.m_contactList->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    EXPECT_EQ(d.refreshes, 1);
    // A private group selected, the focus leaves the tree for Select Fax:
    // the group is added without a row selected.
    wxTreeItemId groups = ChildWithCode(d, wxTreeItemId(d.m_privateItem), kNodePrivateGroups);
    d.m_treeCtrl->SelectItem(d.InsertTreeNode(groups, 4, "Team", 1));
    ShowRows({0, 1});  // opening the group emptied the list
    SelectRows(d, {1});
    wxWindow* selectFax = f->FindWindow(kIdSelectFax);
    d.calls.clear();
    wxFocusEvent lost(wxEVT_KILL_FOCUS, kIdTree);
    lost.SetWindow(selectFax);
    d.OnTreeKillFocus(lost);
    EXPECT_EQ(d.calls, (std::vector<std::string>{"fax"}));
    EXPECT_EQ(d.m_contactList->GetSelectedItemCount(), 0);
    // The same with the root selected adds nothing.
    d.m_treeCtrl->SelectItem(d.m_treeCtrl->GetRootItem());
    d.calls.clear();
    d.OnTreeKillFocus(lost);
    EXPECT_TRUE(d.calls.empty());
    // The focus going to the list with rows selected refreshes the commands
    // (opening the root emptied the list).
    ShowRows({0, 1});
    SelectRows(d, {1});
    d.refreshes = 0;
    lost.SetWindow(d.m_contactList);
    d.OnTreeKillFocus(lost);
    EXPECT_EQ(d.refreshes, 1);
    return true;
  }});
  EXPECT_TRUE(rec.boxes.empty()) << Boxes(rec);
}

TEST_F(LayoutTest, SelectAllInAFocusedDestinationList) {
  BoxRecorder rec;
  Selection();
  bool focused = false;
  Run({[&](wxFrame* f) {
    auto& d = *d_;
    ShowRows({0, 1});
    SelectRows(d, {1});
    for (int i = 0; i < 3; ++i) d.m_selectedEmail->InsertItem(i, "mail");
    d.m_selectedEmail->SetFocus();
    focused = wxWindow::FindFocus() != nullptr;
    if (!focused) return true;
    Command(f, kCmdSelectAll);
    EXPECT_EQ(d.m_selectedEmail->GetSelectedItemCount(), 3);
    EXPECT_EQ(d.m_contactList->GetSelectedItemCount(), 1);
    EXPECT_FALSE(f->GetMenuBar()->IsEnabled(kCmdCopy));
    EXPECT_TRUE(f->GetMenuBar()->IsEnabled(kCmdDelete));
    d.m_selectedEmail->DeleteAllItems();
    return true;
  }});
  if (!focused) GTEST_SKIP() << "the display gives no window the focus";
}

TEST_F(LayoutTest, CloseCommandsGreyedTogether) {
  BoxRecorder rec;
  Run({[&](wxFrame* f) {
    d_->EnableCloseCommands(false);
    EXPECT_FALSE(f->GetMenuBar()->IsEnabled(kCmdExit));
    d_->EnableCloseCommands(true);
    EXPECT_TRUE(f->GetMenuBar()->IsEnabled(kCmdExit));
    return true;
  }});
}

TEST_F(LayoutTest, ToolTipsAndHoverTexts) {
  BoxRecorder rec;
  Run({[&](wxFrame*) {
    auto& d = *d_;
    EXPECT_EQ(d.m_toolBar->GetToolShortHelp(kCmdNewContact).utf8_string(), "#53");
    EXPECT_EQ(d.m_toolBar->GetToolShortHelp(kCmdRefreshBook).utf8_string(), "#240");
    EXPECT_EQ(d.m_toolBar->GetToolShortHelp(kCmdFind).utf8_string(), "#55");
    wxCommandEvent hover(wxEVT_TOOL_ENTER, kIdToolBar);
    hover.SetInt(kCmdCopy);
    d.OnToolHover(hover);
    EXPECT_EQ(d.m_statusBar->GetStatusText(0).utf8_string(), "#270");
    hover.SetInt(-1);  // the pointer left the tools
    d.OnToolHover(hover);
    EXPECT_EQ(d.m_statusBar->GetStatusText(0).utf8_string(), " ");
    return true;
  }});
  EXPECT_TRUE(rec.boxes.empty()) << Boxes(rec);
}

// LISTARA_LAYOUT_SHOTS names a folder: the window in each view and mid-drag, as PNGs.
TEST_F(LayoutTest, Screenshots) {
  const char* dir = std::getenv("LISTARA_LAYOUT_SHOTS");
  if (dir == nullptr) GTEST_SKIP() << "set LISTARA_LAYOUT_SHOTS to a folder";
  if (std::getenv("LISTARA_SHOT_MODE") != nullptr) Selection();
  std::string out = dir;
  std::vector<Script::Step> steps{Resize(760, 520), [&](wxFrame*) {
                                    ShowRows({0, 1, 4, 2, 5, 7, 3, 6});
                                    return true;
                                  }};
  const std::pair<int, const char*> views[] = {{kCmdViewLargeIcons, "large"},
                                               {kCmdViewSmallIcons, "small"},
                                               {kCmdViewList, "list"},
                                               {kCmdViewDetails, "details"}};
  for (auto [command, name] : views) {
    steps.push_back([command = command](wxFrame* f) {
      Command(f, command);
      return true;
    });
    steps.push_back(lst::test::Wait(400));
    steps.push_back([&out, name = std::string(name)](wxFrame* f) {
      SaveScreen(f, out + "/view_" + name + ".png");
      return true;
    });
  }
  steps.push_back([&](wxFrame*) {
    SelectRows(*d_, {0, 2});
    BeginListDrag(*d_, 0);
    wxTreeItemId priv(d_->m_privateItem);
    Mouse(*d_, wxEVT_MOTION, PanelPointOf(*d_, priv) + wxPoint(30, 0));
    return true;
  });
  steps.push_back(lst::test::Wait(300));
  steps.push_back([&](wxFrame* f) {
    SaveScreen(f, out + "/drag.png");
    Mouse(*d_, wxEVT_LEFT_UP, PanelMiddleOf(*d_, d_->m_contactList));
    return true;
  });
  Run(std::move(steps), common_);
}

}  // namespace
