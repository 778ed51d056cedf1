// The fillers in the main window: a store book listed into the contact list,
// the cells the list shows for the tree's current node, the row images of a
// pick and the status counter.  The window's language module reads "#n".
#include <wx/listctrl.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>

#include <cstring>
#include <memory>

#include "common/controls/colored_list.h"
#include "common/ui/wxstart.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/profile.h"
#include "tests/core/window/folder_dialog.h"
#include "tests/core/window/window_script.h"
#include "tests/store/store_fixture.h"

using namespace lst::core;
using lst::destinations::SelectionScratchFile;
using lst::test::Script;

namespace {

// The private book's files: the "#n" language keeps the store's file names.
const char* const kContacts = lst::test::kPrivate;
const char* const kGroups = lst::test::kPrivateGroups;

class ListFillingGuiTest : public lst::test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(lst::test::StartWindowTest(codePage_));
    // 1 fax and e-mail, 2 fax, 3 e-mail, 4 neither; group 5 of 2 and 3.
    ContactFileFixture contacts;
    auto& both = contacts.Slot(1, "Both", "One");
    std::strcpy(both.FirstFaxNumber, "551");
    std::strcpy(both.EmailAddress, "b@x");
    std::strcpy(both.Furigana, "bosu");
    std::strcpy(contacts.Slot(2, "Fax", "Two").FirstFaxNumber, "552");
    std::strcpy(contacts.Slot(3, "Mail", "Three").EmailAddress, "m@x");
    contacts.Slot(4, "No", "Four");
    Write(kContacts, contacts.Build());
    GroupFileFixture groups;
    std::strcpy(groups.Group(5, "Team", {2, 3}).NameReading, "chiimu");
    groups.Group(6, "Ghosts", {40});
    Write(kGroups, groups.Build());
  }
  void TearDown() override {
    codePage_.reset();
    StoreTest::TearDown();
  }
  void Run(std::vector<Script::Step> steps) {
    lst::test::FolderDialog dialog(VIEWER_HASH_LANG_DIR, "ListFillingGuiTest");
    dialog_ = &dialog;
    EXPECT_TRUE(lst::test::RunWindowSteps(dialog, std::move(steps)));
    dialog_ = nullptr;
  }

  // The child of a node with the code (or group key).
  wxTreeItemId Child(const wxTreeItemId& parent, int32_t code) {
    wxTreeCtrl* tree = dialog_->m_treeCtrl;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk();
         c = tree->GetNextChild(parent, cookie))
      if (dialog_->NodeCode(c) == code) return c;
    return {};
  }
  // Shows the node and what a listing of it gives.
  void Select(const wxTreeItemId& node) {
    dialog_->m_treeCtrl->SelectItem(node);
    dialog_->ClearRows();
  }
  // Row i as the list shows it: its cells joined by "|", then its image.
  std::string Shown(long i) {
    lst::controls::CColoredListCtrl* list = dialog_->m_contactList;
    std::string s;
    for (int c = 0; c < 4; ++c) s += list->virtualText(i, c).utf8_string() + "|";
    return s + std::to_string(list->virtualImage(i));
  }
  std::string Counter() { return dialog_->m_statusBar->GetStatusText(1).utf8_string(); }

  lst::test::FolderDialog* dialog_ = nullptr;
  std::unique_ptr<lst::test::CodePageScope> codePage_;
};

TEST_F(ListFillingGuiTest, BookGroupsAndMembersShowTheirLayouts) {
  lst::test::BoxRecorder boxes;
  Run({[&](wxFrame*) {
    wxTreeItemId book(dialog_->m_privateItem);
    wxTreeItemId folder = Child(book, kNodePrivateGroups);
    wxTreeItemId team = Child(folder, 5);
    EXPECT_TRUE(team.IsOk());  // the tree's group nodes come from the group file
    EXPECT_TRUE(Child(folder, 6).IsOk());
    dialog_->m_nFuriganaColumn = 1;

    // A book node: the contact layout, sorted by name, images by capability.
    Select(book);
    dialog_->FillContactList(kContacts);
    EXPECT_EQ(dialog_->m_contactList->GetItemCount(), 4);
    EXPECT_EQ(Shown(0), "Both One|551|b@x|bosu|4");
    EXPECT_EQ(Shown(1), "Fax Two|552|||0");
    EXPECT_EQ(Shown(2), "Mail Three||m@x||1");
    EXPECT_EQ(Shown(3), "No Four||||-1");
    EXPECT_EQ(Counter(), "#367 4/2000");

    // The groups folder: name and reading; the counter of groups.
    Select(folder);
    dialog_->FillGroupList(kGroups, "#59", kContacts);
    EXPECT_EQ(Shown(0), "Ghosts||||4");
    EXPECT_EQ(Shown(1), "Team|chiimu|||4");
    EXPECT_EQ(Counter(), "#368 2/200");

    // A group node: its members in the contact layout.
    Select(team);
    dialog_->FillGroupMemberList(kGroups, kContacts, 5);
    EXPECT_EQ(dialog_->m_contactList->GetItemCount(), 2);
    EXPECT_EQ(Shown(0), "Fax Two|552|||0");
    EXPECT_EQ(Shown(1), "Mail Three||m@x||1");
    EXPECT_EQ(Counter(), "#369 2/400");

    // Rows under the root or a book with no contact layout show no text (the
    // root's opening clears the list: the members are listed again under it).
    dialog_->m_treeCtrl->SelectItem(wxTreeItemId(dialog_->m_rootItem));
    dialog_->FillGroupMemberList(kGroups, kContacts, 5);
    EXPECT_EQ(Shown(0), "||||0");
    return true;
  }});
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ListFillingGuiTest, PickImagesAndTheSelectionCounter) {
  Session().selectionMode = 1;
  std::strcpy(Session().printerName, "no such printer");
  lst::test::BoxRecorder boxes;
  Run({[&](wxFrame*) {
    // The window made the scratch files afresh at its start; one pick of
    // contact 2 as an e-mail destination (image 7 keeps the pick's colour).
    std::string sel = SelectionScratchFile::ContactsPath();
    for (auto [k, v] : {std::pair<const char*, const char*>{"Contact ID: ", "2"},
                        {"Image: ", "7"},
                        {"Group Key: ", "0"},
                        {"DB File: ", kContacts},
                        {"Removal Status: ", "0"}})
      WritePrivateProfileString(lst::destinations::SectionName("#243", 0).c_str(), k, v,
                                sel.c_str());
    dialog_->m_selection.m_nSelEntryCount = 1;
    wxTreeItemId book(dialog_->m_privateItem);
    Select(book);
    dialog_->FillContactList(kContacts);
    EXPECT_EQ(Shown(1), "Fax Two|552|||7");
    EXPECT_EQ(Shown(0), "Both One|551|b@x||4");

    dialog_->UpdateSelectionCounter();
    EXPECT_EQ(Counter(), "#367 4/2000");
    // Selecting a node lists it: the folder's two groups, group 5's two members.
    dialog_->m_treeCtrl->SelectItem(Child(book, kNodePrivateGroups));
    dialog_->UpdateSelectionCounter();
    EXPECT_EQ(Counter(), "#368 2/200");
    dialog_->m_treeCtrl->SelectItem(Child(Child(book, kNodePrivateGroups), 5));
    dialog_->UpdateSelectionCounter();
    EXPECT_EQ(Counter(), "#369 2/400");
    dialog_->m_treeCtrl->SelectItem(wxTreeItemId(dialog_->m_rootItem));
    dialog_->UpdateSelectionCounter();
    EXPECT_EQ(Counter(), "0/0");
    return true;
  }});
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
