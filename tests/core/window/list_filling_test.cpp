// Reading store books into the contact list's rows: names, images of a
// destination pick, counters and the endings of a listing.
#include "core/window/list_filling.h"

#include <cstring>
#include <memory>

#include "platform/profile.h"
#include "tests/store/store_fixture.h"

using namespace lst::core;
using lst::destinations::SelectionScratchFile;

namespace {

TEST(ListRows, ComposedDisplayNames) {
  ContactRecord rec{};
  std::strcpy(rec.Prefix, "Dr");
  std::strcpy(rec.FirstName, "Anna");
  std::strcpy(rec.LastName, "Berg");
  std::strcpy(rec.Suffix, "Jr");
  ComposeDisplayName(rec, 0);
  EXPECT_STREQ(rec.DisplayName, "Dr Anna Berg Jr");
  // DisplayName must be emptied before composing again, because a DisplayName that is already set
  // is kept unchanged, as the "Given" case below shows.
  rec.DisplayName[0] = '\0';
  // With 1 as the second argument the last name comes before the first name; with 0, as above, the
  // first name comes first.
  ComposeDisplayName(rec, 1);
  EXPECT_STREQ(rec.DisplayName, "Dr Berg Anna Jr");
  ContactRecord kept{};
  std::strcpy(kept.DisplayName, "Given");
  ComposeDisplayName(kept, 0);
  EXPECT_STREQ(kept.DisplayName, "Given");
  // The parts here are "P", 32 F's, 32 L's and "Jr", joined by single spaces: 1+1+32+1+32+1+2 = 70
  // characters, so the whole name is expected to fit.
  ContactRecord longName{};
  std::memset(longName.FirstName, 'F', 32);
  std::memset(longName.LastName, 'L', 32);
  std::strcpy(longName.Suffix, "Jr");
  longName.Prefix[0] = 'P';
  ComposeDisplayName(longName, 0);
  EXPECT_EQ(std::strlen(longName.DisplayName), 70u);
  // The buffer is zeroed first so the earlier result is not kept. With prefix "PPPPP" the parts
  // would give 74 characters, and only the upper bound of 80 is checked here.
  std::strcpy(longName.Suffix, "Sr");
  std::memset(longName.DisplayName, 0, sizeof longName.DisplayName);
  std::strcpy(longName.Prefix, "PPPPP");
  std::strcpy(longName.FirstName, std::string(32, 'F').c_str());
  ComposeDisplayName(longName, 0);
  EXPECT_LE(std::strlen(longName.DisplayName), 80u);
}

// SelectionCounterText builds "<label> <rows>/<limit>". With the destination list focused it
// counts destinationRows under the contacts label. Otherwise it counts listRows, and the node
// picks the label and the limit.
TEST(ListRows, SelectionCounterByFocusAndNode) {
  int asked = 0;
  auto input = [&](CounterNode node) {
    CounterInput in;
    in.node = node;
    in.listRows = 7;
    in.destinationRows = 5;  // three fax and two e-mail destinations
    in.contacts = "C";
    in.groups = "G";
    in.members = "M";
    // The capacity callback counts its calls, so the test can show which cases ask the device for
    // its capacity.
    in.deviceCapacity = [&] { return ++asked, 400; };
    return in;
  };
  CounterInput focus = input(CounterNode::Group);
  focus.destinationFocus = true;
  EXPECT_EQ(SelectionCounterText(focus), "C 5/400");
  // With callerIs570 set, the focused count keeps 5 rows but its limit drops from 400 to 100.
  focus.callerIs570 = true;
  EXPECT_EQ(SelectionCounterText(focus), "C 5/100");
  EXPECT_EQ(SelectionCounterText(input(CounterNode::Group)), "M 7/400");
  EXPECT_EQ(SelectionCounterText(input(CounterNode::GroupsFolder)), "G 7/200");
  EXPECT_EQ(SelectionCounterText(input(CounterNode::Root)), "0/0");
  EXPECT_EQ(SelectionCounterText(input(CounterNode::Import)), "C 7/3000");
  EXPECT_EQ(SelectionCounterText(input(CounterNode::Other)), "C 7/2000");
  // None of the six calls above ran the callback. The 400 of the focused and group cases is
  // therefore a fixed limit, even though the callback also returns 400.
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(SelectionCounterText(input(CounterNode::DeviceOrOneTouch)), "C 7/400");
  CounterInput family1 = input(CounterNode::DeviceOrOneTouch);
  family1.deviceFamily = 1;
  EXPECT_EQ(SelectionCounterText(family1), "C 7/375");
  // The count is 1 over both device cases, so the two calls together asked the callback once.
  EXPECT_EQ(asked, 1);
}

// RowLayoutForNode maps a node code, whether the node's parent is the root, and the node's depth
// to one of three layouts. Code 7 at depth 3 is an ordinary key and gets the Contact layout.
TEST(ListRows, LayoutByTreeNode) {
  struct Case {
    int32_t code;
    bool parentIsRoot;
    int depth;
    RowLayout layout;
  } cases[] = {
      {1002, true, 1, RowLayout::Contact},  {1003, true, 1, RowLayout::Contact},
      {1013, false, 2, RowLayout::Contact}, {1018, false, 2, RowLayout::Contact},
      {7, false, 3, RowLayout::Contact},    {1008, false, 2, RowLayout::Group},
      {1009, false, 2, RowLayout::Group},   {1012, false, 2, RowLayout::Group},
      {1010, false, 2, RowLayout::None},    {1001, false, 0, RowLayout::None},
      {1019, false, 2, RowLayout::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RowLayoutForNode(c.code, c.parentIsRoot, c.depth), c.layout) << c.code;
  // CellText with the Contact layout gives name, fax and mail in columns 0 to 2, and the reading
  // in column 3 only with furigana. The Group layout gives the name, plus the reading in column 1
  // with furigana. The None layout and column 4 stay empty.
  ContactListItem row{"Name", "Fax", "Mail", "Reading"};
  std::string cells;
  for (RowLayout layout : {RowLayout::Contact, RowLayout::Group, RowLayout::None})
    for (bool furigana : {false, true}) {
      for (long column = 0; column < 5; ++column)
        cells += CellText(row, layout, column, furigana) + "|";
      cells += "\n";
    }
  EXPECT_EQ(cells,
            "Name|Fax|Mail|||\nName|Fax|Mail|Reading||\n"
            "Name|||||\nName|Reading||||\n"
            "|||||\n|||||\n");
}

class ListFillingTest : public lst::test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Create must return 0, since SelEntry and the group test write their entries into the scratch
    // files it makes.
    ASSERT_EQ(SelectionScratchFile::Create(), 0);
  }
  void TearDown() override {
    // The filler appends heap rows to rows_, and the fixture owns and deletes them.
    for (auto* r : rows_) delete r;
    StoreTest::TearDown();
  }
  // The context points the filler at the fixture's module folder and selection state. The capacity
  // callback always answers 1000 and counts its calls, and each counter text the filler reports is
  // recorded in order.
  FillContext Context(bool pick) {
    FillContext c;
    c.moduleFolder = common_;
    c.pick = pick;
    c.selection = &state_;
    c.deviceCapacity = [this] {
      ++capacityAsked_;
      return 1000;
    };
    c.counter = [this](const std::string& text) { counters_.push_back(text); };
    return c;
  }
  void SelEntry(int i, int key, int image, int groupKey, const char* status = "0",
                const char* file = "LSTPrivate.cnt") {
    // Each entry is its own "Entry<i>" section of the contacts scratch file, with six keys.
    std::string s = "Entry" + std::to_string(i);
    std::string path = SelectionScratchFile::ContactsPath();
    for (auto [k, v] : {std::pair<const char*, std::string>{"Contact ID: ", std::to_string(key)},
                        {"Address Book: ", "Private Address Book"},
                        {"Image: ", std::to_string(image)},
                        {"Group Key: ", std::to_string(groupKey)},
                        {"DB File: ", file},
                        {"Removal Status: ", status}})
      WritePrivateProfileString(s.c_str(), k, v.c_str(), path.c_str());
    // Raising the count with max keeps entries within the count the filler reads, even when they
    // are written out of order.
    state_.m_nSelEntryCount = std::max(state_.m_nSelEntryCount, i + 1);
  }
  int ImageOf(int32_t key) const {
    for (auto* r : rows_)
      if (r->ItemKey == key) return r->Image;
    // -9 marks a key missing from the rows, distinct from -1, which a listed contact with no image
    // gets.
    return -9;
  }
  // 1 fax and e-mail, 2 fax, 3 e-mail, 4 neither; group 5 of 2 and 3.
  void PrivateBook() {
    ContactFileFixture contacts;
    auto& both = contacts.Slot(1, "Both", "One");
    std::strcpy(both.FirstFaxNumber, "551");
    std::strcpy(both.EmailAddress, "b@x");
    std::strcpy(contacts.Slot(2, "Fax", "Two").FirstFaxNumber, "552");
    std::strcpy(contacts.Slot(3, "Mail", "Three").EmailAddress, "m@x");
    contacts.Slot(4, "No", "Four");
    Write(lst::test::kPrivate, contacts.Build());
    GroupFileFixture groups;
    groups.Group(5, "Team", {2, 3});
    groups.Group(6, "Ghosts", {40});
    Write(lst::test::kPrivateGroups, groups.Build());
  }

  lst::destinations::SelectionState state_;
  std::vector<ContactListItem*> rows_;
  std::vector<std::string> counters_;
  int capacityAsked_ = 0;
};

// Expected images: contact 1 shows 7 from its first entry. Contact 2's entry names group 5, so the
// plain list shows its capability, 0. Contact 3's entry is given up and its other entry is of
// another book, so it shows 1.
TEST_F(ListFillingTest, ContactsWithTheImagesOfThePick) {
  PrivateBook();
  SelEntry(0, 2, 2, 5);                      // chosen through group 5 only
  SelEntry(1, 3, 3, 0, "1");                 // given up
  SelEntry(2, 1, 7, 0);                      // chosen from the list
  SelEntry(3, 1, 5, 0);                      // a later entry of the same key does not count
  SelEntry(4, 3, 3, 0, "0", "ImportConDB");  // another book
  ListFiller filler(Context(true));
  ASSERT_TRUE(filler.FillContactList("LSTPrivate.cnt", rows_));
  ASSERT_EQ(rows_.size(), 4u);
  EXPECT_EQ(ImageOf(1), 7);
  EXPECT_EQ(ImageOf(2), 0);
  EXPECT_EQ(ImageOf(3), 1);
  EXPECT_EQ(ImageOf(4), -1);  // neither fax nor e-mail: no image
  // One counter is reported per listing, with the fixed private-book limit of 2000.
  EXPECT_EQ(counters_, std::vector<std::string>{"Contacts 4/2000"});
  EXPECT_EQ(capacityAsked_, 0);  // only the device book's limit needs it

  // The member list shows the entries of its group.
  for (auto* r : rows_) delete r;
  rows_.clear();
  // In group 5's member list, contact 2's entry with group key 5 applies and gives image 2.
  // Contact 3 keeps its capability image 1, and the member limit is 400.
  ASSERT_TRUE(filler.FillGroupMemberList("LSTPrivate.grp", "LSTPrivate.cnt", 5, rows_));
  ASSERT_EQ(rows_.size(), 2u);
  EXPECT_EQ(ImageOf(2), 2);
  EXPECT_EQ(ImageOf(3), 1);
  EXPECT_EQ(counters_.back(), "Members 2/400");

  // A member whose slot is free is left out.
  for (auto* r : rows_) delete r;
  rows_.clear();
  // Group 6 names only key 40, which has no slot in the contact file, so the listing succeeds with
  // no rows.
  ASSERT_TRUE(filler.FillGroupMemberList("LSTPrivate.grp", "LSTPrivate.cnt", 6, rows_));
  EXPECT_TRUE(rows_.empty());
}

TEST_F(ListFillingTest, DeviceBookLimitsAndKinds) {
  ContactFileFixture device;
  auto& m = device.Slot(1, "Dev", "Member");
  std::strcpy(m.FirstFaxNumber, "555");
  std::strcpy(m.EmailAddress, "d@e");
  // The group kind field and InGroup decide a member's image in a group listing. Per the
  // expectations below, kind 2 gives image 1 and kind 3 falls back to the contact's capability.
  m.GroupDestinationKinds[2] = 2;
  m.InGroup = 1;
  auto& odd = device.Slot(2, "Odd", "Kind");
  std::strcpy(odd.FirstFaxNumber, "556");
  odd.GroupDestinationKinds[2] = 3;
  Write(lst::test::kPublic, device.Build());
  GroupFileFixture groups;
  groups.Group(3, "Mailers", {1, 2});
  Write(lst::test::kPublicGroups, groups.Build());

  FillContext c = Context(false);
  ListFiller plain(c);
  ASSERT_TRUE(plain.FillContactList("PublicConDB", rows_));
  // The public book's limit here is the device capacity from the callback, 1000.
  EXPECT_EQ(counters_.back(), "Contacts 2/1000");
  c.deviceFamily = 1;
  ListFiller family1(c);
  ASSERT_TRUE(family1.FillContactList("PublicConDB", rows_));
  // With deviceFamily 1 the limit is 375. The capacity count of 1 below covers both listings
  // together.
  EXPECT_EQ(counters_.back(), "Contacts 2/375");
  EXPECT_EQ(capacityAsked_, 1);

  for (auto* r : rows_) delete r;
  rows_.clear();
  ASSERT_TRUE(plain.FillGroupMemberList("PublicGrpDB", "PublicConDB", 3, rows_));
  EXPECT_EQ(ImageOf(1), 1);  // recorded in the group for e-mail only
  EXPECT_EQ(ImageOf(2), 0);  // another kind: its capability
  for (auto* r : rows_) delete r;
  rows_.clear();
  ASSERT_TRUE(plain.FillGroupList("PublicGrpDB", "Device Address Book", "PublicConDB", rows_));
  ASSERT_EQ(rows_.size(), 1u);
  EXPECT_EQ(rows_[0]->ItemName, "Mailers");
  // The group's image is 1 because only member 1's recorded kind counts. Member 2's kind 3 and its
  // fax are not used.
  EXPECT_EQ(rows_[0]->Image, 1);  // only member 1's kind (e-mail) counts
  EXPECT_EQ(counters_.back(), "Groups 1/200");
}

TEST_F(ListFillingTest, GroupsOfAPickAndMissingFiles) {
  PrivateBook();
  std::string grp = SelectionScratchFile::GroupsPath();
  // One entry in the groups scratch file picks group 5 with image 7 and both fax and mail chosen.
  for (auto [k, v] : {std::pair<const char*, const char*>{"Address Book: ", "Private Address Book"},
                      {"Group Key: ", "5"},
                      {"Image: ", "7"},
                      {"Fax Selected: ", "1"},
                      {"Mail Selected: ", "1"}})
    WritePrivateProfileString("Entry0", k, v, grp.c_str());
  // The group entry count must cover Entry0, or the filler would not read it.
  state_.m_nGroupSelEntryCount = 1;
  ListFiller filler(Context(true));
  ASSERT_TRUE(
      filler.FillGroupList("LSTPrivate.grp", "Private Address Book", "LSTPrivate.cnt", rows_));
  ASSERT_EQ(rows_.size(), 2u);
  EXPECT_EQ(ImageOf(5), 7);  // members offer fax and e-mail: the choice stands
  EXPECT_EQ(ImageOf(6), 4);  // no members: both

  // A book whose group file does not exist lists no groups and no message.
  lst::test::BoxRecorder boxes;
  for (auto* r : rows_) delete r;
  rows_.clear();
  ASSERT_TRUE(filler.FillGroupList("ImportGrpDB", "Imported Contacts", "ImportConDB", rows_));
  EXPECT_TRUE(rows_.empty());
  std::vector<std::pair<std::string, int32_t>> nodes;
  // ReadGroupNodes returns name and key pairs in the order the groups were written.
  ASSERT_TRUE(filler.ReadGroupNodes("LSTPrivate.grp", nodes));
  EXPECT_EQ(nodes, (std::vector<std::pair<std::string, int32_t>>{{"Team", 5}, {"Ghosts", 6}}));
  EXPECT_TRUE(boxes.boxes.empty());
}

// The store library stays loaded between listings: one that went away since
// the last listing is still missing for the next.
TEST_F(ListFillingTest, MissingStoreLibraryShowsMessage334) {
  PrivateBook();
  // After Unload the first listing loads the store library afresh from common_ and lists all four
  // contacts.
  Unload();
  EXPECT_TRUE(ListFiller(Context(false)).FillContactList("LSTPrivate.cnt", rows_));
  EXPECT_EQ(rows_.size(), 4u);
  counters_.clear();
  std::remove((common_ + "/lststore.so").c_str());
  lst::test::BoxRecorder boxes;
  ListFiller filler(Context(false));
  // Once the library file is removed, a new filler fails with exactly one box and reports no
  // counter.
  EXPECT_FALSE(filler.FillContactList("LSTPrivate.cnt", rows_));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "The contact store library could not be loaded.");
  EXPECT_TRUE(counters_.empty());
}

// A listing that ends on a read error keeps its rows; the next listing starts
// again at the first contact, as with a freshly loaded store.
TEST_F(ListFillingTest, ListingAfterAReadErrorStartsAtTheFirstContact) {
  PrivateBook();
  Unload();
  const std::string whole = Bytes(lst::test::kPrivate);
  // The file is cut 10 bytes into slot 3, so slots 1 and 2 read and slot 3 fails. The two rows
  // already appended stay in rows_.
  Write(lst::test::kPrivate, whole.substr(0, size_t(lst::store::SlotPosition(3) + 10)));
  {
    lst::test::BoxRecorder boxes;
    EXPECT_FALSE(ListFiller(Context(false)).FillContactList("LSTPrivate.cnt", rows_));
    EXPECT_EQ(boxes.boxes.size(), 1u);
  }
  EXPECT_EQ(rows_.size(), 2u);
  for (auto* r : rows_) delete r;
  rows_.clear();
  Write(lst::test::kPrivate, whole);
  // With the full file restored, a fresh filler lists all 4 contacts, so no read position from the
  // failed listing carries over.
  EXPECT_TRUE(ListFiller(Context(false)).FillContactList("LSTPrivate.cnt", rows_));
  EXPECT_EQ(rows_.size(), 4u);
}

}  // namespace
