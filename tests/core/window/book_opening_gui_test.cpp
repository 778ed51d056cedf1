// Opening the tree's nodes in the main window on store books: rows, counters,
// columns, menus and the edit commands that follow.
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <cstring>
#include <filesystem>

#include "common/controls/colored_list.h"
#include "common/ui/wxstart.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/registry.h"
#include "tests/core/window/folder_dialog.h"
#include "tests/core/window/window_script.h"
#include "tests/store/store_fixture.h"

using namespace lst::core;
using lst::test::BoxRecorder;
using lst::test::Command;
using lst::test::Script;

namespace {

constexpr const char* kSettingsKey = "Software\\KANDRELDATA\\Listara\\Settings";

void PutDword(const std::string& keyPath, const char* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr),
            (LONG)ERROR_SUCCESS);
  RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

class BookOpeningTest : public lst::test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ResetModuleState();
    ASSERT_TRUE(lst::ui::EnsureWx());
  }
  // Runs the window with the installed language module, the steps, then Exit.
  void Run(std::vector<Script::Step> steps) {
    lst::test::FolderDialog dialog(common_, "BookOpeningTest");
    w_ = &dialog;
    lst::test::RunSteps(dialog, std::move(steps));
    w_ = nullptr;
  }
  wxTreeItemId Child(void* parent, int32_t code) {
    wxTreeCtrl* tree = w_->m_treeCtrl;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(wxTreeItemId(parent), cookie); c.IsOk();
         c = tree->GetNextChild(wxTreeItemId(parent), cookie))
      if (w_->NodeCode(c) == code) return c;
    return {};
  }
  void Select(const wxTreeItemId& item) { w_->ReselectTreeNode(item); }
  int Rows() const { return w_->m_contactList->GetItemCount(); }
  std::string Counter() const { return w_->m_statusBar->GetStatusText(1).utf8_string(); }
  bool MenuOn(int id) const { return w_->GetMenuBar()->IsEnabled(id); }
  bool ToolOn(int id) const {
    auto* tools = dynamic_cast<wxToolBar*>(w_->FindWindow(kIdToolBar));
    return tools != nullptr && tools->GetToolEnabled(id);
  }
  // Menu-bar and tool-bar states of New Contact, New Group, Properties, Delete, Copy, Paste.
  std::string Edit() const {
    std::string s;
    for (int id : {kCmdNewContact, kCmdNewGroup, kCmdProperties, kCmdDelete, kCmdCopy, kCmdPaste}) {
      EXPECT_EQ(MenuOn(id), ToolOn(id)) << id;
      s += MenuOn(id) ? '1' : '0';
    }
    return s;
  }
  std::vector<std::string> Columns() const {
    std::vector<std::string> names;
    for (int c = 0; c < w_->m_contactList->GetColumnCount(); ++c) {
      wxListItem col;
      col.SetMask(wxLIST_MASK_TEXT);
      w_->m_contactList->GetColumn(c, col);
      names.push_back(col.GetText().utf8_string());
    }
    return names;
  }
  // An empty, valid book file made by the store itself.
  void EmptyBook(const char* file) {
    ASSERT_TRUE(lst::store::OpenWithRetry(api_.Open, api_.Close, file, 'r'));
    api_.Close();
  }
  lst::test::FolderDialog* w_ = nullptr;
};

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
    w_->m_bGroupInClipboard = 1;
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
    w_->m_bContactsInClipboard = 1;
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
    CLSTDialog::DeselectAll(list);
    EXPECT_EQ(CLSTDialog::CountSelectedItems(list), 0);
    // Values other than 0 and 1 leave item and button as they are.
    w_->SetEditCommands(0, 1, 7, -1, 1, 0);
    EXPECT_EQ(Edit(), "010110");
    // The tree's focus: the node table decides.
    w_->m_treeCtrl->SetFocus();
    w_->UpdateCommandsForTreeFocus();
    EXPECT_EQ(Edit(), "110001");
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
