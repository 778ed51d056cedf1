// Contacts in the store: the slot layout, the conversions, allocation and
// freeing, updates, enumerations and group membership.
#include "tests/store/store_fixture.h"

namespace lst::test {
namespace {

class StoreContactsTest : public StoreTest {
 protected:
  // Builds a record with every text field, the twelve option bytes, the three int32 options and
  // both ends of GroupDestinationKinds set to distinct values. Each stored field can then be told
  // apart from its neighbours when a slot is read back byte by byte.
  static ContactRecord FullContact() {
    ContactRecord rec = Contact("Ann", "Lee", "0311", "ann@example.org");
    std::strcpy(rec.CompanyName, "Acme");
    std::strcpy(rec.DepartmentName, "Sales");
    std::strcpy(rec.SecondFaxNumber, "0322");
    std::strcpy(rec.Notes, "note");
    std::strcpy(rec.Furigana, "furi");
    std::strcpy(rec.Prefix, "Dr");
    std::strcpy(rec.Suffix, "Jr");
    std::strcpy(rec.DisplayName, "Ann at Acme");
    std::strcpy(rec.OneTouchId, "12");
    std::strcpy(rec.SubAddress, "sub");
    std::strcpy(rec.SenderIdentification, "sid");
    std::strcpy(rec.Sep, "sep");
    std::strcpy(rec.Password, "pw");
    // Writes 12 consecutive bytes starting at OverseaCalls, with values 0x41 through 0x4c. The
    // later byte checks can then tell which written byte landed at which stored position.
    for (int i = 0; i < 12; ++i) (&rec.OverseaCalls)[i] = uint8_t(0x41 + i);
    rec.Resolution = 0x01020304;
    rec.Compression = 0x05060708;
    rec.PageWidth = 0x090a0b0c;
    std::strcpy(rec.SecurityField1, "s1");
    std::strcpy(rec.SecurityPassword, "s2");
    std::strcpy(rec.SecurityField3, "s3");
    // Sets the first cell and the last cell (index 399), so the stored array must cover both ends
    // of the 400 cells.
    rec.GroupDestinationKinds[0] = 1;
    rec.GroupDestinationKinds[399] = 5;
    return rec;
  }
  // Reads up to the first NUL at or after offset. A field with no terminator runs on to the end of
  // bytes, where c_str supplies the stop.
  std::string Text(const std::string& bytes, size_t offset) const {
    return std::string(bytes.c_str() + offset);
  }
};

TEST_F(StoreContactsTest, FirstContactWritesHeaderAndSlotAtTheirOffsets) {
  ContactRecord rec = FullContact();
  // Add returns 1 and writes the new key back into the record. In an empty book the first key
  // handed out is 1.
  ASSERT_EQ(Add(rec), 1);
  EXPECT_EQ(rec.ContactKey, 1);
  const std::string f = Bytes(kPrivate);
  // The file ends at the end of slot 1. Slot k starts at 112 + k * 2892, so slot 1 starts at 3004
  // and the file is 3004 + 2892 bytes.
  ASSERT_EQ(f.size(), 3004u + 2892u);
  EXPECT_EQ(I32(f, 0), 1);   // Count
  // Used starts right after the int32 count, with Used[k-1] marking key k. Byte 5 belongs to key 2
  // and must still be free.
  EXPECT_EQ(f[4], 1);        // Used[0]
  EXPECT_EQ(f[5], 0);
  const size_t s = 3004;     // slot 1 = 112 + 1 * 2892
  // Offsets of the text fields within a stored slot. The last name comes first at 0, with the
  // first name after it at 33.
  struct { size_t offset; const char* text; } texts[] = {
      {0, "Lee"}, {33, "Ann"}, {66, "12"}, {72, "Dr"}, {78, "Jr"}, {84, "Ann at Acme"},
      {185, "Acme"}, {250, "Sales"}, {315, "0311"}, {444, "0322"}, {573, "ann@example.org"},
      {766, "furi"}, {831, "note"}, {1088, "sub"}, {1109, "sid"}, {1130, "sep"}, {1151, "pw"},
      {1200, "s1"}, {1231, "s2"}, {1262, "s3"}};
  for (const auto& t : texts) EXPECT_EQ(Text(f, s + t.offset), t.text) << t.offset;
  // Options: 1172-1177 in order, then LineSelection and TransmissionType swapped,
  // UseSubAddSID behind the three int32 options.
  const uint8_t options[] = {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x48, 0x47, 0x4a, 0x4b, 0x4c, 0};
  // The stored option bytes hold 0x48 before 0x47, so the seventh and eighth written bytes trade
  // places. Byte 1183 is 0 because the ninth written byte, 0x49, is stored at 1196 instead.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(uint8_t(f[s + 1172 + i]), options[i]) << 1172 + i;
  EXPECT_EQ(I32(f, s + 1184), 0x01020304);
  EXPECT_EQ(I32(f, s + 1188), 0x05060708);
  EXPECT_EQ(I32(f, s + 1192), 0x090a0b0c);
  EXPECT_EQ(uint8_t(f[s + 1196]), 0x49);  // UseSubAddSID
  EXPECT_EQ(I32(f, s + 1284), 1);         // ContactKey
  EXPECT_EQ(f[s + 1288], 1);              // InUse
  EXPECT_EQ(f[s + 1289], 0);              // InGroup
  EXPECT_EQ(f[s + 1290], 1);              // HasOneTouchId
  EXPECT_EQ(I32(f, s + 1292), 1);         // GroupDestinationKinds[0]
  EXPECT_EQ(I32(f, s + 1292 + 399 * 4), 5);
  // Gap bytes that must stay zero: 1197-1199 after UseSubAddSID, 1282-1283 before ContactKey, and
  // 1291 between HasOneTouchId and GroupDestinationKinds.
  for (size_t zero : {1197u, 1198u, 1199u, 1282u, 1283u, 1291u}) EXPECT_EQ(f[s + zero], 0);
}

TEST_F(StoreContactsTest, GetContactReturnsEveryFieldAndLeavesTheRestOfTheRecord) {
  ContactRecord stored = FullContact();
  ASSERT_EQ(Add(stored), 1);
  ContactRecord rec;
  // Fills the whole output record with 0xAB, so any byte GetContact does not write is still
  // recognisable afterwards.
  std::memset(&rec, 0xAB, sizeof rec);
  // ContactKey is the only input GetContact needs; it picks the slot to read.
  rec.ContactKey = 1;
  OpenBook(kPrivate, 'r');
  EXPECT_EQ(api_.GetContact(&rec), 1);
  api_.Close();
  // Everything up to DisplayName's 80 bytes, and from OneTouchId to the padding.
  EXPECT_EQ(std::memcmp(&rec, &stored, 981 + 80), 0);
  // The in-memory record is compared from OneTouchId up to the padding at 1278. These offsets
  // belong to ContactRecord, not to the stored slot.
  EXPECT_EQ(std::memcmp(&rec.OneTouchId, &stored.OneTouchId, 1278 - 1082), 0);
  EXPECT_EQ(rec.ContactKey, 1);
  EXPECT_EQ(std::memcmp(rec.GroupDestinationKinds, stored.GroupDestinationKinds, 1600), 0);
  // DisplayName bytes 81..100, the padding and the tail keep what the caller had.
  for (int i = 81; i < 101; ++i) EXPECT_EQ(uint8_t(rec.DisplayName[i]), 0xAB) << i;
  EXPECT_EQ(rec.Padding[0], 0xAB);
  EXPECT_EQ(rec.Padding[1], 0xAB);
  for (uint8_t b : rec.Tail) EXPECT_EQ(b, 0xAB);
}

TEST_F(StoreContactsTest, StoredTextsComeBackBoundedAndTerminated) {
  ContactFileFixture file;
  auto& s = file.Slot(1);
  // Slot 1 is damaged twice: DisplayName holds 100 'x' with no NUL within its 80 stored bytes, and
  // FirstName is filled to its full size with no terminator.
  std::memset(s.DisplayName, 'x', 100);            // longer than 80
  std::memset(s.FirstName, 'F', sizeof s.FirstName);  // damaged: no terminator
  auto& t = file.Slot(2);
  std::memset(t.DisplayName, 'y', 79);
  t.DisplayName[79] = '\x83';  // a double-byte character across byte 80 under 932
  t.DisplayName[80] = '\x41';
  Write(kPrivate, file.Build());
  struct Case { int cp; int key; size_t displayLen; };
  // Under 1252 both slots cut DisplayName to 80 bytes. Under 932, byte 79 of slot 2 is a lead byte
  // whose pair would cross the 80-byte bound, so the whole character is dropped and 79 bytes
  // remain.
  for (Case c : {Case{1252, 1, 80}, Case{1252, 2, 80}, Case{932, 2, 79}}) {
    CodePageScope cp(c.cp);
    ContactRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ContactKey = c.key;
    OpenBook(kPrivate, 'r');
    EXPECT_EQ(api_.GetContact(&rec), 1);
    api_.Close();
    EXPECT_EQ(strlen(rec.DisplayName), c.displayLen) << c.cp << " key " << c.key;
    // The unterminated FirstName of slot 1 comes back as 32 bytes followed by a terminator inside
    // the field. Slot 2 has no first name, so its length is 0.
    EXPECT_EQ(strnlen(rec.FirstName, sizeof rec.FirstName), c.key == 1 ? 32u : 0u);
  }
}

TEST_F(StoreContactsTest, EmptyDisplayNameIsComposed) {
  struct Case { int cp; const char* first; const char* last; const char* prefix; const char* suffix;
                const char* expected; };
  // Under 1252 the parts go Prefix, First, Last, Suffix; under 932 the last name comes before the
  // first. Empty parts are left out, but a lone prefix keeps its trailing space, giving "Dr ".
  const Case cases[] = {
      {1252, "Ann", "Lee", "Dr", "Jr", "Dr Ann Lee Jr"},
      {932, "Ann", "Lee", "Dr", "Jr", "Dr Lee Ann Jr"},
      {1252, "", "Lee", "", "", "Lee"},
      {932, "Ann", "", "", "", "Ann"},
      {1252, "", "", "Dr", "", "Dr "},
  };
  for (const Case& c : cases) {
    CodePageScope cp(c.cp);
    ContactRecord rec = Contact(c.first, c.last);
    std::strcpy(rec.Prefix, c.prefix);
    std::strcpy(rec.Suffix, c.suffix);
    ASSERT_EQ(Add(rec), 1);
    // The composed name is written back into the caller's record as well as into the slot.
    EXPECT_STREQ(rec.DisplayName, c.expected);  // the caller's record
    // 84 is DisplayName's offset inside a stored slot, so the same text must also appear in the
    // file.
    EXPECT_EQ(Text(Bytes(kPrivate), size_t(store::SlotPosition(rec.ContactKey)) + 84), c.expected);
  }
}

TEST_F(StoreContactsTest, AlreadyStoredRecordIsNotAddedButItsNameIsComposed) {
  ASSERT_EQ(AddNamed("X", "Y"), 1);
  const std::string before = Bytes(kPrivate);
  ContactRecord rec = Contact("Ann", "Lee");
  // A nonzero ContactKey marks the record as already stored. Add then only composes DisplayName
  // and returns 1, and the file stays byte-for-byte the same.
  rec.ContactKey = 7;
  EXPECT_EQ(Add(rec), 1);
  EXPECT_STREQ(rec.DisplayName, "Ann Lee");
  EXPECT_EQ(Bytes(kPrivate), before);
}

TEST_F(StoreContactsTest, BooksHoldTheirNumberOfSlots) {
  struct Case { unsigned nameString; int limit; };
  // Each language string names a book. The pairs fix which books hold 2000 slots and which hold
  // 3000.
  for (Case c : {Case{148, 2000}, Case{150, 3000}, Case{157, 3000}, Case{156, 2000}}) {
    const std::string book = LangString(c.nameString);
    ContactFileFixture file;
    // Marks keys 1 through limit-1 as used, so only the book's last key is free.
    for (int k = 1; k < c.limit; ++k) file.header.Used[k - 1] = 1;
    file.header.Count = c.limit - 1;
    Write(book, file.Build());
    ContactRecord rec = Contact("Last", "Slot");
    EXPECT_EQ(Add(rec, book.c_str()), 1) << book;
    EXPECT_EQ(rec.ContactKey, c.limit) << book;
    // Taking the last key grows the file to the end of that slot.
    EXPECT_EQ(Bytes(book).size(), size_t(store::SlotPosition(c.limit) + 2892)) << book;
    ContactRecord more = Contact("One", "More");
    // Once the book is full, Add returns -3 and leaves ContactKey at 0.
    EXPECT_EQ(Add(more, book.c_str()), -3) << book;
    EXPECT_EQ(more.ContactKey, 0);
  }
  // Worked size of the largest book: 112 + 3000 * 2892 = 8676112, and adding one more slot of 2892
  // gives 8679004.
  EXPECT_EQ(store::SlotPosition(3000) + 2892, 8679004);
}

// A header that lies: a file shorter than its header reads as an empty book,
// and a count moves only within 0 ... the book's slots.
TEST_F(StoreContactsTest, DamagedCountsStayWithinTheBook) {
  // A four-byte file is shorter than the header, so its huge count is ignored and the book reads
  // as empty. The add therefore writes a count of 1.
  Write(kPrivate, std::string("\xff\xff\xff\x7f", 4));
  EXPECT_EQ(AddNamed("A", "B"), 1);
  EXPECT_EQ(I32(Bytes(kPrivate), 0), 1);
  OpenBook(kPrivate, 'r');
  EXPECT_EQ(api_.GetContactCount(), 1);
  api_.Close();

  struct Case { int32_t count; bool add; int32_t want; };
  // Expected counts after one change: an add clamps INT32_MAX to 2000, and negative counts end at
  // 0. On delete, 0 and INT32_MIN stay at 0, INT32_MAX becomes 3000, and 7 drops to 6.
  const Case cases[] = {
      {INT32_MAX, true, 2000}, {-1, true, 0}, {INT32_MIN, true, 0},
      {0, false, 0}, {INT32_MIN, false, 0}, {INT32_MAX, false, 3000}, {7, false, 6},
  };
  for (const Case& c : cases) {
    ContactFileFixture file;
    file.Slot(1, "A", "B");
    file.header.Count = c.count;
    Write(kPrivate, file.Build());
    if (c.add) {
      EXPECT_EQ(AddNamed("C", "D"), 2);
    } else {
      OpenBook(kPrivate, 'w');
      // Group 0 means the contact slot itself is freed, not a group membership.
      EXPECT_EQ(api_.DeleteContact(0, 1), 1);
      api_.Close();
    }
    EXPECT_EQ(I32(Bytes(kPrivate), 0), c.want) << c.count << (c.add ? " add" : " delete");
  }
}

TEST_F(StoreContactsTest, FreedSlotIsZeroedAndTakenAgainFirst) {
  for (int i = 0; i < 6; ++i) AddNamed("A", "B");
  OpenBook(kPrivate, 'w');
  EXPECT_EQ(api_.DeleteContact(0, 5), 1);
  // The slot is already free after the first delete, so a second delete of key 5 is refused with
  // -6.
  EXPECT_EQ(api_.DeleteContact(0, 5), -6);
  api_.Close();
  const std::string f = Bytes(kPrivate);
  EXPECT_EQ(I32(f, 0), 5);
  // Used[4] is key 5's byte, cleared along with the count falling from 6 to 5.
  EXPECT_EQ(f[4 + 4], 0);
  const std::string slot = f.substr(size_t(store::SlotPosition(5)), 2892);
  std::string expected(2892, '\0');
  int32_t five = 5;
  // A freed slot is all zero except ContactKey at 1284, which keeps the key.
  std::memcpy(expected.data() + 1284, &five, 4);
  EXPECT_EQ(slot, expected);

  ContactRecord rec = Contact("A", "B");
  rec.ContactKey = 5;  // a freed slot reads as nothing
  std::strcpy(rec.Notes, "mine");
  OpenBook(kPrivate, 'r');
  // GetContact still returns 1 for a free slot, but it writes nothing, so the caller's Notes
  // survive.
  EXPECT_EQ(api_.GetContact(&rec), 1);
  EXPECT_STREQ(rec.Notes, "mine");
  rec.ContactKey = 1999;  // beyond the end of the file
  EXPECT_EQ(api_.GetContact(&rec), 1);
  EXPECT_STREQ(rec.Notes, "mine");
  api_.Close();
  // Adding takes the lowest free key, so the freed key 5 is reused before key 7.
  EXPECT_EQ(AddNamed("C", "D"), 5);
}

TEST_F(StoreContactsTest, KeysOutsideTheirRangeAreRefusedWithoutWriting) {
  ASSERT_EQ(AddNamed("A", "B"), 1);
  ASSERT_EQ(CreateGroup("G", 1), 1);
  const std::string contacts = Bytes(kPrivate);
  const std::string groups = Bytes(kPrivateGroups);
  // Each case names the file to open, the expected refusal code and the call itself.
  struct Case { const char* what; const char* file; int32_t expected; int32_t (*call)(StoreApi&); };
  const Case cases[] = {
      {"free key 0", kPrivate, -6, [](StoreApi& a) { return a.DeleteContact(0, 0); }},
      {"free key -1", kPrivate, -6, [](StoreApi& a) { return a.DeleteContact(0, -1); }},
      {"free key 3001", kPrivate, -6, [](StoreApi& a) { return a.DeleteContact(0, 3001); }},
      {"ungroup key 2001", kPrivateGroups, -6, [](StoreApi& a) { return a.DeleteContact(1, 2001); }},
      {"ungroup group 201", kPrivateGroups, -10, [](StoreApi& a) { return a.DeleteContact(201, 1); }},
      {"update key 0", kPrivate, -6, [](StoreApi& a) {
         ContactRecord r = Contact("X", "Y"); r.DisplayName[0] = 'x';
         return a.AddNewContact(&r, 0, 3, kPrivate); }},
      {"update key 3001", kPrivate, -6, [](StoreApi& a) {
         ContactRecord r = Contact("X", "Y"); r.ContactKey = 3001;
         return a.AddNewContact(&r, 0, 3, kPrivate); }},
      {"update key 2001 of the private book", kPrivate, -6, [](StoreApi& a) {
         // 2001 fits the largest book's 3000 slots but not the private book's 2000.
         ContactRecord r = Contact("X", "Y"); r.ContactKey = 2001;
         return a.AddNewContact(&r, 0, 3, kPrivate); }},
      {"update a free slot", kPrivate, -6, [](StoreApi& a) {
         ContactRecord r = Contact("X", "Y"); r.ContactKey = 2;
         return a.AddNewContact(&r, 0, 3, kPrivate); }},
      {"add into group 201", kPrivate, -10, [](StoreApi& a) {
         ContactRecord r = Contact("X", "Y");
         return a.AddNewContact(&r, 201, 2, kPrivate); }},
      {"add into group -1", kPrivate, -10, [](StoreApi& a) {
         ContactRecord r = Contact("X", "Y");
         return a.AddNewContact(&r, -1, 2, kPrivate); }},
      {"group key 2001", kPrivate, -6, [](StoreApi& a) {
         ContactRecord r = Contact("X", "Y"); r.ContactKey = 2001;
         return a.AddNewContact(&r, 1, 4, kPrivate); }},
      {"group 0 by mode 4", kPrivate, -10, [](StoreApi& a) {
         // Mode 4 puts an existing contact into a group, and group key 0 is refused with -10.
         ContactRecord r = Contact("X", "Y"); r.ContactKey = 1;
         return a.AddNewContact(&r, 0, 4, kPrivate); }},
  };
  // After each refused call, both the contact file and the group file must be unchanged.
  for (const Case& c : cases) {
    OpenBook(c.file, 'w');
    EXPECT_EQ(c.call(api_), c.expected) << c.what;
    api_.Close();
    EXPECT_EQ(Bytes(kPrivate), contacts) << c.what;
    EXPECT_EQ(Bytes(kPrivateGroups), groups) << c.what;
  }
}

TEST_F(StoreContactsTest, UpdateRewritesDataButKeepsFlagsAndClosesTheFile) {
  ContactRecord rec = FullContact();
  // Group 0 stores the contact without putting it in any group.
  ASSERT_EQ(Add(rec, kPrivate, 0), 1);
  ASSERT_EQ(CreateGroup("G", 1), 1);
  OpenBook(kPrivate, 'w');
  // Mode 4 lists stored contact 1 in group 1 and sets its InGroup byte.
  ASSERT_EQ(api_.AddNewContact(&rec, 1, 4, kPrivate), 1);  // InGroup 1
  ContactRecord update = rec;
  std::strcpy(update.Notes, "changed");
  // The update clears OneTouchId and changes a destination kind. Only the text fields are
  // rewritten, so the flags and kinds must keep their stored values.
  update.OneTouchId[0] = '\0';
  update.GroupDestinationKinds[0] = 2;
  OpenBook(kPrivate, 'w');
  // In mode 3 the file name argument plays no part, so any text works.
  EXPECT_EQ(api_.AddNewContact(&update, 0, 3, "ignored"), 1);
  EXPECT_EQ(api_.GetContactCount(), -10);  // the stream was closed
  api_.Close();
  ContactRecord unstored = update;
  unstored.ContactKey = 2;
  OpenBook(kPrivate, 'w');
  // Key 2 is a free slot, so the update is refused with -6, and the stream is closed on this path
  // as well.
  EXPECT_EQ(api_.AddNewContact(&unstored, 0, 3, "ignored"), -6);
  EXPECT_EQ(api_.GetContactCount(), -10);  // closed as well
  api_.Close();
  const std::string f = Bytes(kPrivate);
  const size_t s = size_t(store::SlotPosition(1));
  EXPECT_EQ(Text(f, s + 831), "changed");
  EXPECT_EQ(Text(f, s + 66), "");
  EXPECT_EQ(f[s + 1288], 1);  // InUse
  EXPECT_EQ(f[s + 1289], 1);  // InGroup
  EXPECT_EQ(f[s + 1290], 1);  // HasOneTouchId stays
  EXPECT_EQ(I32(f, s + 1292), 1);  // GroupDestinationKinds stay
  OpenBook(kPrivate, 'r');
  ContactRecord out{};
  // HasOneTouchId stayed 1 even though OneTouchId is now empty, so the one-touch walk still
  // returns contact 1.
  EXPECT_EQ(api_.RetrivePublicOneTouchId(&out), 1);
  EXPECT_EQ(out.ContactKey, 1);
  api_.Close();
}

TEST_F(StoreContactsTest, PopulateScansTheBookSizeAndRestartsAfterTheEnd) {
  ContactFileFixture file;
  // Only slot 2500 is used, and the file runs exactly to the end of that slot.
  file.Slot(2500, "Only", "One");
  Write(kPrivate, file.Build());
  OpenBook(kPrivate, 'r');
  ContactRecord rec{};
  // With 0 the scan ends before key 2500 and returns -7. With 1 it reaches 2500, reports -7 once
  // after the end, then starts again from the beginning.
  EXPECT_EQ(api_.PopulateContact(&rec, 0), -7);
  EXPECT_EQ(api_.PopulateContact(&rec, 1), 2500);
  EXPECT_STREQ(rec.FirstName, "Only");
  EXPECT_EQ(api_.PopulateContact(&rec, 1), -7);
  EXPECT_EQ(api_.PopulateContact(&rec, 1), 2500);
  api_.Close();
  Write(kPrivate, "");
  OpenBook(kPrivate, 'r');
  // An empty file has no header to read, so there is nothing to enumerate.
  EXPECT_EQ(api_.PopulateContact(&rec, 1), -7);  // no header yet
  api_.Close();
}

TEST_F(StoreContactsTest, OneTouchWalksPickTheirContactsAndRestart) {
  ContactFileFixture file;
  // Slot 1 is grouped, slot 2 is plain, slot 3 has a one-touch id, and slot 4 is stored but marked
  // not in use.
  file.Slot(1, "grouped").InGroup = 1;
  file.Slot(2, "plain");
  file.Slot(3, "touch").HasOneTouchId = 1;
  file.Slot(4, "free").InUse = 0;  // a record that is not in use
  Write(kPrivate, file.Build());
  OpenBook(kPrivate, 'r');
  ContactRecord rec{};
  std::vector<std::string> ungrouped, touch;
  for (int i = 0; i < 3; ++i) {
    if (api_.RetriveOneTouchId(&rec) == 1) ungrouped.push_back(rec.FirstName);
    else ungrouped.push_back("end");
  }
  for (int i = 0; i < 3; ++i) {
    if (api_.RetrivePublicOneTouchId(&rec) == 1) touch.push_back(rec.FirstName);
    else touch.push_back("end");
  }
  api_.Close();
  // RetriveOneTouchId returns the in-use ungrouped contacts, 2 and 3. RetrivePublicOneTouchId
  // returns only contact 3, then a result other than 1, then restarts.
  EXPECT_EQ(ungrouped, (std::vector<std::string>{"plain", "touch", "end"}));
  EXPECT_EQ(touch, (std::vector<std::string>{"touch", "end", "touch"}));
}

TEST_F(StoreContactsTest, AddingIntoAGroupListsTheContactOnce) {
  ASSERT_EQ(CreateGroup("G", 1), 1);
  ASSERT_EQ(CreateGroup("H", 2), 1);
  ContactRecord rec = Contact("Ann", "Lee");
  ASSERT_EQ(Add(rec, kPrivate, 1), 1);
  // The InGroup byte of key 1's slot is set by the add into group 1.
  EXPECT_EQ(Bytes(kPrivate)[size_t(store::InGroupBytePosition(1))], 1);
  OpenBook(kPrivate, 'w');
  // Adding a contact to a group that already lists it still returns 1. Members[1] stays 0, so the
  // contact is not listed twice.
  EXPECT_EQ(api_.AddNewContact(&rec, 1, 4, kPrivate), 1);  // already listed
  OpenBook(kPrivate, 'w');
  EXPECT_EQ(api_.AddNewContact(&rec, 2, 4, kPrivate), 1);
  api_.Close();
  const std::string g = Bytes(kPrivateGroups);
  const auto one = At<store::GroupRecord>(g, store::GroupPosition(1));
  const auto two = At<store::GroupRecord>(g, store::GroupPosition(2));
  EXPECT_EQ(one.Members[0], 1);
  EXPECT_EQ(one.Members[1], 0);
  EXPECT_EQ(two.Members[0], 1);
}

TEST_F(StoreContactsTest, FailedGroupStepKeepsTheStoredContact) {
  GroupFileFixture groups;
  std::vector<int32_t> full(400);
  // All 400 member cells of group 1 are nonzero, so it has no room for another member.
  for (int i = 0; i < 400; ++i) full[size_t(i)] = 1000 + i;
  groups.Group(1, "Full", full);
  Write(kPrivateGroups, groups.Build());
  struct Case { int32_t group; int32_t expected; };
  // In both cases the contact is stored and its InGroup byte is set even though the group step
  // fails. The group file must stay unchanged.
  for (Case c : {Case{1, -12}, Case{2, -10}}) {  // full group; group record missing
    ContactRecord rec = Contact("Ann", "Lee");
    EXPECT_EQ(Add(rec, kPrivate, c.group), c.expected);
    ASSERT_NE(rec.ContactKey, 0);
    const std::string f = Bytes(kPrivate);
    EXPECT_EQ(f[size_t(store::SlotPosition(rec.ContactKey)) + 1288], 1);
    EXPECT_EQ(f[size_t(store::InGroupBytePosition(rec.ContactKey))], 1);
  }
  EXPECT_EQ(Bytes(kPrivateGroups), groups.Build());
}

TEST_F(StoreContactsTest, LeavingTheLastGroupClearsInGroup) {
  ASSERT_EQ(CreateGroup("One", 1), 1);
  ASSERT_EQ(CreateGroup("Three", 3), 1);
  ContactRecord rec = Contact("Ann", "Lee");
  ASSERT_EQ(Add(rec, kPrivate, 1), 1);
  OpenBook(kPrivate, 'w');
  ASSERT_EQ(api_.AddNewContact(&rec, 3, 4, kPrivate), 1);
  // Position of the contact's InGroup byte, checked after each removal.
  const int64_t inGroup = store::InGroupBytePosition(rec.ContactKey);

  OpenBook(kPrivateGroups, 'w');
  // DeleteContact with a group key runs against the group file and removes only that membership.
  EXPECT_EQ(api_.DeleteContact(1, rec.ContactKey), 1);
  api_.Close();
  EXPECT_EQ(Bytes(kPrivate)[size_t(inGroup)], 1);  // group 3 still lists it
  EXPECT_EQ(At<store::GroupRecord>(Bytes(kPrivateGroups), store::GroupPosition(1)).Members[0], 0);

  OpenBook(kPrivateGroups, 'w');
  EXPECT_EQ(api_.DeleteContact(3, rec.ContactKey), 1);
  api_.Close();
  // Once the contact has left its last group, InGroup returns to 0.
  EXPECT_EQ(Bytes(kPrivate)[size_t(inGroup)], 0);
}

}  // namespace
}  // namespace lst::test
