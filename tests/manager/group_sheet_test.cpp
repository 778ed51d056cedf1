// The group sheet under Xvfb on a store fixture: members in reverse stored order
// with banded rows, a composed name for a member without one, the device group's
// text in the number field, the name's limits, the checks on OK and help.
#include "manager/editors/group_sheet.h"

#include <wx/bookctrl.h>

#include <cstring>
#include <filesystem>

#include "manager/app.h"
#include "tests/manager/editor_fixture.h"
#include "tests/store/store_fixture.h"

namespace {

using namespace lst::mngr;

// Joins the editor harness with a store fixture. Open writes App's book type and edit flag, and
// TearDown puts them back to the private book with no edit flag, so each test starts from the same
// global state.
class GroupSheetTest : public lst::test::EditorTestOn<lst::test::StoreTest> {
 protected:
  void TearDown() override {
    // The sheet is destroyed before EditorTestOn::TearDown runs, so the window goes before the
    // base fixture is torn down.
    if (sheet_) sheet_->Destroy();
    App().bookType = kPrivateBook;
    App().groupEditFlag = 0;
    EditorTestOn::TearDown();
  }
  // Open sets App's book type and edit flag before it builds the sheet. It then fills the page's
  // fields by hand and runs OnInitDialog. The result goes into initOk_ rather than an assertion,
  // so each test checks it in its own way.
  void Open(int book, bool edit, int key, const char* groupFile = lst::test::kPrivateGroups,
            const char* contactFile = lst::test::kPrivate, const char* name = "") {
    App().bookType = book;
    App().groupEditFlag = edit ? 1 : 0;
    sheet_ = new CMNGRNewGroup(nullptr, "Group");
    CMNGRGroup* page = sheet_->page();
    page->editState = edit;
    page->groupKey = key;
    // The number field starts as the decimal key, e.g. key 7 gives "7". The device-group test
    // expects other text there, so init must be able to replace it.
    page->numberText = std::to_string(key);
    page->groupFile = groupFile;
    page->contactFile = contactFile;
    page->name = name;
    initOk_ = sheet_->OnInitDialog();
    sheet_->Show();
    Pump();
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    auto* list = sheet_->page()->members_;
    for (long i = 0; i < list->GetItemCount(); ++i) {
      wxListItem item;
      item.SetId(i);
      // The mask asks GetItem only for the image index. The three texts come from GetItemText.
      item.SetMask(wxLIST_MASK_IMAGE);
      list->GetItem(item);
      rows.push_back(std::string(list->GetItemText(i, 0).utf8_str()) + "|" +
                     std::string(list->GetItemText(i, 1).utf8_str()) + "|" +
                     std::string(list->GetItemText(i, 2).utf8_str()) + "|" +
                     std::to_string(item.GetImage()));
    }
    return rows;
  }

  CMNGRNewGroup* sheet_ = nullptr;
  bool initOk_ = false;
};

// Ann, Bob and Cy are added to group 3 in that order, and the list shows them last first. Ann's
// stored DisplayName "Annie" is shown as it is. Bob has none, so his row is composed as "Dr. Bob
// Ray". The two rows with an email carry image 2, and Bob's row with only a number carries image
// 1.
TEST_F(GroupSheetTest, ExistingGroupListsMembersLastFirst) {
  Cp(1252);
  ASSERT_EQ(CreateGroup("Team", 3), 1);
  ContactRecord a = Contact("Ann", "Lee", "111", "ann@x.example");
  std::strcpy(a.DisplayName, "Annie");
  ASSERT_EQ(Add(a, lst::test::kPrivate, 3), 1);
  ContactRecord b = Contact("Bob", "Ray", "222");
  std::strcpy(b.Prefix, "Dr.");
  ASSERT_EQ(Add(b, lst::test::kPrivate, 3), 1);
  ContactRecord c = Contact("Cy", "Fox", "", "cy@x.example");
  ASSERT_EQ(Add(c, lst::test::kPrivate, 3), 1);
  Open(kPrivateBook, true, 3, lst::test::kPrivateGroups, lst::test::kPrivate, "Team");
  // If init fails, the text of the first recorded message box is printed.
  ASSERT_TRUE(initOk_) << (boxes_.boxes.empty() ? "" : boxes_.boxes[0].text);
  CMNGRGroup* page = sheet_->page();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Cy Fox||cy@x.example|2", "Dr. Bob Ray|222||1",
                                              "Annie|111|ann@x.example|2"}));
  EXPECT_EQ(page->countLabel_->GetLabel(), "Members: 3");
  EXPECT_EQ(page->number_->GetValue(), "3");
  EXPECT_EQ(page->name_->GetValue(), "Team");
  EXPECT_FALSE(page->furigana_->IsShown());  // not 932, no configuration file
  EXPECT_FALSE(page->furiganaLabel_->IsShown());
  // The check passes when the list has a background picture or the install folder has no
  // blue_whi.bmp, so it holds in both setups.
  EXPECT_TRUE(page->members_->HasBackgroundPicture() ||
              !lst::FileExists(install_ + "/blue_whi.bmp"));
  Screenshot(sheet_, "group_existing");
}

// Group 5 is written straight into the public group file with an 8-byte extra field. Under
// kDeviceBook the number field shows those 8 bytes instead of "5", the name can't be edited, OK is
// hidden and OnOk returns false.
TEST_F(GroupSheetTest, DeviceGroupShowsItsTextReadOnly) {
  Cp(1252);
  OpenBook(lst::test::kPublicGroups, 'w');
  char name[65] = "Sales", reading[65] = {}, extra[8];
  std::memcpy(extra, "ABCDEFGH", 8);  // the store keeps no terminator
  ASSERT_EQ(api_.AddNewGroup(name, 5, lst::test::kPublicGroups, lst::store::kCreateGroup, reading,
                             extra),
            1);
  // The writer is closed before the sheet opens the same group file.
  api_.Close();
  Open(kDeviceBook, true, 5, lst::test::kPublicGroups, lst::test::kPublic, "Sales");
  CMNGRGroup* page = sheet_->page();
  EXPECT_EQ(page->number_->GetValue(), "ABCDEFGH");
  EXPECT_FALSE(page->name_->editableInput());
  EXPECT_FALSE(page->name_->IsEditable());
  EXPECT_FALSE(sheet_->FindWindow(wxID_OK)->IsShown());
  EXPECT_EQ(sheet_->FindWindow(wxID_CANCEL)->GetLabel(), WStr(127));
  EXPECT_FALSE(sheet_->OnOk());
}

// A new group (edit false) under code page 932 hides the member list and count, and shows the
// furigana field with label 239.
TEST_F(GroupSheetTest, NewGroupUnder932AndItsChecks) {
  Cp(932);
  Open(kPrivateBook, false, 7);
  CMNGRGroup* page = sheet_->page();
  EXPECT_FALSE(page->members_->IsShown());
  EXPECT_FALSE(page->countLabel_->IsShown());
  EXPECT_EQ(page->number_->GetValue(), "7");
  EXPECT_TRUE(page->furigana_->IsShown());
  EXPECT_EQ(page->furiganaLabel_->GetLabel(), WStr(239));
  EXPECT_EQ(sheet_->FindWindow(wxID_CANCEL)->GetLabel(), WStr(357));

  // 20 double-byte characters fit; the 21st is refused.
  wxString twenty;
  // The string holds 25 characters, despite its name, so PasteLimited has to drop the last 5.
  for (int i = 0; i < 25; ++i) twenty += wxString::FromUTF8("\xE3\x81\x82");
  page->name_->SetEditableInput(true);
  page->name_->PasteLimited(twenty);
  EXPECT_EQ(page->name_->GetValue().length(), 20u);

  // Each case sets both fields, clears the recorded boxes and calls OnOk. A nonzero message means
  // one exclamation box with that string, and says which fields OnOk empties.
  struct Case {
    const char* furigana;
    const char* name;
    unsigned message;
    bool nameEmptied, furiganaEmptied;
  };
  // Cases: furigana "abc" is refused with 468 and the furigana is emptied; both fields empty give
  // 131; a name of two three-byte characters gives 255 and the name is emptied; the last case is
  // accepted and stored.
  const Case cases[] = {
      {"abc", "Team", 468, false, true},
      {"", "", 131, false, false},
      {"", "\xE3\x80\x80\xE3\x80\x80", 255, true, false},
      {"\xE3\x82\xA2", "Team", 0, false, false},
  };
  for (const auto& c : cases) {
    page->furigana_->ChangeValue(wxString::FromUTF8(c.furigana));
    page->name_->ChangeValue(wxString::FromUTF8(c.name));
    boxes_.boxes.clear();
    EXPECT_EQ(sheet_->OnOk(), c.message == 0) << c.message;
    if (c.message == 0) {
      EXPECT_TRUE(boxes_.boxes.empty());
      EXPECT_EQ(page->name, "Team");
      // The accepted furigana is stored as code-page bytes, not as UTF-8.
      EXPECT_EQ(page->furigana, "\x83\x41");
      continue;
    }
    ASSERT_EQ(boxes_.boxes.size(), 1u) << c.message;
    EXPECT_EQ(boxes_.boxes[0].text, Str(c.message));
    EXPECT_EQ(boxes_.boxes[0].flags & MB_ICONEXCLAMATION, static_cast<UINT>(MB_ICONEXCLAMATION));
    // A field ends up empty if OnOk emptied it or if the case gave it empty.
    EXPECT_EQ(page->name_->GetValue().empty(), c.nameEmptied || std::string(c.name).empty());
    EXPECT_EQ(page->furigana_->GetValue().empty(), c.furiganaEmptied || !*c.furigana);
  }
  Screenshot(sheet_, "group_new");
}

// The configuration shows the furigana field even under 1252 but hides its title. The help file is
// removed after Open, so ShowHelp records a single box with string 341.
TEST_F(GroupSheetTest, ConfigurationFileAndHelp) {
  Cp(1252);
  UseConfig("<NewGroup><FuriganaG>1</FuriganaG><FuriganaTitleG>0</FuriganaTitleG></NewGroup>");
  Open(kPrivateBook, false, 1);
  // The help book built into Common is taken away: no help file.
  std::filesystem::remove(common_ + "/" + Str(238));
  EXPECT_TRUE(sheet_->page()->furigana_->IsShown());
  EXPECT_FALSE(sheet_->page()->furiganaLabel_->IsShown());
  sheet_->ShowHelp();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, Str(341));
}

}  // namespace
