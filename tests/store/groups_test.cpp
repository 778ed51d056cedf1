// Groups in the store: keys, creation and renaming, enumeration, members,
// deletion with the InGroup upkeep, and pasting a group into the private book.
#include "tests/store/store_fixture.h"

namespace lst::test {
namespace {

// Adds helpers that read the group file: the next free key, and the record stored at a given key.
class StoreGroupsTest : public StoreTest {
 protected:
  // Opens the group file read-only just for RetriveNewGroupKey, then closes it so the next Open in
  // the test is not refused.
  int32_t NewGroupKey() {
    OpenBook(kPrivateGroups, 'r');
    int32_t key = api_.RetriveNewGroupKey();
    api_.Close();
    return key;
  }
  // Reads the whole file and decodes the record at the key's position.
  store::GroupRecord GroupAt(int key, const char* file = kPrivateGroups) {
    return At<store::GroupRecord>(Bytes(file), store::GroupPosition(key));
  }
};

TEST_F(StoreGroupsTest, NewGroupKeyIsTheLowestFreeKey) {
  // An empty group file has no used key, so the first key offered is 1.
  Write(kPrivateGroups, "");
  EXPECT_EQ(NewGroupKey(), 1);
  GroupFileFixture some;
  for (int k : {1, 2, 4}) some.Group(k, "g");
  Write(kPrivateGroups, some.Build());
  // With keys 1, 2 and 4 used, the lowest gap is 3.
  EXPECT_EQ(NewGroupKey(), 3);
  GroupFileFixture all;
  for (int k = 1; k <= 200; ++k) all.Group(k, "g");
  Write(kPrivateGroups, all.Build());
  // With all 200 keys used, no key is free and the call returns -2.
  EXPECT_EQ(NewGroupKey(), -2);
  // Key k starts at 204 + (k - 1) * 1748, so key 200 is at 204 + 199 * 1748 = 348056.
  EXPECT_EQ(store::GroupPosition(200), 348056);
}

TEST_F(StoreGroupsTest, CreateWritesHeaderAndRecordAtTheKey) {
  Write(kPrivateGroups, "");
  OpenBook(kPrivateGroups, 'r');
  char name[65] = "Friends", reading[65] = "reading", reserved[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  // Type 5 creates group 3 in an empty file.
  EXPECT_EQ(api_.AddNewGroup(name, 3, kPrivateGroups, 5, reading, reserved), 1);
  api_.Close();
  const std::string f = Bytes(kPrivateGroups);
  // A key-3 record starts at 204 + 2 * 1748 = 3700, so the file grows to the end of that record.
  ASSERT_EQ(f.size(), 3700u + 1748u);
  // Used[k-1] in bytes 0-199 marks key k, and the count sits at byte 200.
  EXPECT_EQ(f[2], 1);                   // Used[2]
  EXPECT_EQ(I32(f, 200), 1);            // Count
  // The header ends at byte 204, and the unused records for keys 1 and 2 are written as zeros.
  EXPECT_EQ(f.substr(204, 3700 - 204), std::string(3700 - 204, '\0'));
  EXPECT_EQ(std::string(f.c_str() + 3700), "Friends");
  EXPECT_EQ(std::string(f.c_str() + 3700 + 65), "reading");
  EXPECT_EQ(f.substr(3700 + 130, 8), "abcdefgh");
  // Record layout: Name at 0, NameReading at 65, Reserved at 130, Key at 140, InUse at 144.
  EXPECT_EQ(I32(f, 3700 + 140), 3);     // Key
  EXPECT_EQ(f[3700 + 144], 1);          // InUse
}

TEST_F(StoreGroupsTest, RenameKeepsMembersAndCreateAgainEmptiesThem) {
  ASSERT_EQ(CreateGroup("Old", 1), 1);
  ContactRecord rec = Contact("Ann", "Lee");
  ASSERT_EQ(Add(rec, kPrivate, 1), 1);
  OpenBook(kPrivateGroups, 'w');
  char name[65] = "New", reading[65] = "", reserved[8] = {};
  // Type 3 renames an existing group and keeps its members. Type 9 changes nothing but still
  // returns 1.
  EXPECT_EQ(api_.AddNewGroup(name, 1, kPrivateGroups, 3, reading, reserved), 1);
  EXPECT_EQ(api_.AddNewGroup(name, 1, kPrivateGroups, 9, reading, reserved), 1);  // no-op type
  api_.Close();
  EXPECT_STREQ(GroupAt(1).Name, "New");
  EXPECT_EQ(GroupAt(1).Members[0], rec.ContactKey);
  // Creating over a used key empties the member list and leaves the count at 1.
  ASSERT_EQ(CreateGroup("Again", 1), 1);
  EXPECT_EQ(GroupAt(1).Members[0], 0);
  OpenBook(kPrivateGroups, 'r');
  EXPECT_EQ(api_.GetGroupCount(), 1);  // the key was in use already
  api_.Close();
}

TEST_F(StoreGroupsTest, GroupKeysOutsideOneTo200AreRefusedWithoutWriting) {
  ASSERT_EQ(CreateGroup("G", 1), 1);
  const std::string before = Bytes(kPrivateGroups);
  char name[65] = "X", reading[65] = "", reserved[8] = {};
  // Keys 0, -1 and 201 are refused with -10 by every call here, in either paste direction, and the
  // group file must be unchanged.
  for (int32_t key : {0, -1, 201}) {
    for (int32_t type : {5, 3}) {
      OpenBook(kPrivateGroups, 'w');
      EXPECT_EQ(api_.AddNewGroup(name, key, kPrivateGroups, type, reading, reserved), -10);
      api_.Close();
    }
    OpenBook(kPrivateGroups, 'w');
    EXPECT_EQ(api_.DeleteGroup(key), -10);
    EXPECT_EQ(api_.GetFirstContact(key), -10);
    api_.Close();
    // GroupPaste opens its own files, so it is called with no stream open.
    EXPECT_EQ(api_.GroupPaste(key, kPrivateGroups, 2), -10);
    EXPECT_EQ(api_.GroupPaste(1, kPrivateGroups, key), -10);
  }
  EXPECT_EQ(Bytes(kPrivateGroups), before);
}

TEST_F(StoreGroupsTest, MembersComeBackInCellOrder) {
  GroupFileFixture file;
  auto& g = file.Group(2, "G");
  g.Members[0] = 7;
  g.Members[4] = 9;
  g.Members[399] = 11;
  std::memcpy(g.NameReading, "yomi", 5);
  std::memcpy(g.Reserved, "12345678", 8);
  Write(kPrivateGroups, file.Build());
  OpenBook(kPrivateGroups, 'r');
  // Returns the number of nonzero member cells: 7, 9 and 11 give 3. Key 3's record lies past the
  // end of the file, so it returns -10.
  EXPECT_EQ(api_.GetFirstContact(2), 3);
  EXPECT_EQ(api_.GetFirstContact(3), -10);  // beyond the end of the file
  int32_t keys[400] = {};
  char reading[65], reserved[8];
  EXPECT_EQ(api_.GetNextContact(2, keys, reading, reserved), 1);
  api_.Close();
  // The nonzero members are packed in cell order, with zeros after them.
  EXPECT_EQ(std::vector<int32_t>(keys, keys + 4), (std::vector<int32_t>{7, 9, 11, 0}));
  EXPECT_STREQ(reading, "yomi");
  EXPECT_EQ(std::string(reserved, 8), "12345678");
}

TEST_F(StoreGroupsTest, GroupNamesSkipDeletedGroupsAndRestart) {
  GroupFileFixture file;
  file.Group(1, "One");
  file.Group(3, "Three");
  // A 65-byte Name with no terminator comes back cut to 64 bytes.
  std::memset(file.Group(4, "").Name, 'N', 65);  // damaged: unterminated name
  Write(kPrivateGroups, file.Build());
  OpenBook(kPrivateGroups, 'r');
  std::vector<std::pair<int32_t, std::string>> seen;
  for (int i = 0; i < 5; ++i) {
    char name[65], reading[65];
    int32_t key = 0;
    if (api_.GetGroupName(name, &key, reading) == 1) seen.emplace_back(key, name);
    else seen.emplace_back(0, "end");
  }
  api_.Close();
  // Missing key 2 is skipped. After the last group the call reports the end once, then restarts at
  // group 1.
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, std::string>>{
                      {1, "One"}, {3, "Three"}, {4, std::string(64, 'N')}, {0, "end"}, {1, "One"}}));
}

TEST_F(StoreGroupsTest, DeleteFromGroupRemovesTheContactEverywhere) {
  GroupFileFixture file;
  // Group 1 lists contact 5 twice.
  file.Group(1, "A", {5, 6, 5});
  file.Group(2, "B", {6, 5});
  Write(kPrivateGroups, file.Build());
  OpenBook(kPrivateGroups, 'w');
  EXPECT_EQ(api_.DeleteFromGroup(5), 1);
  api_.Close();
  const store::GroupRecord a = GroupAt(1), b = GroupAt(2);
  // Every cell holding 5 is zeroed in place without shifting the others, so 6 keeps its cell.
  EXPECT_EQ(std::vector<int32_t>(a.Members, a.Members + 3), (std::vector<int32_t>{0, 6, 0}));
  EXPECT_EQ(std::vector<int32_t>(b.Members, b.Members + 2), (std::vector<int32_t>{6, 0}));
}

TEST_F(StoreGroupsTest, DeleteGroupClearsInGroupOfContactsNoOtherGroupLists) {
  ContactFileFixture contacts;
  contacts.Slot(8).InGroup = 1;
  contacts.Slot(9).InGroup = 1;
  Write(kPrivate, contacts.Build());
  GroupFileFixture groups;
  // Contact 9 is listed only in group 1, while contact 8 is also listed in group 2.
  groups.Group(1, "Gone", {9, 8});
  groups.Group(2, "Stays", {8});
  Write(kPrivateGroups, groups.Build());

  OpenBook(kPrivateGroups, 'w');
  EXPECT_EQ(api_.DeleteGroup(1), 1);
  api_.Close();
  const std::string g = Bytes(kPrivateGroups);
  // Deleting clears Used[0], drops the count from 2 to 1 and zeroes the group record.
  EXPECT_EQ(g[0], 0);
  EXPECT_EQ(I32(g, 200), 1);
  EXPECT_EQ(g.substr(size_t(store::GroupPosition(1)), 1748), std::string(1748, '\0'));
  const std::string c = Bytes(kPrivate);
  EXPECT_EQ(c[size_t(store::InGroupBytePosition(9))], 0);
  EXPECT_EQ(c[size_t(store::InGroupBytePosition(8))], 1);
}

TEST_F(StoreGroupsTest, DamagedGroupCountsStayWithinTheBook) {
  struct Case { int32_t count; bool create; int32_t want; };
  // The group file holds 200 keys, so create clamps INT32_MAX to 200. Counts below zero end at 0,
  // and 4 drops to 3.
  const Case cases[] = {
      {INT32_MAX, true, 200}, {INT32_MIN, true, 0}, {0, false, 0}, {INT32_MIN, false, 0},
      {INT32_MAX, false, 200}, {4, false, 3},
  };
  for (const Case& c : cases) {
    GroupFileFixture groups;
    groups.Group(1, "G");
    groups.header.Count = c.count;
    Write(kPrivateGroups, groups.Build());
    // DeleteGroup also opens the private contact file, so an empty book is written first.
    Write(kPrivate, ContactFileFixture().Build());
    if (c.create) {
      EXPECT_EQ(CreateGroup("H", 2), 1);
    } else {
      OpenBook(kPrivateGroups, 'w');
      EXPECT_EQ(api_.DeleteGroup(1), 1);
      api_.Close();
    }
    EXPECT_EQ(I32(Bytes(kPrivateGroups), 200), c.want) << c.count << (c.create ? " create" : " delete");
  }
}

TEST_F(StoreGroupsTest, DeleteGroupReportsAPrivateContactFileThatDoesNotOpen) {
  GroupFileFixture groups;
  groups.Group(1, "Gone", {3});
  Write(kPrivateGroups, groups.Build());
  OpenBook(kPrivateGroups, 'w');
  // The call returns 0 because the contact file is missing, yet the group record has already been
  // removed.
  EXPECT_EQ(api_.DeleteGroup(1), 0);  // the private contact file is missing
  api_.Close();
  EXPECT_EQ(Bytes(kPrivateGroups)[0], 0);  // the group itself is gone
}

TEST_F(StoreGroupsTest, PasteCopiesTheGroupAndItsContactsIntoThePrivateBook) {
  ContactFileFixture source;
  auto& four = source.Slot(4, "Four", "Src");
  four.GroupDestinationKinds[6] = 5;
  four.InGroup = 1;
  source.Slot(11, "Eleven", "Src");
  Write(kPublic, source.Build());
  GroupFileFixture sourceGroups;
  // Source group 7 lists contact 4, an empty cell, then contact 11.
  std::memcpy(sourceGroups.Group(7, "Team", {4, 0, 11}).NameReading, "tiimu", 6);
  Write(kPublicGroups, sourceGroups.Build());
  // Private keys 1 and 2 are taken, so the copied contacts get keys 3 and 4.
  AddNamed("P1", "X");
  AddNamed("P2", "X");
  ASSERT_EQ(CreateGroup("", 5), 1);

  EXPECT_EQ(api_.GroupPaste(7, kPublicGroups, 5), 1);
  const store::GroupRecord pasted = GroupAt(5);
  EXPECT_STREQ(pasted.Name, "Team");
  EXPECT_STREQ(pasted.NameReading, "tiimu");
  EXPECT_EQ(pasted.Key, 5);
  // Cells keep their positions but take the new keys: 4 becomes 3, the empty cell stays 0, and 11
  // becomes 4.
  EXPECT_EQ(std::vector<int32_t>(pasted.Members, pasted.Members + 4),
            (std::vector<int32_t>{3, 0, 4, 0}));
  const std::string c = Bytes(kPrivate);
  const auto three = At<store::StoredContactRecord>(c, store::SlotPosition(3));
  EXPECT_STREQ(three.FirstName, "Four");
  EXPECT_EQ(three.ContactKey, 3);
  // The copy keeps InGroup and GroupDestinationKinds from the source slot.
  EXPECT_EQ(three.InGroup, 1);
  EXPECT_EQ(three.GroupDestinationKinds[6], 5);
  EXPECT_STREQ(At<store::StoredContactRecord>(c, store::SlotPosition(4)).FirstName, "Eleven");
  // Two existing contacts plus two copies give a count of 4.
  EXPECT_EQ(I32(c, 0), 4);
}

TEST_F(StoreGroupsTest, PasteIntoAFullPrivateBookKeepsWhatWasCopied) {
  ContactFileFixture source;
  source.Slot(1, "A");
  source.Slot(2, "B");
  Write(kPublic, source.Build());
  GroupFileFixture sourceGroups;
  sourceGroups.Group(1, "Team", {1, 2});
  Write(kPublicGroups, sourceGroups.Build());
  ContactFileFixture full;
  // Only key 2000 is left free in the private book.
  for (int k = 1; k < 2000; ++k) full.header.Used[k - 1] = 1;
  full.header.Count = 1999;
  Write(kPrivate, full.Build());
  ASSERT_EQ(CreateGroup("", 1), 1);

  // The first copy takes key 2000 and the second fails with -3. The copy stays, but group 1 is not
  // rewritten.
  EXPECT_EQ(api_.GroupPaste(1, kPublicGroups, 1), -3);
  EXPECT_STREQ(At<store::StoredContactRecord>(Bytes(kPrivate), store::SlotPosition(2000)).FirstName, "A");
  EXPECT_EQ(GroupAt(1).Members[0], 0);  // the group record was not written
  EXPECT_STREQ(GroupAt(1).Name, "");
}

TEST_F(StoreGroupsTest, PasteFromAMissingBookCopiesNothing) {
  AddNamed("P1", "X");
  ASSERT_EQ(CreateGroup("", 1), 1);
  const std::string before = Bytes(kPrivate);
  // With no source group file the paste returns -10. With a group file but no matching contact
  // file, or a file like Unpaired.grp that has no partner, it returns 0 and copies nothing.
  EXPECT_EQ(api_.GroupPaste(1, kPublicGroups, 1), -10);  // no source group file
  GroupFileFixture sourceGroups;
  sourceGroups.Group(1, "Team", {1});
  Write(kPublicGroups, sourceGroups.Build());
  EXPECT_EQ(api_.GroupPaste(1, kPublicGroups, 1), 0);  // no source contact file
  Write("Unpaired.grp", sourceGroups.Build());
  EXPECT_EQ(api_.GroupPaste(1, "Unpaired.grp", 1), 0);  // no partner
  EXPECT_EQ(Bytes(kPrivate), before);
}

}  // namespace
}  // namespace lst::test
