// Opening the tree's nodes in the main window on store books: rows, counters,
// columns, menus and the edit commands that follow.
#include <wx/app.h>
#include <wx/html/helpctrl.h>
#include <wx/timer.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/controls/colored_list.h"
#include "common/ui/wxstart.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/registry.h"
#include "tests/core/window/folder_dialog.h"
#include "tests/core/window/window_script.h"
#include "tests/core/window/book_window.h"
#include "tests/store/store_fixture.h"

using namespace lst::core;
using lst::test::BoxRecorder;
using lst::test::Command;
using lst::test::Script;
using lst::test::BookOpeningTest;
using lst::test::kSettingsKey;
using lst::test::PutDword;

namespace {

TEST_F(BookOpeningTest, BooksRootFindAndImportNodes) {
  BoxRecorder rec;
  AddNamed("Anna", "Berg");
  AddNamed("Carl", "Dahl");
  ASSERT_EQ(CreateGroup("Team", 1), 1);
  std::string counter;
  Run({[&](wxFrame*) {
    // The start book: the private book.
    EXPECT_EQ(w_->m_nCurrentNodeKind, kNodePrivate);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Edit(), "110000");
    EXPECT_TRUE(MenuOn(kCmdSelectAll));
    // A new contact shows after the node is opened again (no event from wx).
    AddNamed("Eva", "Fisk");
    Select(wxTreeItemId(w_->m_privateItem));
    EXPECT_EQ(Rows(), 3);
    // The root empties the list and shows 0/0.
    Select(wxTreeItemId(w_->m_rootItem));
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Counter(), "0/0");
    EXPECT_EQ(Edit(), "000000");
    EXPECT_FALSE(MenuOn(kCmdSelectAll));
    EXPECT_FALSE(w_->GetMenuBar()->GetMenu(0)->FindItemByPosition(9)->IsEnabled());
    // The find-results book without its file: an empty list, the file made by the store.
    Select(wxTreeItemId(w_->m_findItem));
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(std::filesystem::exists(Path("LSTResults.cnt")));
    EXPECT_TRUE(w_->GetMenuBar()->GetMenu(0)->FindItemByPosition(9)->IsEnabled());
    // The import book and its groups folder without files: the counters' limits.
    Select(wxTreeItemId(w_->m_importItem));
    EXPECT_EQ(Counter(), "Contacts 0/3000");
    EXPECT_FALSE(w_->GetMenuBar()->GetMenu(0)->FindItemByPosition(9)->IsEnabled());
    Select(Child(w_->m_importItem, kNodeImportGroups));
    EXPECT_EQ(Counter(), "Groups 0/200");
    EXPECT_EQ(Columns().size(), 1u);
    EXPECT_FALSE(MenuOn(kCmdSortByFax));
    // The private groups folder lists the group; New Group alone, Paste by the clipboard.
    wxTreeItemId groups = Child(w_->m_privateItem, kNodePrivateGroups);
    w_->m_clipboard.group = 1;
    Select(groups);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Edit(), "010001");
    EXPECT_EQ(w_->m_nCurrentNodeKind, kNodePrivateGroups);
    // Its group node: the members, with the group folder as the node kind.
    wxTreeItemIdValue cookie;
    wxTreeItemId team = w_->m_treeCtrl->GetFirstChild(groups, cookie);
    EXPECT_TRUE(team.IsOk());
    if (!team.IsOk()) return true;
    Select(team);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Edit(), "101110");
    EXPECT_EQ(w_->m_nCurrentNodeKind, kNodePrivateGroups);
    // Back in the private book the columns are the contact columns again.
    Select(wxTreeItemId(w_->m_privateItem));
    EXPECT_EQ(Columns().size(), 3u);
    EXPECT_TRUE(MenuOn(kCmdSortByFax));
    return true;
  }});
  EXPECT_TRUE(rec.boxes.empty()) << rec.boxes[0].text;
}

TEST_F(BookOpeningTest, CommandsFollowTheListSelection) {
  BoxRecorder rec;
  AddNamed("Anna", "Berg");
  AddNamed("Carl", "Dahl");
  Run({[&](wxFrame*) {
    auto* list = w_->m_contactList;
    list->SetFocus();
    w_->m_clipboard.contacts = 1;
    w_->RefreshCommandState();
    EXPECT_EQ(Edit(), "100001");
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    w_->RefreshCommandState();
    EXPECT_EQ(Edit(), "001110");
    EXPECT_TRUE(MenuOn(kCmdVCardExport));
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(CLSTDialog::CountSelectedItems(list), 2);
    w_->RefreshCommandState();
    EXPECT_EQ(Edit(), "000110");
    EXPECT_FALSE(MenuOn(kCmdVCardExport));
    // Values other than 0 and 1 leave item and button as they are.
    w_->SetEditCommands(0, 1, 7, -1, 1, 0);
    EXPECT_EQ(Edit(), "010110");
    // Deselecting the rows refreshes the commands through the list's events.
    CLSTDialog::DeselectAll(list);
    EXPECT_EQ(CLSTDialog::CountSelectedItems(list), 0);
    EXPECT_EQ(Edit(), "100001");
    // The tree's focus: the node table decides.
    w_->m_treeCtrl->SetFocus();
    w_->UpdateCommandsForTreeFocus();
    EXPECT_EQ(Edit(), "110001");
    return true;
  }});
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(BookOpeningTest, ViewSwitchesKeepTheSortOrder) {
  BoxRecorder rec;
  struct Row { const char *name, *fax, *mail; };
  for (Row r : {Row{"carter", "2", "a@"}, Row{"adams", "3", "c@"}, Row{"Baker", "1", "b@"}}) {
    ContactRecord c = Contact(r.name, r.name, r.fax, r.mail);
    ASSERT_EQ(Add(c), 1);
  }
  Run({[&](wxFrame* f) {
    auto* w = w_;
    auto order = [&] {
      std::string s;
      for (long i = 0; i < w->m_contactList->GetItemCount(); ++i)
        s += w->m_contactList->GetItemText(i).utf8_string()[0];
      return s;
    };
    Command(f, kCmdSortByEmail);
    Command(f, kCmdSortAscending);
    EXPECT_EQ(order(), "cBa");
    // Details shows the rows virtually, the other views as items; each view
    // opens the node again and keeps the order.
    EXPECT_TRUE(w->m_contactList->IsVirtual());
    Command(f, kCmdViewList);
    EXPECT_FALSE(w->m_contactList->IsVirtual());
    EXPECT_EQ(order(), "cBa");
    Command(f, kCmdViewLargeIcons);
    EXPECT_EQ(order(), "cBa");
    Command(f, kCmdViewDetails);
    EXPECT_TRUE(w->m_contactList->IsVirtual());
    EXPECT_EQ(w->m_contactList->GetColumnCount(), 3);
    EXPECT_EQ(order(), "cBa");
    // The new list's header still sorts.
    wxListEvent e(wxEVT_LIST_COL_CLICK, kIdContactList);
    e.m_col = 0;
    e.SetEventObject(w->m_contactList);
    w->m_contactList->GetEventHandler()->ProcessEvent(e);
    EXPECT_EQ(order(), "aBc");
    return true;
  }});
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(BookOpeningTest, FuriganaColumnFollowsTheLayouts) {
  BoxRecorder rec;
  lst::test::CodePageScope japanese(932);
  AddNamed("Anna", "Berg");
  EmptyBook("MapiConDB");
  EmptyBook("OutlookConDB");
  Run({[&](wxFrame*) {
    wxMenuBar* bar = w_->GetMenuBar();
    EXPECT_EQ(Columns().size(), 4u);
    Select(wxTreeItemId(w_->m_outlookItem));
    EXPECT_EQ(Columns(), (std::vector<std::string>{"Name", "Fax", "E-mail"}));
    EXPECT_EQ(bar->FindItem(kCmdSortByFurigana), nullptr);
    Select(wxTreeItemId(w_->m_mapiItem));
    EXPECT_EQ(Columns().size(), 4u);
    EXPECT_NE(bar->FindItem(kCmdSortByFurigana), nullptr);
    Select(wxTreeItemId(w_->m_outlookItem));
    Select(Child(w_->m_privateItem, kNodePrivateGroups));
    EXPECT_EQ(Columns().size(), 2u);
    EXPECT_NE(bar->FindItem(kCmdSortByFurigana), nullptr);
    EXPECT_TRUE(bar->IsEnabled(kCmdSortByFurigana));
    EXPECT_FALSE(bar->IsEnabled(kCmdSortByEmail));
    Select(wxTreeItemId(w_->m_privateItem));
    EXPECT_EQ(Columns().size(), 4u);
    return true;
  }});
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(BookOpeningTest, OneTouchNodeAndTheWholeBook) {
  BoxRecorder rec;
  ContactFileFixture book;
  auto& touch = book.Slot(1, "Anna", "Berg");
  touch.HasOneTouchId = 1;
  std::strcpy(touch.OneTouchId, "001");
  book.Slot(2, "Carl", "Dahl");
  Write(lst::test::kPublic, book.Build());
  int oneTouch = -1, whole = -1;
  Run({[&](wxFrame*) {
    Select(Child(w_->m_deviceItem, kNodeOneTouch));
    oneTouch = Rows();
    PutDword(kSettingsKey, "TX7731", 1);
    Select(wxTreeItemId(w_->m_deviceItem));
    Select(Child(w_->m_deviceItem, kNodeOneTouch));
    whole = Rows();
    EXPECT_EQ(w_->m_nCurrentNodeKind, kNodeOneTouch);
    EXPECT_EQ(Edit(), "000000");
    return true;
  }});
  EXPECT_EQ(oneTouch, 1);
  EXPECT_EQ(whole, 2);
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(BookOpeningTest, MapiBookImportedWhenItsCopyIsMissing) {
  BoxRecorder rec;
  std::string folder = profile_ + "/.contacts";
  lst::test::WriteFile(folder + "/a.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berg;Anna;;;\r\nFN:Anna Berg\r\n"
                       "EMAIL:anna@example.org\r\nEND:VCARD\r\n");
  lst::test::WriteFile(folder + "/b.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Dahl;Carl;;;\r\nFN:Carl Dahl\r\n"
                       "TEL;TYPE=WORK,FAX:+1 555 0100\r\nEND:VCARD\r\n");
  int rows = -1;
  bool enabled = false;
  Run({[&](wxFrame* f) {
    Select(wxTreeItemId(w_->m_mapiItem));
    rows = Rows();
    enabled = f->IsEnabled();
    return true;
  }});
  EXPECT_EQ(rows, 2);
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(std::filesystem::exists(Path("MapiConDB")));
  for (const auto& b : rec.boxes) ADD_FAILURE() << b.text;
}

TEST_F(BookOpeningTest, DeviceBookWithoutDeviceAsksForOne) {
  BoxRecorder rec;
  bool enabled = false, exitOn = false;
  Run({[&](wxFrame* f) {
    w_->m_nCheckedUploadPosition = -1;
    Select(wxTreeItemId(w_->m_deviceItem));
    enabled = f->IsEnabled();
    exitOn = w_->GetMenuBar()->IsEnabled(kCmdExit);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(w_->m_bDownloadRunning, 0);
    return true;
  }});
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(exitOn);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "No device has been selected. Choose a device first.");
}

TEST_F(BookOpeningTest, StoreHasContactsByFile) {
  BoxRecorder rec;
  AddNamed("Anna", "Berg");
  EmptyBook("MapiConDB");
  Write("OutlookConDB", "short");
  Run({[&](wxFrame*) {
    EXPECT_TRUE(w_->StoreHasContacts("LSTPrivate.cnt"));
    EXPECT_FALSE(w_->StoreHasContacts("MapiConDB"));     // its header alone
    EXPECT_FALSE(w_->StoreHasContacts("OutlookConDB"));  // too short for a header
    EXPECT_FALSE(w_->StoreHasContacts("PublicConDB"));   // no file
    return true;
  }});
  EXPECT_FALSE(std::filesystem::exists(Path("PublicConDB")));
}

}  // namespace

namespace {

wxPoint CentreOf(wxWindow* window, const wxRect& r) {
  return window->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
}

std::string LabelAt(wxMenu* menu, int pos) {
  return menu->FindItemByPosition(pos)->GetItemLabelText().utf8_string();
}

TEST_F(BookOpeningTest, ContextMenusWithoutShowingThem) {
  BoxRecorder rec;
  AddNamed("Anna", "Berg");
  AddNamed("Carl", "Dahl");
  Run({[&](wxFrame*) {
    auto* list = w_->m_contactList;
    wxPoint beside = list->ClientToScreen(wxPoint(list->GetClientSize().x - 5,
                                                  list->GetClientSize().y - 5));
    // The private book, nothing selected, beside the rows: Add with New Contact.
    std::unique_ptr<wxMenu> menu = w_->PrepareContactListMenu(beside, false, nullptr);
    EXPECT_TRUE(menu != nullptr);
    if (menu == nullptr) return true;
    EXPECT_EQ(LabelAt(menu.get(), 0), "Add");
    EXPECT_EQ(LabelAt(menu.get(), 5), "Select");
    EXPECT_EQ(LabelAt(menu.get(), 6), "Export to vCard...");
    EXPECT_TRUE(menu->FindItemByPosition(0)->IsEnabled());
    EXPECT_TRUE(menu->IsEnabled(kCmdNewContact));
    EXPECT_FALSE(menu->IsEnabled(kCmdNewGroup));
    EXPECT_FALSE(menu->IsEnabled(kCmdPaste));
    EXPECT_FALSE(menu->FindItemByPosition(5)->IsEnabled());
    EXPECT_EQ(Edit(), "100000");
    // The destination lists' menu keeps Properties, Delete and Select.
    CLSTDialog::TrimContextMenu(*menu);
    EXPECT_EQ(menu->GetMenuItemCount(), 3u);
    EXPECT_EQ(LabelAt(menu.get(), 0), "Properties");
    EXPECT_EQ(LabelAt(menu.get(), 2), "Select");
    // A click on a selected row.
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxRect row;
    list->GetItemRect(0, row);
    menu = w_->PrepareContactListMenu(CentreOf(list, row), false, nullptr);
    EXPECT_TRUE(menu && menu->IsEnabled(kCmdProperties) && menu->IsEnabled(kCmdVCardExport));
    EXPECT_EQ(Edit(), "001110");
    // The menu key with a row selected shows at the top row.
    wxPoint at;
    menu = w_->PrepareContactListMenu(wxDefaultPosition, true, &at);
    EXPECT_EQ(at, CentreOf(list, row));
    // Another book, nothing selected: no menu, every edit command off.
    Select(wxTreeItemId(w_->m_findItem));
    menu = w_->PrepareContactListMenu(beside, false, nullptr);
    EXPECT_TRUE(menu == nullptr);
    EXPECT_EQ(Edit(), "000000");
    w_->m_treeCtrl->Expand(wxTreeItemId(w_->m_privateItem));
    return true;
  }, lst::test::Wait(200), [&](wxFrame*) {
    // The tree: a right-click selects the node under the pointer first.
    wxTreeItemId groups = Child(w_->m_privateItem, kNodePrivateGroups);
    std::unique_ptr<wxMenu> menu;
    wxRect node;
    w_->m_treeCtrl->GetBoundingRect(groups, node, true);
    menu = w_->PrepareTreeMenu(CentreOf(w_->m_treeCtrl, node));
    EXPECT_EQ(w_->m_treeCtrl->GetSelection(), groups);
    EXPECT_EQ(w_->m_nCurrentNodeKind, kNodePrivateGroups);
    EXPECT_TRUE(menu && menu->IsEnabled(kCmdNewGroup) && !menu->IsEnabled(kCmdNewContact));
    EXPECT_TRUE(menu && menu->FindItem(kCmdVCardExport) == nullptr);
    // Beside the nodes: nothing.
    wxSize treeSize = w_->m_treeCtrl->GetClientSize();
    EXPECT_TRUE(w_->PrepareTreeMenu(w_->m_treeCtrl->ClientToScreen(
                    wxPoint(treeSize.x - 3, treeSize.y - 3))) == nullptr);
    EXPECT_EQ(w_->m_treeCtrl->GetSelection(), groups);
    return true;
  }});
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(BookOpeningTest, StatusTextsAcceleratorsAndHelp) {
  BoxRecorder rec;
  AddNamed("Anna", "Berg");
  int selectAllRuns = 0, deleteRuns = 0;
  Run({[&](wxFrame* f) {
    auto status = [&] { return w_->m_statusBar->GetStatusText(0).utf8_string(); };
    auto highlight = [&](int id) {
      wxMenuEvent e(wxEVT_MENU_HIGHLIGHT, id);
      e.SetEventObject(f);
      f->ProcessWindowEvent(e);
    };
    highlight(kCmdNewContact);
    EXPECT_EQ(status(), "Creates a new contact.");
    EXPECT_EQ(w_->m_nLastHighlightedCommand, kCmdNewContact);
    highlight(wxID_NONE);  // leaving the menu: counts as 0
    EXPECT_EQ(status(), "");
    EXPECT_EQ(w_->m_nLastHighlightedCommand, kCmdNewContact);
    highlight(kCmdUploadFirst);  // the empty Upload submenu's placeholder
    EXPECT_EQ(status(), "");
    // Tool-bar hover.
    wxWindow* tools = w_->FindWindow(kIdToolBar);
    // As wx sends it: the tool bar's id, the tool's id in the int (-1 on leaving).
    wxCommandEvent enter(wxEVT_TOOL_ENTER, kIdToolBar);
    enter.SetInt(kCmdRefreshBook);
    enter.SetEventObject(tools);
    tools->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(status(), "Refresh");
    enter.SetInt(wxID_NONE);
    tools->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(status(), " ");

    // Accelerators run only while the menu-bar item is enabled.
    f->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++selectAllRuns; }, kCmdSelectAll);
    f->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++deleteRuns; }, kCmdDelete);
    auto key = [&](int code, int modifiers) {
      wxKeyEvent e(wxEVT_CHAR_HOOK);
      e.m_keyCode = code;
      e.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
      e.SetEventObject(w_->m_contactList);
      f->ProcessWindowEvent(e);
    };
    key('A', wxMOD_CONTROL);
    EXPECT_EQ(selectAllRuns, 1);
    w_->GetMenuBar()->Enable(kCmdSelectAll, false);
    key('A', wxMOD_CONTROL);
    EXPECT_EQ(selectAllRuns, 1);
    key(WXK_DELETE, 0);
    EXPECT_EQ(deleteRuns, 0);  // the private book, nothing selected
    w_->SetEditCommands(-1, -1, -1, 1, -1, -1);
    key(WXK_DELETE, 0);
    EXPECT_EQ(deleteRuns, 1);

    // F1 opens the help; not while a message box is up.
    w_->m_bHelpSuppressed = 1;
    key(WXK_F1, 0);
    EXPECT_FALSE(w_->m_help);
    w_->m_bHelpSuppressed = 0;
    key(WXK_F1, 0);
    EXPECT_TRUE(w_->m_help);
    EXPECT_TRUE(w_->ShowHelp(1006));
    if (w_->m_help) w_->m_help->Quit();
    return true;
  }});
  EXPECT_TRUE(rec.boxes.empty());
}

DWORD StoredDword(const char* name) {
  HKEY key = nullptr;
  DWORD value = 0, type = 0, size = sizeof value;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return value;
}

// Activation, the check marks of Default Configuration and the tree menu's runner.
TEST_F(BookOpeningTest, ActivationCheckMarksAndTreeMenuRunner) {
  BoxRecorder rec;
  AddNamed("Anna", "Berg");
  AddNamed("Carl", "Dahl");
  Run({[&](wxFrame* f) {
         // Becoming active with a row selected: the list takes the focus and the commands.
         w_->m_contactList->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
         w_->SetEditCommands(0, 0, 0, 0, 0, 0);
         wxActivateEvent inactive(wxEVT_ACTIVATE, false);
         f->ProcessWindowEvent(inactive);
         EXPECT_EQ(Edit(), "000000");
         w_->m_treeCtrl->SetFocus();
         wxActivateEvent active(wxEVT_ACTIVATE, true);
         f->ProcessWindowEvent(active);
         return true;
       },
       [&](wxFrame*) {
         if (!CLSTDialog::HasFocusIn(w_->m_contactList)) return false;
         EXPECT_EQ(Edit(), "001110");
         return true;
       },
       [&](wxFrame* f) {
         // Data Source: one mark, stored 1..4 in menu order.
         wxMenuBar* bar = f->GetMenuBar();
         for (int n = 0; n < 4; ++n) {
           Command(f, kCmdDataSourcePrivate + n);
           for (int id = kCmdDataSourcePrivate; id < kCmdDataSourcePrivate + 4; ++id)
             EXPECT_EQ(bar->IsChecked(id), id == kCmdDataSourcePrivate + n) << n << " " << id;
           EXPECT_EQ(StoredDword("DataSourceValue"), DWORD(n + 1));
         }
         // Type Selection: Fax 2, Mail 1, Both 3.
         const std::pair<int, DWORD> types[] = {{kCmdTypeFax, 2}, {kCmdTypeMail, 1}, {kCmdTypeBoth, 3}};
         for (auto [chosen, stored] : types) {
           Command(f, chosen);
           for (int id : {kCmdTypeFax, kCmdTypeMail, kCmdTypeBoth})
             EXPECT_EQ(bar->IsChecked(id), id == chosen) << chosen << " " << id;
           EXPECT_EQ(StoredDword("DestinationSelection"), stored);
         }
         // The tree menu's runner without the language module: its box, no menu.
         wxRect node;
         w_->m_treeCtrl->GetBoundingRect(wxTreeItemId(w_->m_privateItem), node, true);
         wxPoint at = CentreOf(w_->m_treeCtrl, node);
         MenuItems items;
         std::unique_ptr<wxMenu> menu = w_->PrepareTreeMenu(at, &items);
         EXPECT_TRUE(menu != nullptr);
         EXPECT_TRUE(items.add && items.newContact && items.newGroup && !items.copy);
         if (menu == nullptr) return true;
         std::string folder = w_->m_szModuleFolder;
         std::strcpy(w_->m_szModuleFolder, (temp_ + "/no-language").c_str());
         w_->TrackTreeContextMenu(*menu, at, items);
         std::strcpy(w_->m_szModuleFolder, folder.c_str());
         EXPECT_EQ(rec.boxes.size(), 1u);
         return true;
       }});
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "Unable to load Language dll");
}

TEST_F(BookOpeningTest, HelpWithoutItsBookShows341) {
  BoxRecorder rec;
  std::filesystem::remove(common_ + "/listara-help.htb");
  Run({[&](wxFrame*) {
    wxCommandEvent press(wxEVT_BUTTON, kIdHelpButton);
    w_->OnHelpButton(press);
    EXPECT_FALSE(w_->m_help);
    return true;
  }});
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "The help file could not be found.");
}

}  // namespace

namespace {

// LISTARA_SHOT=<png> saves a capture of the screen with the help open at the
// main page and the list's context menu beside it.
TEST_F(BookOpeningTest, Screenshot) {
  const char* shot = std::getenv("LISTARA_SHOT");
  if (shot == nullptr) GTEST_SKIP() << "LISTARA_SHOT not set";
  BoxRecorder rec;
  AddNamed("Anna", "Berg");
  Run({[&](wxFrame*) {
         w_->ShowHelp(1006);
         return true;
       },
       lst::test::Wait(800),
       [&](wxFrame*) {
         w_->CallAfter([this, shot] {
           lst::test::CaptureScreenSoon(shot, 600);
           auto* list = w_->m_contactList;
           list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
           w_->OnContactListContextMenu(wxDefaultPosition, true);
         });
         return true;
       },
       lst::test::Wait(1500), [&](wxFrame*) {
         if (w_->m_help) w_->m_help->Quit();
         return true;
       }});
}

}  // namespace
