// The Selected lists' model: built from TempSel.dat and the store, removals,
// and the result file.
#include "core/destinations/destination_lists.h"

#include <cstring>
#include <memory>

#include "platform/env.h"
#include "platform/profile.h"
#include "tests/store/store_fixture.h"

using namespace lst::destinations;

namespace {

// Each image is checked twice, once per kind, and every field is compared on its own, with the
// image streamed so a failing row can be found.
TEST(RemovalRules, Table) {
  // image: mail (new, removed, kept), fax (new, removed, kept)
  struct Case {
    int image;
    RemovalRule mail, fax;
  } cases[] = {
      {2, {2, true, false}, {0, true, false}}, {3, {1, true, false}, {3, true, false}},
      {5, {5, false, true}, {4, true, false}}, {6, {4, true, false}, {6, false, true}},
      {7, {5, false, true}, {6, false, true}}, {4, {4, true, false}, {4, true, false}},
      {0, {0, true, false}, {0, true, false}},
  };
  for (const Case& c : cases) {
    for (auto [kind, want] : {std::pair{DestKind::kMail, c.mail}, std::pair{DestKind::kFax, c.fax}}) {
      RemovalRule got = RemovalRuleFor(kind, c.image);
      EXPECT_EQ(got.newImage, want.newImage) << c.image;
      EXPECT_EQ(got.markRemoved, want.markRemoved) << c.image;
      EXPECT_EQ(got.keepSection, want.keepSection) << c.image;
    }
  }
}

class ListsTest : public lst::test::StoreTest {
 protected:
  // Five contacts, each with e-mail a<k>@x, fax number 55<k>, one-touch id "12" and password "pw",
  // so a test can tell which contact ended up in which record.
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_EQ(SelectionScratchFile::Create(), 0);
    // The keeper shares sel_, so RemoveDestinations updates the counts the tests read back.
    keeper_ = std::make_unique<SelectionKeeper>(common_, sel_, nullptr, help_);
    ContactFileFixture contacts;
    for (int k = 1; k <= 5; ++k) {
      auto& c = contacts.Slot(k, "Anna", ("Berg" + std::to_string(k)).c_str());
      std::strcpy(c.EmailAddress, ("a" + std::to_string(k) + "@x").c_str());
      std::strcpy(c.FirstFaxNumber, ("55" + std::to_string(k)).c_str());
      std::strcpy(c.OneTouchId, "12");
      std::strcpy(c.Password, "pw");
    }
    Write(lst::test::kPrivate, contacts.Build());
  }
  // Writes a complete entry; status, file and group name can be overridden to make the builder
  // skip the entry or carry a group.
  void Entry(int i, int key, int image, const char* status = "0",
             const char* file = "LSTPrivate.cnt", const char* group = "") {
    std::string s = "Entry" + std::to_string(i);
    std::string path = SelectionScratchFile::ContactsPath();
    for (auto [k, v] : {std::pair<const char*, std::string>{"Contact ID: ", std::to_string(key)},
                        {"Address Book: ", "Private Address Book"},
                        {"Image: ", std::to_string(image)},
                        {"Group Name: ", group},
                        {"Group Key: ", "0"},
                        {"DB File: ", file},
                        {"Removal Status: ", status}})
      WritePrivateProfileString(s.c_str(), k, v.c_str(), path.c_str());
    // The builder is handed m_nSelEntryCount, so the count must cover the highest index written or
    // that entry is never read.
    sel_.m_nSelEntryCount = std::max(sel_.m_nSelEntryCount, i + 1);
  }
  std::string Sel(int i, const char* key) const {
    // "-" marks a missing key or section.
    return lst::ProfileSnapshot(SelectionScratchFile::ContactsPath().c_str())
        .Get(("Entry" + std::to_string(i)).c_str(), key, "-");
  }

  SelectionState sel_;
  int32_t help_ = 0;
  std::unique_ptr<SelectionKeeper> keeper_;
  DestinationLists lists_;
};

TEST_F(ListsTest, BothKindContactHasOneRecordAndOneRowInEach) {
  // Image 7 gives one record in each list, and both rows point to the same item, whose inBothLists
  // is 1.
  Entry(0, 1, 7, "0", "LSTPrivate.cnt", "Team");
  ASSERT_EQ(BuildDestinationLists(common_, sel_.m_nSelEntryCount, lists_), 0);
  ASSERT_EQ(lists_.mail.size(), 1u);
  ASSERT_EQ(lists_.fax.size(), 1u);
  ASSERT_EQ(lists_.mailRows.size(), 1u);
  ASSERT_EQ(lists_.faxRows.size(), 1u);
  EXPECT_EQ(lists_.mailRows[0].item, lists_.faxRows[0].item);
  EXPECT_EQ(lists_.mailRows[0].item->inBothLists, 1);
  EXPECT_EQ(lists_.mailRows[0].image, 7);
  const EmailDestination& e = lists_.mail.front();
  const FaxDestination& f = lists_.fax.front();
  // The first 309 bytes of the two record types hold the same fields, so one contact yields equal
  // bytes in both.
  EXPECT_EQ(std::memcmp(&e, &f, 309), 0);  // the common fields
  EXPECT_STREQ(e.DisplayName, "Anna Berg1");
  EXPECT_STREQ(e.GroupName, "Team");
  EXPECT_STREQ(f.Password, "pw");
  EXPECT_EQ(lists_.faxRows[0].name, "Anna Berg1");
  EXPECT_EQ(lists_.faxRows[0].oneTouch, "12");
  EXPECT_EQ(lists_.faxRows[0].group, "Team");
  EXPECT_EQ(lists_.faxRows[0].address, "551");
  EXPECT_EQ(lists_.mailRows[0].address, "a1@x");
}

TEST_F(ListsTest, OnlyLiveChosenEntriesOfExistingContactsAndFiles) {
  // Of the eight entries only 0 and 7 become e-mail records and only 6 becomes a fax record; the
  // skips are commented per entry.
  Entry(0, 1, 3);
  Entry(1, 2, 2, "1");                  // removed but still there
  Entry(2, 2, 4);                       // not chosen
  Entry(3, 3, 1);
  Entry(4, 9, 3);                       // contact gone
  Entry(5, 4, 3, "0", "ImportConDB");  // its book file is missing
  Entry(6, 5, 5);
  Entry(7, 2, 6);
  ASSERT_EQ(BuildDestinationLists(common_, sel_.m_nSelEntryCount, lists_), 0);
  ASSERT_EQ(lists_.mail.size(), 2u);
  EXPECT_STREQ(lists_.mail.front().EmailAddress, "a1@x");  // entry order
  EXPECT_STREQ(lists_.mail.back().EmailAddress, "a2@x");
  // The records keep entry order while the rows are in reverse, so the first row holds the last
  // mail entry, contact 2.
  EXPECT_EQ(lists_.mailRows[0].address, "a2@x");  // newest first
  ASSERT_EQ(lists_.fax.size(), 1u);
  EXPECT_STREQ(lists_.fax.front().FirstFaxNumber, "555");
  // Shows that the ImportConDB entry was skipped because its file is absent, not for some other
  // reason.
  EXPECT_FALSE(lst::FileExists(profile_ + "/Listara/ImportConDB"));
}

TEST_F(ListsTest, ThreeMailTwoFaxFile) {
  for (int i = 0; i < 3; ++i) Entry(i, i + 1, 3);
  Entry(3, 4, 2);
  Entry(4, 5, 5);
  ASSERT_EQ(BuildDestinationLists(common_, sel_.m_nSelEntryCount, lists_), 0);
  std::string path = temp_ + "/result.dat";
  ASSERT_EQ(WriteDestinationLists(path, lists_, RecordForm::kUtf16), 0);
  // The UTF-16 form is checked by size only.
  EXPECT_EQ(lst::test::ReadFile(path).size(), 6428u);
  ASSERT_EQ(WriteDestinationLists(path, lists_, RecordForm::kAnsi), 0);
  std::string bytes = lst::test::ReadFile(path);
  // ANSI: an 8-byte header, three 636-byte mail records and two 656-byte fax records, 8 + 1908 +
  // 1312 = 3228.
  ASSERT_EQ(bytes.size(), 3228u);
  EXPECT_EQ(std::string(bytes.data() + 8 + 309), "a1@x");
  // Skips the header, the three mail records and the first fax record, then 309 bytes of shared
  // fields, to reach the second fax record's number, contact 5's "555".
  EXPECT_EQ(std::string(bytes.data() + 8 + 3 * 636 + 656 + 309), "555");
}

TEST_F(ListsTest, RemovingTheMailPartOfABothKindContact) {
  Entry(0, 1, 7);
  Entry(1, 2, 3);
  sel_.m_nMailDestCount = 2;
  sel_.m_nFaxDestCount = 1;
  ASSERT_EQ(BuildDestinationLists(common_, sel_.m_nSelEntryCount, lists_), 0);
  // Rows: [contact 2, contact 1]; remove both e-mail rows.
  ASSERT_EQ(RemoveDestinations(common_, DestKind::kMail, {1, 0}, lists_, sel_, *keeper_), 0);
  EXPECT_TRUE(lists_.mail.empty());
  EXPECT_TRUE(lists_.mailRows.empty());
  EXPECT_EQ(sel_.m_nMailDestCount, 0);
  // Entry 0 moves from image 7 to 5 and keeps its section; entry 1, image 3, loses its section, as
  // in RemovalRuleFor's table.
  EXPECT_EQ(Sel(0, "Image: "), "5");
  EXPECT_EQ(Sel(0, "Removal Status: "), "0");
  EXPECT_EQ(Sel(1, "Image: "), "-");  // section gone
  ASSERT_EQ(lists_.faxRows.size(), 1u);
  // Removal leaves the fax row's image at 7; only a rebuild from the scratch file, below, shows 5.
  EXPECT_EQ(lists_.faxRows[0].image, 7);  // until the next rebuild

  std::string path = temp_ + "/result.dat";
  ASSERT_EQ(WriteDestinationLists(path, lists_, RecordForm::kAnsi), 0);
  // The header is checked right after the removal, from the lists as they stand, with no mail
  // records left.
  EXPECT_EQ(lst::test::ReadFile(path).substr(0, 8), std::string("\0\0\0\0\1\0\0\0", 8));
  // A rebuild agrees.
  ASSERT_EQ(BuildDestinationLists(common_, sel_.m_nSelEntryCount, lists_), 0);
  EXPECT_EQ(lists_.mail.size(), 0u);
  ASSERT_EQ(lists_.faxRows.size(), 1u);
  EXPECT_EQ(lists_.faxRows[0].image, 5);
}

TEST_F(ListsTest, MissingScratchFile) {
  SelectionScratchFile::Delete();
  // Without the scratch file the build returns 344 whatever count it is given.
  EXPECT_EQ(BuildDestinationLists(common_, 1, lists_), 344);
}

}  // namespace
