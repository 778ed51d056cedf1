// The selection scratch files: the recorders and the group upkeep on real INI
// files and store books.
#include "core/destinations/selection.h"

#include <cstring>
#include <fstream>
#include <memory>

#include "platform/profile.h"
#include "tests/store/store_fixture.h"

using namespace lst::destinations;

namespace {

TEST(SectionNames, IndexAtTheOneIntegerConversion) {
  struct Case {
    const char* format;
    int index;
    const char* name;
  } cases[] = {{"Entry%d", 12, "Entry12"},
               {"%s%d%n", 3, "%s3%n"},
               {"Sel%%%i", 0, "Sel%0"},
               {"NoConversion", 4, "NoConversion4"},
               {"%d-%d", 7, "7-%d"}};
  // The index goes into the first %d or %i, %% becomes %, other specifiers and any later integer
  // conversion stay literal, and a format with no conversion gets the index appended.
  for (const Case& c : cases) EXPECT_EQ(SectionName(c.format, c.index), c.name) << c.format;
}

class SelectionTest : public lst::test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_EQ(SelectionScratchFile::Create(), 0);
    sel_ = SelectionScratchFile::ContactsPath();
    grp_ = SelectionScratchFile::GroupsPath();
    // The keeper works on state_, so each test reads the counts and flags it changed from there.
    keeper_ = std::make_unique<SelectionKeeper>(common_, state_, nullptr, help_);
  }
  std::string Sel(int i, const char* key) const { return Read(sel_, i, key); }
  std::string Grp(int i, const char* key) const { return Read(grp_, i, key); }
  // A fresh snapshot per read, so it sees what the keeper last wrote; "-" stands for a missing key
  // or section.
  static std::string Read(const std::string& file, int i, const char* key) {
    return lst::ProfileSnapshot(file.c_str()).Get(("Entry" + std::to_string(i)).c_str(), key, "-");
  }
  bool SelHas(int i) const {
    return lst::ProfileSnapshot(sel_.c_str()).HasSection(("Entry" + std::to_string(i)).c_str());
  }
  bool GrpHas(int i) const {
    return lst::ProfileSnapshot(grp_.c_str()).HasSection(("Entry" + std::to_string(i)).c_str());
  }
  // A TempSel.dat entry as the recorder writes it.
  void SelEntry(int i, int key, const char* book, int image, int groupKey,
                const char* file = "LSTPrivate.cnt") {
    std::string s = "Entry" + std::to_string(i);
    for (auto [k, v] : {std::pair<const char*, std::string>{"Contact ID: ", std::to_string(key)},
                        {"Address Book: ", book},
                        {"Image: ", std::to_string(image)},
                        {"Group Name: ", groupKey ? "G" : ""},
                        {"Group Key: ", std::to_string(groupKey)},
                        {"DB File: ", file},
                        {"Removal Status: ", "0"}})
      WritePrivateProfileString(s.c_str(), k, v.c_str(), sel_.c_str());
    // Raised so the keeper's scans reach this index.
    state_.m_nSelEntryCount = std::max(state_.m_nSelEntryCount, i + 1);
  }
  void GrpEntry(int i, const char* book, int key, int image, int fax, int mail) {
    std::string s = "Entry" + std::to_string(i);
    for (auto [k, v] : {std::pair<const char*, std::string>{"Address Book: ", book},
                        {"Group Key: ", std::to_string(key)},
                        {"Image: ", std::to_string(image)},
                        {"Fax Selected: ", std::to_string(fax)},
                        {"Mail Selected: ", std::to_string(mail)}})
      WritePrivateProfileString(s.c_str(), k, v.c_str(), grp_.c_str());
    // Raised so the keeper's scans of the group file reach this index.
    state_.m_nGroupSelEntryCount = std::max(state_.m_nGroupSelEntryCount, i + 1);
  }
  // Private book: 1 fax and e-mail, 2 fax and e-mail, 3 fax only; group 5 of 1 and 2,
  // group 6 of 3, group 7 empty.
  void PrivateBook() {
    ContactFileFixture contacts;
    for (int k : {1, 2}) {
      auto& c = contacts.Slot(k, "Both", std::to_string(k).c_str());
      std::strcpy(c.FirstFaxNumber, "555");
      std::strcpy(c.EmailAddress, "a@b");
    }
    std::strcpy(contacts.Slot(3, "Fax", "Only").FirstFaxNumber, "556");
    Write(lst::test::kPrivate, contacts.Build());
    GroupFileFixture groups;
    groups.Group(5, "Team", {1, 2});
    groups.Group(6, "Faxers", {3});
    groups.Group(7, "Empty");
    Write(lst::test::kPrivateGroups, groups.Build());
  }

  BookContext Private(int groupKey = 0) const {
    // The third field is true for this book and false for the book without groups below; a nonzero
    // key always names group "Team".
    return {"Private Address Book", "LSTPrivate.cnt", true, groupKey ? "Team" : "", groupKey};
  }

  std::string sel_, grp_;
  SelectionState state_;
  int32_t help_ = 0;
  std::unique_ptr<SelectionKeeper> keeper_;
};

TEST_F(SelectionTest, ContactEntriesByBookAndGroup) {
  lst::test::BoxRecorder boxes;
  // From the contact list, then through group 5: two entries.
  ASSERT_TRUE(keeper_->RecordContactSelection(Private(), {{1, 5}, {1, 5}}));
  ASSERT_TRUE(keeper_->RecordContactSelection(Private(5), {{1, 7}}));
  EXPECT_EQ(state_.m_nSelEntryCount, 2);
  EXPECT_EQ(Sel(0, "Group Key: "), "0");
  EXPECT_EQ(Sel(0, "Image: "), "5");
  EXPECT_EQ(Sel(0, "DB File: "), "LSTPrivate.cnt");
  EXPECT_EQ(Sel(1, "Group Key: "), "5");
  EXPECT_EQ(Sel(1, "Group Name: "), "Team");
  EXPECT_EQ(Sel(1, "Image: "), "7");

  // Unchoose and choose again: section 0 goes, the new choice takes index 2.
  ASSERT_TRUE(keeper_->RecordContactSelection(Private(), {{1, 4}}));
  EXPECT_FALSE(SelHas(0));
  ASSERT_TRUE(keeper_->RecordContactSelection(Private(), {{1, 6}}));
  EXPECT_EQ(state_.m_nSelEntryCount, 3);
  EXPECT_EQ(Sel(2, "Image: "), "6");
  EXPECT_EQ(lst::test::ReadFile(grp_), "");  // group key 0 never touches TempGrpSel.dat

  // Books without groups rewrite the contact's one entry whatever its group.
  BookContext mapi{"MAPI Address Book", "MapiConDB", false, "", 0};
  // Contact 9's two choices share one entry and key 8 with -1 writes nothing, so the count grows
  // by one; the group key of 4 below is stored as 0.
  ASSERT_TRUE(keeper_->RecordContactSelection(mapi, {{9, 2}, {9, 3}, {8, -1}}));
  mapi.groupKey = 4;
  ASSERT_TRUE(keeper_->RecordContactSelection(mapi, {{9, 7}}));
  EXPECT_EQ(state_.m_nSelEntryCount, 4);
  EXPECT_EQ(Sel(3, "Image: "), "7");
  EXPECT_EQ(Sel(3, "Group Key: "), "0");
  // No message box came up during any of these calls.
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SelectionTest, GroupEntriesTakeTheAddMode) {
  state_.m_bAddingMail = 1;
  // The add mode, not the image, sets the selected flags: mail mode gives fax 0 mail 1, fax mode
  // gives fax 1 mail 0.
  ASSERT_TRUE(keeper_->RecordGroupSelection(Private(), 5, 6));
  state_.m_bAddingMail = 0;
  state_.m_bAddingFax = 1;
  ASSERT_TRUE(keeper_->RecordGroupSelection(Private(), 6, 2));
  EXPECT_EQ(Grp(0, "Fax Selected: ") + Grp(0, "Mail Selected: "), "01");
  EXPECT_EQ(Grp(1, "Fax Selected: ") + Grp(1, "Mail Selected: "), "10");
  // Adding fax to the e-mail group keeps its e-mail choice.
  ASSERT_TRUE(keeper_->RecordGroupSelection(Private(), 5, 7));
  EXPECT_EQ(Grp(0, "Fax Selected: ") + Grp(0, "Mail Selected: ") + Grp(0, "Image: "), "117");
  EXPECT_EQ(state_.m_nGroupSelEntryCount, 2);
  // A member change pending: a new entry is recorded as not chosen.
  state_.m_bGroupSelectionTouched = 1;
  ASSERT_TRUE(keeper_->RecordGroupSelection(Private(), 7, 5));
  EXPECT_EQ(Grp(2, "Image: ") + Grp(2, "Fax Selected: ") + Grp(2, "Mail Selected: "), "400");
  EXPECT_EQ(state_.m_bGroupSelectionTouched, 0);
}

TEST_F(SelectionTest, MemberCapabilities) {
  PrivateBook();
  // Group 5 holds two contacts with both fax and e-mail and gives 4; group 6 holds only the
  // fax-only contact and gives 0; empty group 7 gives 4.
  EXPECT_EQ(keeper_->GetGroupMemberCapability(5, "LSTPrivate.grp", "LSTPrivate.cnt"), 4);
  EXPECT_EQ(keeper_->GetGroupMemberCapability(6, "LSTPrivate.grp", "LSTPrivate.cnt"), 0);
  EXPECT_EQ(keeper_->GetGroupMemberCapability(7, "LSTPrivate.grp", "LSTPrivate.cnt"), 4);
  // A member whose slot is free is skipped, not read as the member before it.
  GroupFileFixture groups;
  groups.Group(5, "Team", {3, 40});
  Write(lst::test::kPrivateGroups, groups.Build());
  // With key 40 skipped, only the fax-only contact 3 counts, so group 5 now gives 0 like group 6.
  EXPECT_EQ(keeper_->GetGroupMemberCapability(5, "LSTPrivate.grp", "LSTPrivate.cnt"), 0);

  // Device book: the member's kind in the group decides, not its fields.
  ContactFileFixture device;
  auto& m = device.Slot(1, "Dev", "Member");
  std::strcpy(m.FirstFaxNumber, "555");
  std::strcpy(m.EmailAddress, "d@e");
  // The member has both a fax number and an e-mail address, yet the kind stored for it in
  // GroupDestinationKinds makes the capability 1.
  m.GroupDestinationKinds[2] = 2;
  m.InGroup = 1;
  Write(lst::test::kPublic, device.Build());
  GroupFileFixture deviceGroups;
  deviceGroups.Group(3, "Mailers", {1});
  Write(lst::test::kPublicGroups, deviceGroups.Build());
  EXPECT_EQ(keeper_->GetGroupMemberCapability(3, "PublicGrpDB", "PublicConDB"), 1);
}

TEST_F(SelectionTest, GroupImagesFollowTheMembers) {
  struct Case {
    int stored, capability;
    const char* image;  // after the call
    bool reset;
  } cases[] = {{0, 1, "1", true},  {2, 0, "2", false}, {2, 4, "5", false}, {3, 0, "0", true},
               {5, 0, "2", false}, {5, 1, "1", true},  {6, 1, "3", false}, {7, 0, "2", false},
               {7, 4, "7", false}, {5, -1, "5", false}};
  for (const Case& c : cases) {
    // Each case starts from fresh scratch files, and the count is reset so GrpEntry's max starts
    // again from index 0.
    SelectionScratchFile::Create();
    state_.m_nGroupSelEntryCount = 0;
    GrpEntry(0, "Private Address Book", 5, c.stored, 1, 1);
    EXPECT_EQ(keeper_->UpdateGroupScratchImage(5, c.capability, "Private Address Book"), c.reset)
        << c.stored << "/" << c.capability;
    EXPECT_EQ(Grp(0, "Image: "), c.image) << c.stored << "/" << c.capability;
    // A reset is the case where Fax Selected goes from 1 to 0; otherwise it stays 1.
    EXPECT_EQ(Grp(0, "Fax Selected: "), c.reset ? "0" : "1");
  }
}

TEST_F(SelectionTest, UnchoosingMembersDropsTheGroupsChoice) {
  PrivateBook();
  // Group 5 chosen for fax through its members 1 and 2.
  GrpEntry(0, "Private Address Book", 5, 5, 1, 0);
  SelEntry(0, 1, "Private Address Book", 5, 5);
  SelEntry(1, 2, "Private Address Book", 5, 5);
  // Unchoosing member 1 leaves the group entry because member 2's entry still holds fax.
  ASSERT_TRUE(keeper_->RecordContactSelection(Private(5), {{1, 4}}));
  EXPECT_TRUE(GrpHas(0));  // member 2 still holds fax
  ASSERT_TRUE(keeper_->RecordContactSelection(Private(5), {{2, 4}}));
  EXPECT_FALSE(GrpHas(0));
  // The last fax holder going deletes the whole group entry and raises the fax-dropped flag.
  EXPECT_EQ(state_.m_bGroupFaxDropped, 1);

  // Chosen for both: e-mail stays while a member holds it, then the entry becomes 5.
  SelectionScratchFile::Create();
  // Clears every count and flag along with the files, so the flags checked below come from this
  // part alone.
  state_ = {};
  GrpEntry(0, "Private Address Book", 5, 7, 1, 1);
  SelEntry(0, 1, "Private Address Book", 5, 5);
  SelEntry(1, 2, "Private Address Book", 6, 5);
  // Member 1 at image 5 and member 2 at image 6 between them hold both kinds, so nothing is
  // dropped.
  EXPECT_EQ(keeper_->ComputeGroupSelectionImage("Private Address Book", 5), 0);
  // A null key deletes section Entry1, taking away the member that held e-mail.
  WritePrivateProfileString("Entry1", nullptr, nullptr, sel_.c_str());
  int drop = keeper_->ComputeGroupSelectionImage("Private Address Book", 5);
  EXPECT_EQ(drop, 2);
  keeper_->UpdateGroupScratchEntries("Private Address Book", 5, drop);
  // Value 2 turns the group's image 7 into 5 and clears Mail Selected while Fax Selected stays 1,
  // and both the mail-dropped and touched flags are raised.
  EXPECT_EQ(Grp(0, "Image: ") + Grp(0, "Mail Selected: ") + Grp(0, "Fax Selected: "), "501");
  EXPECT_EQ(state_.m_bGroupMailDropped, 1);
  EXPECT_EQ(state_.m_bGroupSelectionTouched, 1);

  // A member entry with image 7 keeps the group whatever the others hold.
  SelEntry(2, 2, "Private Address Book", 7, 5);
  EXPECT_EQ(keeper_->ComputeGroupSelectionImage("Private Address Book", 5), 0);
  // An empty group holding a choice: drop both.
  GrpEntry(1, "Private Address Book", 7, 7, 1, 1);
  // Group 7 has no members but its entry holds both kinds, so both are dropped; group key 0
  // returns 0 with no lookup.
  EXPECT_EQ(keeper_->ComputeGroupSelectionImage("Private Address Book", 7), 3);
  EXPECT_EQ(keeper_->ComputeGroupSelectionImage("Private Address Book", 0), 0);
}

TEST_F(SelectionTest, ChangedAndClearedContacts) {
  PrivateBook();
  SelEntry(0, 1, "Private Address Book", 7, 0);
  SelEntry(1, 1, "Private Address Book", 5, 5);
  SelEntry(2, 3, "Private Address Book", 2, 0);
  SelEntry(3, 4, "Imported Contacts", 3, 0, "ImportConDB");
  SelEntry(4, 5, "Imported Contacts", 6, 0, "ImportConDB");
  GrpEntry(0, "Private Address Book", 5, 5, 1, 0);
  GrpEntry(1, "Imported Contacts", 2, 7, 1, 1);
  state_.m_nFaxDestCount = 3;
  state_.m_nMailDestCount = 3;
  // Fax 3 counts entries 0, 1 and 2; mail 3 counts entries 0, 3 and 4; the selected count matches
  // all five entries.
  state_.g_nSelectedContactCount = 5;

  // A fax-only contact whose fax number went keeps its entry.
  keeper_->DropChangedContactSelection("", "", 2, 3);
  EXPECT_TRUE(SelHas(2));
  // A both-capable contact whose e-mail went loses every private entry.
  keeper_->DropChangedContactSelection("555", "", 7, 1);
  EXPECT_FALSE(SelHas(0));
  EXPECT_FALSE(SelHas(1));
  EXPECT_FALSE(GrpHas(0));  // its group lost its last fax member
  EXPECT_EQ(state_.m_nFaxDestCount, 1);
  EXPECT_EQ(state_.m_nMailDestCount, 2);
  EXPECT_EQ(state_.g_nSelectedContactCount, 3);
  // Here the group entry is deleted outright, and the touched flag stays 0.
  EXPECT_EQ(state_.m_bGroupSelectionTouched, 0);

  // Every entry of the named book goes, and its group entry is reset to 4, 0, 0 rather than
  // deleted; entry 2, of the private book, stays.
  keeper_->ClearBookSelections("Imported Contacts");
  EXPECT_EQ(Grp(1, "Image: ") + Grp(1, "Fax Selected: ") + Grp(1, "Mail Selected: "), "400");
  EXPECT_FALSE(SelHas(3));
  EXPECT_FALSE(SelHas(4));
  EXPECT_TRUE(SelHas(2));
  // Mail loses entries 3 and 4, leaving 0, and the selected count drops from 3 to 1.
  EXPECT_EQ(state_.m_nMailDestCount, 0);
  EXPECT_EQ(state_.g_nSelectedContactCount, 1);

  char book[256];
  keeper_->ReadSelectionEntryBook(2, book);
  EXPECT_STREQ(book, "Private Address Book");
  keeper_->ReadSelectionEntryBook(3, book);
  // Entry 3's section is gone, so the book name read back is empty.
  EXPECT_STREQ(book, "");
}

}  // namespace
