// Adding destinations: the rule tables, the limit and the three ways on real
// scratch files and store books, the members read by the list filler.
#include "core/destinations/adders.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/window/list_filling.h"
#include "platform/profile.h"
#include "tests/store/store_fixture.h"

using namespace lst::destinations;

namespace {

constexpr auto kFax = DestKind::kFax;
constexpr auto kMail = DestKind::kMail;

TEST(AddRules, RowImages) {
  // image, mail: newContact newDest after, fax: newContact newDest after
  struct Case {
    int image;
    AddRule mail, fax;
  } cases[] = {
      {0, {false, false, 0}, {true, true, 2}},  {1, {true, true, 3}, {false, false, 1}},
      {2, {false, false, 2}, {false, false, 2}}, {3, {false, false, 3}, {false, false, 3}},
      {4, {true, true, 6}, {true, true, 5}},    {5, {false, true, 7}, {false, false, 5}},
      {6, {false, false, 6}, {false, true, 7}},  {7, {false, false, 7}, {false, false, 7}},
      {-1, {false, false, -1}, {false, false, -1}},
  };
  for (const Case& c : cases) {
    for (auto [kind, want] : {std::pair{kMail, c.mail}, std::pair{kFax, c.fax}}) {
      AddRule got = AddRuleFor(kind, c.image);
      EXPECT_EQ(got.newContact, want.newContact) << c.image;
      EXPECT_EQ(got.newDestination, want.newDestination) << c.image;
      EXPECT_EQ(got.after, want.after) << c.image;
    }
  }
}

TEST(AddRules, GroupImages) {
  // Groups folder: before -> mail (ok, exceeded), fax (ok, exceeded).
  const int folder[8][4] = {{0, 0, 2, 0}, {3, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3},
                            {6, 4, 5, 4}, {7, 7, 5, 5}, {6, 6, 7, 7}, {7, 7, 7, 7}};
  for (int b = 0; b < 8; ++b) {
    EXPECT_EQ(FolderGroupImage(kMail, b, false), folder[b][0]) << b;
    EXPECT_EQ(FolderGroupImage(kMail, b, true), folder[b][1]) << b;
    EXPECT_EQ(FolderGroupImage(kFax, b, false), folder[b][2]) << b;
    EXPECT_EQ(FolderGroupImage(kFax, b, true), folder[b][3]) << b;
  }
  // Group node: entry image (-1 none), fax selected, mail selected, capability.
  struct Case {
    int entry, fax, mail, capability, wantMail, wantFax;
  } cases[] = {
      {0, 0, 0, 4, 6, 2},   {1, 0, 0, 0, 3, 2},   {2, 0, 0, -1, 2, 2},  {3, 0, 0, -1, 3, 3},
      {4, 0, 0, -1, 6, 5},  {5, 0, 0, -1, 7, 5},  {5, 0, 1, -1, 7, 7},  {6, 0, 0, -1, 6, 7},
      {6, 1, 0, -1, 7, 7},  {7, 0, 0, -1, 6, 5},  {7, 1, 1, -1, 7, 7},  {-1, 0, 0, 0, 0, 2},
      {-1, 0, 0, 1, 3, 1},  {-1, 0, 0, 4, 6, 5},  {-1, 0, 0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GroupImageToRecord(kMail, c.entry, c.fax, c.mail, c.capability), c.wantMail)
        << c.entry << " cap " << c.capability;
    EXPECT_EQ(GroupImageToRecord(kFax, c.entry, c.fax, c.mail, c.capability), c.wantFax)
        << c.entry << " cap " << c.capability;
  }
}

TEST(AddRules, Ways) {
  EXPECT_EQ(ChooseAddWay(true, true, true, false), AddWay::kGroupsFolder);
  EXPECT_EQ(ChooseAddWay(true, false, false, false), AddWay::kNone);
  EXPECT_EQ(ChooseAddWay(false, true, false, true), AddWay::kRows);
  EXPECT_EQ(ChooseAddWay(false, true, true, true), AddWay::kGroupNode);  // a click on the group wins
  EXPECT_EQ(ChooseAddWay(false, true, true, false), AddWay::kNone);
  EXPECT_EQ(LimitMessageText("Too many.", "Remove", 1, "more."), "Too many.\nRemove 1 more.");
}

class AdderTest : public lst::test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_EQ(SelectionScratchFile::Create(), 0);
    lst::test::WriteFile(temp_ + "/printers",
                         "Office\tGeneric Laser\tsocket://127.0.0.1\n"
                         "FaxBox\tCompact Fax 570\tsocket://127.0.0.1\n");
    setenv("LISTARA_PRINTERS", (temp_ + "/printers").c_str(), 1);
    terms_.printerName = "Office";
    terms_.maximum = 100;
    keeper_ = std::make_unique<SelectionKeeper>(common_, sel_, nullptr, help_);
    adder_ = std::make_unique<DestinationAdder>(common_, nullptr, help_, *keeper_, sel_, st_, terms_);
  }
  void TearDown() override {
    unsetenv("LISTARA_PRINTERS");
    StoreTest::TearDown();
  }
  std::string Sel(int i, const char* key) const { return Read(SelectionScratchFile::ContactsPath(), i, key); }
  std::string Grp(int i, const char* key) const { return Read(SelectionScratchFile::GroupsPath(), i, key); }
  static std::string Read(const std::string& file, int i, const char* key) {
    return lst::ProfileSnapshot(file.c_str()).Get(("Entry" + std::to_string(i)).c_str(), key, "-");
  }
  // Contacts 1..n with e-mail (and fax when both); groups of keys.
  void Book(int contacts, bool both, const std::vector<std::pair<int, std::vector<int32_t>>>& groups) {
    ContactFileFixture file;
    for (int k = 1; k <= contacts; ++k) {
      auto& c = file.Slot(k, "C", std::to_string(k).c_str());
      std::strcpy(c.EmailAddress, "a@b");
      if (both) std::strcpy(c.FirstFaxNumber, "555");
    }
    Write(lst::test::kPrivate, file.Build());
    GroupFileFixture g;
    for (const auto& [key, members] : groups) g.Group(key, ("G" + std::to_string(key)).c_str(), members);
    Write(lst::test::kPrivateGroups, g.Build());
  }
  BookContext Private(int32_t groupKey = 0) const {
    return {"Private Address Book", "LSTPrivate.cnt", true,
            groupKey ? "G" + std::to_string(groupKey) : "", groupKey};
  }
  // The member rows as the window's list shows them.
  DestinationAdder::MemberReader Members() {
    return [this](const BookContext& g, std::vector<SelectedRow>& rows) {
      lst::core::FillContext c;
      c.moduleFolder = common_;
      c.pick = true;
      c.selection = &sel_;
      c.counter = [](const std::string&) {};
      std::vector<lst::core::ContactListItem*> items;
      bool ok = lst::core::ListFiller(c).FillGroupMemberList("LSTPrivate.grp", g.contactFile,
                                                             g.groupKey, items);
      for (auto* item : items) {
        rows.push_back({item->ItemKey, item->Image});
        delete item;
      }
      return ok;
    };
  }
  static std::vector<SelectedRow> Rows(int count, int image) {
    std::vector<SelectedRow> rows;
    for (int k = 1; k <= count; ++k) rows.push_back({k, image});
    return rows;
  }

  SelectionState sel_;
  AdderState st_;
  PickTerms terms_;
  int32_t help_ = 0;
  std::unique_ptr<SelectionKeeper> keeper_;
  std::unique_ptr<DestinationAdder> adder_;
};

TEST_F(AdderTest, LimitAllowsExactlyTheMaximum) {
  Book(11, false, {});
  sel_.m_nFaxDestCount = 30;
  sel_.m_nMailDestCount = 60;
  auto eleven = Rows(11, 1);
  EXPECT_FALSE(adder_->AddRows(kMail, Private(), 1002, eleven));
  EXPECT_EQ(st_.m_bLimitExceeded, 1);
  EXPECT_EQ(st_.m_nLimitOverflow, 1);
  EXPECT_EQ(st_.m_bAddCompleted, 0);
  EXPECT_EQ(st_.m_szLimitText, "The number of destinations exceeds the maximum this printer accepts.");
  EXPECT_EQ(sel_.m_nMailDestCount, 60);
  EXPECT_EQ(sel_.g_nSelectedContactCount, 0);
  EXPECT_EQ(eleven[0].image, 1);
  EXPECT_EQ(sel_.m_nSelEntryCount, 0);
  {
    lst::test::BoxRecorder boxes;
    adder_->ShowLimitMessage();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "The number of destinations exceeds the maximum this printer accepts.\n"
              "Please remove 1 destination(s).");
    EXPECT_EQ(boxes.boxes[0].caption, "Destinations");
    EXPECT_EQ(boxes.boxes[0].flags, MB_ICONEXCLAMATION | MB_OK);
    EXPECT_EQ(st_.m_bLimitExceeded, 0);
  }

  auto ten = Rows(10, 1);
  EXPECT_TRUE(adder_->AddRows(kMail, Private(), 1002, ten));
  EXPECT_EQ(sel_.m_nMailDestCount, 70);
  EXPECT_EQ(sel_.g_nSelectedContactCount, 10);
  EXPECT_EQ(ten[9].image, 3);
  EXPECT_EQ(sel_.m_nSelEntryCount, 10);
  EXPECT_EQ(Sel(9, "Image: "), "3");
  EXPECT_EQ(st_.m_nLastMailAddCount, 70);
  EXPECT_EQ(st_.m_nPickBookCode, 1002);
  EXPECT_EQ(st_.m_bAddCompleted, 1);
}

TEST_F(AdderTest, CountsByImageAndKey) {
  Book(3, true, {});
  // Image 5 as e-mail: a new destination, not a new contact; a repeated key
  // counts once but both rows change; rows of the other kind stay.
  std::vector<SelectedRow> rows{{1, 5}, {2, 4}, {2, 4}, {3, 2}};
  EXPECT_TRUE(adder_->AddRows(kMail, Private(), 1002, rows));
  EXPECT_EQ(sel_.m_nMailDestCount, 2);
  EXPECT_EQ(sel_.g_nSelectedContactCount, 1);
  EXPECT_EQ(rows[0].image, 7);
  EXPECT_EQ(rows[1].image, 6);
  EXPECT_EQ(rows[2].image, 6);
  EXPECT_EQ(rows[3].image, 2);

  // Only rows of the other kind: nothing added, counts unchanged.
  std::vector<SelectedRow> faxOnly{{3, 2}, {1, 7}};
  EXPECT_FALSE(adder_->AddRows(kMail, Private(), 1003, faxOnly));
  EXPECT_EQ(sel_.m_nMailDestCount, 2);
  EXPECT_EQ(st_.m_nPickBookCode, 1002);
  // A kind the caller does not allow adds nothing.
  terms_.faxAllowed = false;
  std::vector<SelectedRow> fax{{1, 7 - 1}};
  EXPECT_FALSE(adder_->AddRows(kFax, Private(), 1002, fax));
  EXPECT_EQ(sel_.m_nFaxDestCount, 0);
}

TEST_F(AdderTest, CallerPrinterPicksTheLimitText) {
  Book(2, false, {});
  terms_.maximum = 1;
  struct Case {
    const char* printer;
    bool adds;
    const char* text;
  } cases[] = {
      {"FaxBox", true, "The number of destinations exceeds the maximum the fax driver accepts."},
      {"Caller Window Title", true, "The number of destinations exceeds the maximum this printer accepts."},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    terms_.printerName = c.printer;
    st_ = AdderState{};
    auto rows = Rows(2, 1);
    EXPECT_FALSE(adder_->AddRows(kMail, Private(), 1002, rows)) << c.printer;
    EXPECT_EQ(st_.m_bLimitExceeded, c.adds ? 1 : 0) << c.printer;
    EXPECT_EQ(st_.m_szLimitText, c.text) << c.printer;
    EXPECT_EQ(rows[0].image, 1);
  }
  // Within the maximum an unknown printer still adds.
  terms_.printerName = "Caller Window Title";
  auto one = Rows(1, 1);
  EXPECT_TRUE(adder_->AddRows(kMail, Private(), 1002, one));
  EXPECT_EQ(sel_.m_nMailDestCount, 1);
}

TEST_F(AdderTest, GroupNodeRecordsMembersAndGroup) {
  Book(3, true, {{5, {1, 2}}, {7, {}}});
  EXPECT_TRUE(adder_->AddGroup(kMail, Private(5), 1002, "LSTPrivate.grp", Members()));
  EXPECT_EQ(sel_.m_nMailDestCount, 2);
  EXPECT_EQ(sel_.g_nSelectedContactCount, 2);
  EXPECT_EQ(Sel(0, "Group Key: "), "5");
  EXPECT_EQ(Sel(1, "Image: "), "6");
  EXPECT_EQ(Grp(0, "Group Key: "), "5");
  EXPECT_EQ(Grp(0, "Image: "), "6");
  EXPECT_EQ(Grp(0, "Mail Selected: "), "1");
  // Then fax: the entry's image 6 with Fax Selected 0 gives 7.
  EXPECT_TRUE(adder_->AddGroup(kFax, Private(5), 1002, "LSTPrivate.grp", Members()));
  EXPECT_EQ(sel_.m_nFaxDestCount, 2);
  EXPECT_EQ(Grp(0, "Image: "), "7");
  EXPECT_EQ(Sel(0, "Image: "), "7");
  // An empty group adds nothing and records nothing.
  EXPECT_FALSE(adder_->AddGroup(kMail, Private(7), 1002, "LSTPrivate.grp", Members()));
  EXPECT_EQ(sel_.m_nGroupSelEntryCount, 1);
  EXPECT_EQ(st_.m_bAddCompleted, 1);

  // With no caller printer the members are not added and the group not recorded.
  Book(3, true, {{5, {1, 2}}, {6, {3}}});
  terms_.printerName.clear();
  EXPECT_FALSE(adder_->AddGroup(kMail, Private(6), 1002, "LSTPrivate.grp", Members()));
  EXPECT_EQ(sel_.m_nGroupSelEntryCount, 1);
  EXPECT_EQ(sel_.m_nMailDestCount, 2);
}

TEST_F(AdderTest, GroupsFolderSecondGroupOverTheLimit) {
  // Groups 5 {1,2}, 6 {3,4,5}, 7 {6}; maximum 3: the second group does not fit,
  // the third would.
  Book(6, false, {{5, {1, 2}}, {6, {3, 4, 5}}, {7, {6}}});
  terms_.maximum = 3;
  std::vector<DestinationAdder::FolderGroup> groups{{5, "G5", 1}, {6, "G6", 1}, {7, "G7", 1}};
  adder_->AddGroupsFromFolder(kMail, Private(), 1002, "LSTPrivate.grp", groups, Members());
  EXPECT_EQ(st_.m_bLimitExceeded, 1);
  EXPECT_EQ(st_.m_nLimitOverflow, 2);
  EXPECT_EQ(sel_.m_nMailDestCount, 3);  // group 5, then group 7's member
  ASSERT_EQ(sel_.m_nGroupSelEntryCount, 3);
  EXPECT_EQ(Grp(0, "Group Key: ") + "/" + Grp(0, "Image: "), "5/3");
  EXPECT_EQ(Grp(1, "Group Key: ") + "/" + Grp(1, "Image: "), "6/1");
  EXPECT_EQ(Grp(2, "Group Key: ") + "/" + Grp(2, "Image: "), "7/1");
  EXPECT_EQ(st_.m_bAddingFromGroupList, 0);
  EXPECT_EQ(st_.m_bAddingGroupMembers, 0);
}

TEST_F(AdderTest, GroupsFolderKeepsAGroupAlreadyChosen) {
  Book(2, true, {{5, {1}}, {6, {2}}});
  std::vector<DestinationAdder::FolderGroup> groups{{5, "G5", 4}};
  adder_->AddGroupsFromFolder(kFax, Private(), 1002, "LSTPrivate.grp", groups, Members());
  EXPECT_EQ(Grp(0, "Image: "), "5");
  groups[0].image = 5;
  adder_->AddGroupsFromFolder(kFax, Private(), 1002, "LSTPrivate.grp", groups, Members());
  EXPECT_EQ(Grp(0, "Image: "), "5");
  EXPECT_EQ(sel_.m_nFaxDestCount, 1);
}

}  // namespace
