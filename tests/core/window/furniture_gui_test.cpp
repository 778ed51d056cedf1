// The main window's furniture, tree, start book, bars, sorting and small dialogs,
// with a language module whose string n reads "#n".
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "common/controls/colored_list.h"
#include "common/controls/splitter.h"
#include "common/langmodule.h"
#include "common/ui/dispatch.h"
#include "common/ui/wxstart.h"
#include "core/window/lst_dialog.h"
#include "core/window/small_dialogs.h"
#include "core/window/viewer_session.h"
#include "platform/registry.h"
#include "tests/core/window/folder_dialog.h"
#include "tests/core/window/window_script.h"
#include "tests/harness/harness.h"

namespace fs = std::filesystem;
using namespace lst::core;
using lst::test::BoxRecorder;
using lst::test::Command;
using lst::test::Script;

namespace {

// Creates or opens the key under HKEY_CURRENT_USER and stores a REG_SZ value. Because the
// ASSERT_EQ sits in a void helper, a failure returns from this helper only, and the calling test
// goes on.
void PutText(const std::string& keyPath, const std::string& name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr),
            (LONG)ERROR_SUCCESS);
  // The size includes the terminating NUL, so "10" is stored as 3 bytes.
  RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

std::string GetText(const std::string& keyPath, const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return "<no key>";
  // The buffer starts zeroed and only 63 of its 64 bytes are offered to the query, so even a value
  // that fills them all still ends in a NUL.
  char buf[64] = {};
  DWORD size = sizeof buf - 1, type = 0;
  LONG rc = RegQueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buf) : "<none>";
}

// A null item gives "<missing>", so a mismatch is reported by EXPECT_EQ instead of a null
// dereference.
std::string Label(wxMenuItem* item) {
  return item != nullptr ? item->GetItemLabel().utf8_string() : "<missing>";
}

// Presses a bar at its middle, moves it by (dx, dy) and releases it there.
void DragBar(wxWindow* bar, int dx, int dy) {
  // Positions are relative to the bar itself. A 3x400 bar, for example, is pressed at (1,200). The
  // three events are processed in order, synchronously, through the bar's own handler, with no
  // real mouse involved.
  wxPoint mid(bar->GetSize().x / 2, bar->GetSize().y / 2);
  for (auto [type, at] : {std::pair{wxEVT_LEFT_DOWN, mid}, {wxEVT_MOTION, mid + wxPoint(dx, dy)},
                          {wxEVT_LEFT_UP, mid + wxPoint(dx, dy)}}) {
    wxMouseEvent e(type);
    e.SetPosition(at);
    e.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(e);
  }
}

// Each test starts from fresh module state, a running wx and code page 1252. The code-page scope
// lives until TearDown.
class FurnitureTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    ResetModuleState();
    ASSERT_TRUE(lst::ui::EnsureWx());
    codePage_ = std::make_unique<lst::test::CodePageScope>(1252);
  }
  void TearDown() override {
    // The code-page scope is released before the base teardown runs, so the code page is restored
    // first.
    codePage_.reset();
    ListaraTest::TearDown();
  }
  // Runs the window with the "#n" language, the steps given, then Exit.
  void Run(std::vector<Script::Step> steps, const std::string& folder = VIEWER_HASH_LANG_DIR) {
    lst::test::FolderDialog dialog(folder, "FurnitureTest");
    dialog_ = &dialog;
    steps.push_back([](wxFrame* f) {
      Command(f, kCmdExit);
      return true;
    });
    Script script(std::move(steps));
    dialog.DoModal();
    // Checks both that every step ran and that the script did not stop on its timeout.
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.timedOut);
    dialog_ = nullptr;
  }
  lst::test::FolderDialog* dialog_ = nullptr;
  std::unique_ptr<lst::test::CodePageScope> codePage_;
};

TEST_F(FurnitureTest, MenuTextsBarsAndColumns) {
  BoxRecorder rec;
  Run({[&](wxFrame* f) {
    wxMenuBar* bar = f->GetMenuBar();
    EXPECT_EQ(bar->GetMenuLabel(0).utf8_string(), "#169");
    EXPECT_EQ(bar->GetMenuLabel(4).utf8_string(), "#194");
    struct Item {
      int id;
      const char* text;
    } items[] = {{32771, "#245"}, {32774, "#248"}, {32853, "#307"}, {32836, "#378"},
                 {32838, "#380"}, {32783, "#174"}, {32781, "#178"}, {59392, "#180"},
                 {32788, "#185"}, {32789, "#253"}, {32790, "#254"}, {32793, "#190"},
                 {32846, "#499"}, {32852, "#473"}, {32795, "#193"}, {32797, "#196"}};
    // The streamed id names the menu item that failed, because several items share the same kind
    // of text.
    for (const Item& i : items) EXPECT_EQ(Label(bar->FindItem(i.id)), i.text) << i.id;
    wxMenu* file = bar->GetMenu(0);
    EXPECT_EQ(Label(file->FindItemByPosition(6)), "#249");
    EXPECT_EQ(Label(file->FindItemByPosition(8)), "#172");
    EXPECT_EQ(Label(file->FindItemByPosition(9)), "#173");
    EXPECT_FALSE(bar->IsEnabled(32853));  // no device key
    EXPECT_FALSE(bar->IsEnabled(32838));
    wxMenu* view = bar->GetMenu(2);
    EXPECT_EQ(Label(view->FindItemByPosition(8)), "#186");
    EXPECT_EQ(Label(view->FindItemByPosition(9)), "#469");
    // Without the furigana column: five items and a separator, three columns.
    wxMenu* sortBy = view->FindItemByPosition(8)->GetSubMenu();
    EXPECT_EQ(sortBy->GetMenuItemCount(), 6u);
    EXPECT_EQ(bar->FindItem(32830), nullptr);
    EXPECT_EQ(dialog_->m_contactList->GetColumnCount(), 3);
    wxListItem col;
    col.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH);
    dialog_->m_contactList->GetColumn(1, col);
    EXPECT_EQ(col.GetText().utf8_string(), "#68");
    EXPECT_EQ(col.GetWidth(), 107);
    EXPECT_GT(dialog_->m_contactList->m_nBandStart, 0);
    // Tool bar and status bar: children of the client area.
    auto* tools = dynamic_cast<wxToolBar*>(f->FindWindow(19879));
    EXPECT_NE(tools, nullptr);
    EXPECT_EQ(f->GetToolBar(), nullptr);
    if (tools != nullptr) {
      EXPECT_EQ(tools->GetToolsCount(), 8u);
      EXPECT_EQ(tools->GetToolByPos(7)->GetId(), 32775);
      // The tool bar sits at a fixed offset inside the panel, not at the frame's origin, because
      // it is a plain child window.
      EXPECT_EQ(tools->GetPosition(), wxPoint(7, 12));
    }
    auto* status = dynamic_cast<wxStatusBar*>(f->FindWindow(2121));
    EXPECT_NE(status, nullptr);
    if (status != nullptr) {
      EXPECT_EQ(status->GetFieldsCount(), 2);
      wxRect st = status->GetRect();
      // The bottom of a wxRect is inclusive (y + height - 1). With y=580 and height=20, the bottom
      // is 599, and adding 1 gives 600, the panel's client height.
      EXPECT_EQ(st.GetBottom() + 1, dialog_->m_panel->GetClientSize().y);
      // The status bar is left-aligned with the tree rather than with the panel edge.
      EXPECT_EQ(st.x, dialog_->m_treeCtrl->GetPosition().x);
    }
    // Outside selection mode the destination area is gone; the start-up's tree
    // and list (3h - 20 high) are then placed by the bar toggles: H - 65 high.
    EXPECT_EQ(f->FindWindow(3031), nullptr);
    EXPECT_EQ(f->FindWindow(3029), nullptr);
    EXPECT_EQ(dialog_->m_treeCtrl->GetSize().y, dialog_->m_panel->GetClientSize().y - 65);
    return true;
  }});
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(FurnitureTest, UploadSubmenuListsTheDevices) {
  BoxRecorder rec;
  // The values are written before Run because the Upload submenu is filled while the window starts
  // up.
  PutText("#515", "Name0", "First & Co");
  PutText("#515", "Name1", "Second");
  PutText("#515", "Address1", "10.0.0.2");
  PutText("#515", "Last Selected IP", "10.0.0.2");
  PutText("#517", "Last RetName", "Second");
  Run({[&](wxFrame* f) {
    wxMenuBar* bar = f->GetMenuBar();
    EXPECT_TRUE(bar->IsEnabled(32853));
    // GetItemLabelText strips mnemonic markers. Getting "First & Co" back shows the ampersand was
    // kept as literal text.
    EXPECT_EQ(bar->FindItem(32853)->GetItemLabelText().utf8_string(), "First & Co");
    // The second entry, whose Address1 matches Last Selected IP, is the checked one, at position
    // 1.
    EXPECT_TRUE(bar->IsChecked(32854));
    EXPECT_EQ(dialog_->m_nCheckedUploadPosition, 1);
    EXPECT_EQ(dialog_->m_nLastHighlightedCommand, 32853);
    return true;
  }});
}

TEST_F(FurnitureTest, TreeAndStartBookByStartMode) {
  BoxRecorder rec;
  // The stored selection 1006 matters only for the case whose start mode is 2, which picks "#63"
  // instead of the default "#59".
  PutText("#517\\Stickiness", "DefaultAddressBookSelection", "1006");
  struct Case {
    const char* ini;
    const char* selected;
  } cases[] = {{nullptr, "#59"}, {"[#47]\n#45=2\n", "#63"}, {"[#47]\n#45=3\n", "#59"},
               {"[#47]\n#45=12\n", "#59"}};
  for (const Case& c : cases) {
    // The first case writes no ini, so the window starts without one. Each later case overwrites
    // the file before its Run.
    if (c.ini != nullptr) lst::test::WriteFile(install_ + "/#44", c.ini);
    std::string selected;
    size_t count = 0;
    Run({[&](wxFrame*) {
      wxTreeCtrl* tree = dialog_->m_treeCtrl;
      selected = tree->GetItemText(tree->GetSelection()).utf8_string();
      count = tree->GetCount();
      return true;
    }});
    EXPECT_EQ(selected, c.selected) << (c.ini ? c.ini : "no ini");
    // The tree has 16 nodes whatever the start mode.
    EXPECT_EQ(count, 16u);
  }
  // Start mode 2: closing saves the selected book; with the root selected nothing.
  lst::test::WriteFile(install_ + "/#44", "[#47]\n#45=2\n");
  Run({[&](wxFrame*) {
    wxTreeCtrl* tree = dialog_->m_treeCtrl;
    tree->SelectItem(wxTreeItemId(dialog_->m_deviceItem));
    return true;
  }});
  // Selecting the device node before Exit replaced the stored 1006 with 1003.
  EXPECT_EQ(GetText("#517\\Stickiness", "DefaultAddressBookSelection"), "1003");
  Run({[&](wxFrame*) {
    dialog_->m_treeCtrl->SelectItem(wxTreeItemId(dialog_->m_rootItem));
    return true;
  }});
  // With the root selected, closing writes nothing, so the value from the previous run is still
  // there.
  EXPECT_EQ(GetText("#517\\Stickiness", "DefaultAddressBookSelection"), "1003");
  // Selection mode with start mode 2: the private book.
  Session().selectionMode = 1;
  std::strcpy(Session().printerName, "printer");
  std::string selected;
  Run({[&](wxFrame*) {
    selected = dialog_->m_treeCtrl->GetItemText(dialog_->m_treeCtrl->GetSelection()).utf8_string();
    return true;
  }});
  EXPECT_EQ(selected, "#59");
}

TEST_F(FurnitureTest, TreeBarDragMovesThePanesAndStoresItsOffset) {
  BoxRecorder rec;
  // The stored offset is read at start-up and moves the bar before any drag.
  PutText("#519", "SplitOffset", "10");
  Run({[&](wxFrame*) {
    auto* bar = dialog_->m_treeBar;
    wxRect tree = dialog_->m_treeCtrl->GetRect(), list = dialog_->m_contactList->GetRect();
    EXPECT_EQ(tree.width, 180 + 10);  // moved by the stored offset
    DragBar(bar, 20, 0);
    EXPECT_EQ(dialog_->m_treeCtrl->GetSize().x, tree.width + 20);
    EXPECT_EQ(dialog_->m_contactList->GetPosition().x, list.x + 20);
    // The list's right edge stays put, so the list narrows by exactly what the tree gains.
    EXPECT_EQ(dialog_->m_contactList->GetRect().GetRight(), list.GetRight());
    return true;
  }});
  // The stored value is the cumulative offset: 10 at start plus the 20-pixel drag gives 30.
  EXPECT_EQ(GetText("#519", "SplitOffset"), "30");
  // An offset beyond a third of the tree's width is ignored.
  PutText("#519", "SplitOffset", "61");
  Run({[&](wxFrame*) {
    EXPECT_EQ(dialog_->m_treeCtrl->GetSize().x, 180);
    return true;
  }});
}

TEST_F(FurnitureTest, SelectionModeBarsMoveTheDestinationArea) {
  BoxRecorder rec;
  Session().selectionMode = 1;
  std::strcpy(Session().printerName, "printer");
  Run({[&](wxFrame* f) {
    EXPECT_NE(f->FindWindow(3031), nullptr);
    auto* fax = dialog_->m_selectedFax;
    auto* mail = dialog_->m_selectedEmail;
    wxRect tree = dialog_->m_treeCtrl->GetRect(), faxRect = fax->GetRect();
    // A vertical drag of the area bar makes the tree 10 taller and pushes the fax list down by the
    // same 10.
    DragBar(dialog_->m_areaBar, 0, 10);
    EXPECT_EQ(dialog_->m_treeCtrl->GetSize().y, tree.height + 10);
    EXPECT_EQ(fax->GetPosition().y, faxRect.y + 10);
    wxRect mailRect = mail->GetRect();
    faxRect = fax->GetRect();
    wxPoint label = f->FindWindow(3042)->GetPosition();
    // A horizontal drag of the destination bar narrows the fax list and moves the e-mail list and
    // label 3042 left by the same 15.
    DragBar(dialog_->m_destBar, -15, 0);
    EXPECT_EQ(fax->GetSize().x, faxRect.width - 15);
    EXPECT_EQ(mail->GetPosition().x, mailRect.x - 15);
    EXPECT_EQ(f->FindWindow(3042)->GetPosition().x, label.x - 15);
    // The labels fit their texts; OK and the Remove buttons start disabled.
    EXPECT_EQ(f->FindWindow(3043)->GetLabel().utf8_string(), "#575");
    EXPECT_FALSE(f->FindWindow(3034)->IsEnabled());
    EXPECT_FALSE(f->FindWindow(3032)->IsEnabled());
    return true;
  }});
  // Only the vertical drag's 10 is stored under SplitOffset3.
  EXPECT_EQ(GetText("#519", "SplitOffset3"), "10");
  // The horizontal drop made bar 3028 3 pixels wide at the list's edge: its
  // centre stands 1 pixel left of where it was created.
  EXPECT_EQ(GetText("#519", "SplitOffset2"), "-16");
  // Stored offsets that would leave a pane without height or width count as 0.
  PutText("#519", "SplitOffset3", "-5000");
  PutText("#519", "SplitOffset2", "5000");
  Run({[&](wxFrame*) {
    // The out-of-range 5000 was reset to 0, leaving the e-mail list and the tree with a positive
    // size.
    EXPECT_EQ(dialog_->m_nHorzSplitOffset, 0);
    EXPECT_GT(dialog_->m_selectedEmail->GetSize().x, 0);
    EXPECT_GT(dialog_->m_treeCtrl->GetSize().y, 0);
    return true;
  }});
}

TEST_F(FurnitureTest, SortByAndHeaderClicksSortTheRows) {
  BoxRecorder rec;
  // Fax values 3, 1, 2 and e-mail values c@, b@, a@ are chosen so that each sort key gives a
  // different row order.
  ContactListItem a{"adams", "3", "c@", ""}, b{"Baker", "1", "b@", ""}, c{"carter", "2", "a@", ""};
  auto order = [&] {
    std::string s;
    for (long i = 0; i < dialog_->m_contactList->GetItemCount(); ++i)
      s += dialog_->m_contactList->GetItemText(i).utf8_string()[0];
    return s;
  };
  // First letters of the selected rows, and of the focused one.
  auto selected = [&] {
    std::string s;
    wxListCtrl* list = dialog_->m_contactList;
    // Walks the selected rows with GetNextItem from -1, then adds the focused row after "/".
    // "Ba/a" means Baker and adams are selected, and adams has the focus.
    for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
         i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
      s += list->GetItemText(i).utf8_string()[0];
    long f = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    return s + "/" + (f >= 0 ? list->GetItemText(f).utf8_string().substr(0, 1) : "");
  };
  auto click = [&](int column) {
    wxListEvent e(wxEVT_LIST_COL_CLICK, kIdContactList);
    e.m_col = column;
    e.SetEventObject(dialog_->m_contactList);
    dialog_->m_contactList->GetEventHandler()->ProcessEvent(e);
  };
  Run({[&](wxFrame* f) {
    // The window owns its rows (a view change opens the node again and frees them).
    dialog_->m_rows = {new ContactListItem(c), new ContactListItem(a), new ContactListItem(b)};
    dialog_->SortContactList();
    // The name sort ignores case: adams, Baker, carter. A plain byte order would put Baker first.
    EXPECT_EQ(order(), "aBc");
    // The selection and the focus stay on their rows.
    dialog_->m_contactList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    dialog_->m_contactList->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Command(f, kCmdSortByFax);
    // Ascending fax values 1, 2, 3 give Baker, carter, adams.
    EXPECT_EQ(order(), "Bca");
    EXPECT_EQ(selected(), "Ba/a");
    wxMenuBar* bar = f->GetMenuBar();
    EXPECT_TRUE(bar->IsChecked(kCmdSortByFax));
    EXPECT_FALSE(bar->IsChecked(kCmdSortByName));
    Command(f, kCmdSortDescending);
    // The same key descending gives adams, carter, Baker. The selection follows its rows rather
    // than staying on row positions.
    EXPECT_EQ(order(), "acB");
    EXPECT_EQ(selected(), "aB/a");
    EXPECT_TRUE(bar->IsChecked(kCmdSortDescending));
    EXPECT_FALSE(bar->IsChecked(kCmdSortAscending));
    // The Fax header again: ascending; the Name header: by name, order kept.
    click(1);
    // Clicking the header of the column already sorted flips the direction back to ascending.
    EXPECT_EQ(order(), "Bca");
    EXPECT_TRUE(bar->IsChecked(kCmdSortAscending));
    click(2);
    // E-mail ascending (a@, b@, c@) gives carter, Baker, adams, and the direction stays ascending.
    EXPECT_EQ(order(), "cBa");
    EXPECT_EQ(selected(), "Ba/a");
    EXPECT_TRUE(bar->IsChecked(kCmdSortByEmail));
    EXPECT_FALSE(bar->IsChecked(kCmdSortByFax));
    // The views open the node again, so their order is checked on a store book
    // (BookOpeningTest.ViewSwitchesKeepTheSortOrder).
    click(0);
    EXPECT_EQ(order(), "aBc");
    // The list is emptied before Exit so the closing window shows no rows.
    dialog_->m_rows.clear();
    dialog_->ShowRows();
    return true;
  }});
  // The last header click, on column 0, leaves the sort field stored in the app as 0 after the
  // window closes.
  EXPECT_EQ(TheApp().m_nSortField, 0);
}

TEST_F(FurnitureTest, ProgressDialogCancelAndWorkerClose) {
  BoxRecorder rec;
  class Deleting : public CLSTDeleting {
   public:
    // The override points the dialog at the "#n" language folder, so its title and text read "#71"
    // and "#74".
    bool GetModuleFolder() override {
      std::strcpy(m_szModuleFolder, VIEWER_HASH_LANG_DIR);
      return true;
    }
  };
  Run({[&](wxFrame* f) {
    auto* d = new Deleting;
    // The frame is disabled first, and the test checks that hiding the dialog enables it again.
    f->Enable(false);
    EXPECT_TRUE(d->CreateModeless(f));
    EXPECT_EQ(d->GetTitle().utf8_string(), "#71");
    EXPECT_EQ(d->m_text->GetLabel().utf8_string(), "#74");
    wxCommandEvent cancel(wxEVT_BUTTON, 2);
    d->ProcessWindowEvent(cancel);
    d->ProcessWindowEvent(cancel);
    d->Close();  // and the close box
    // Two Cancel presses and a Close still leave the flag at 1.
    EXPECT_EQ(d->m_bCancel.load(), 1);
    EXPECT_FALSE(d->IsShown());
    EXPECT_TRUE(f->IsEnabled());
    d->Destroy();

    // The worker's close request, from its own thread.
    auto* e = new Deleting;
    f->Enable(false);
    EXPECT_TRUE(e->CreateModeless(f));
    EXPECT_EQ(e->m_bCancel.load(), 0);
    // RequestClose is called from another thread. The test then pumps events until the dialog
    // hides, so it does not assume the close happens during the worker's own call.
    std::thread worker([e] { e->RequestClose(); });
    worker.join();
    lst::ui::PumpUntil([e] { return !e->IsShown(); });
    EXPECT_EQ(e->m_bCancel.load(), 1);
    EXPECT_TRUE(f->IsEnabled());
    e->Destroy();
    return true;
  }});
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(FurnitureTest, AboutBoxVersionCases) {
  BoxRecorder rec;
  class About : public CAbout {
   public:
    std::string LanguageFolder() override { return VIEWER_HASH_LANG_DIR; }
  };
  struct Case {
    const char* ini;
    const char* label;
    const char* value;
    bool placed;
  } cases[] = {{"[LST]\nAppVersion=2.1\n", "#547", "2.1", true},
               {"[Other]\nx=1\n", "", "Application Version value", false},
               {nullptr, "", "Application Version value", false}};
  for (const Case& c : cases) {
    // The file from an earlier case is removed first, so the "#596" file holds only the current
    // case's ini, if any.
    fs::remove(install_ + "/#596");
    if (c.ini != nullptr) lst::test::WriteFile(install_ + "/#596", c.ini);
    About about;
    ASSERT_TRUE(about.OnInitDialog());
    // Only an [LST] section with AppVersion fills the label with "#547", puts the value text at
    // (204,78), and replaces the placeholder text.
    EXPECT_EQ(about.m_version->GetLabel().utf8_string(), c.label);
    EXPECT_EQ(about.m_versionValue->GetLabel().utf8_string(), c.value);
    EXPECT_EQ(about.m_versionValue->GetPosition() == wxPoint(204, 78), c.placed);
    EXPECT_EQ(about.GetTitle().utf8_string(), "#352");
    // The title and the dialog rectangle are the same in all three cases.
    EXPECT_EQ(about.GetRect(), wxRect(13, 13, 470, 294));
  }
  EXPECT_TRUE(rec.boxes.empty());
}

// The window as a user sees it, with the product's own strings (for a look):
// LISTARA_SHOT names the PNG; LISTARA_SHOT_MODE "selection" opens selection
// mode, "about" the About box.
TEST_F(FurnitureTest, Screenshot) {
  // The test is skipped unless LISTARA_SHOT names the output file.
  const char* out = std::getenv("LISTARA_SHOT");
  if (out == nullptr) GTEST_SKIP() << "set LISTARA_SHOT to a PNG path";
  std::string mode = std::getenv("LISTARA_SHOT_MODE") ? std::getenv("LISTARA_SHOT_MODE") : "";
  BoxRecorder rec;
  if (mode == "selection") {
    Session().selectionMode = 1;
    std::strcpy(Session().printerName, "printer");
  }
  if (mode == "about") {
    lst::test::WriteFile(install_ + "/listara.ini", "[LST]\nAppVersion=2.1\n");
    class About : public CAbout {
     public:
      explicit About(std::string folder) : folder_(std::move(folder)) {}
      std::string LanguageFolder() override { return folder_; }
      std::string folder_;
    } about(common_);
    // The install folder is given with its trailing slash, matching how the ini path is built from
    // it.
    InstallFolder() = install_ + "/";
    ASSERT_TRUE(about.OnInitDialog());
    about.Show();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    // Events are pumped for 800 ms so the box is painted before the screen is captured.
    lst::ui::PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
    lst::test::SaveScreen(about.GetScreenRect(), out);
    return;
  }
  // The Wait step runs first, so the capture happens after painting. The common_ folder replaces
  // the "#n" language, so the shot shows real strings.
  Run({lst::test::Wait(800), [&](wxFrame* f) {
         lst::test::SaveScreen(f->GetScreenRect(), out);
         return true;
       }},
      common_);
}

}  // namespace
