// Picking hits in the find dialog without a window: entries of TempSel.dat
// written, changed and removed, the limit, the plain-mode pick, the entries read
// back with their contacts, the restore, the start mode and the tree codes.
#include <cstring>

#include "common/destinations/destination_records.h"
#include "common/start_book.h"
#include "manager/find/find_pick_rules.h"
#include "platform/profile.h"
#include "tests/manager/find_store_fixture.h"

namespace {

using namespace lst::mngr;
using lst::destinations::RecordForm;
using lst::test::kPrivate;

constexpr const char* kBook = "Private Address Book";

class FindPickTest : public lst::test::FindStoreTest {
 protected:
  void SetUp() override {
    FindStoreTest::SetUp();
    scratch_ = {profile_ + "/TempSel.dat", "Entry%d"};
    book_ = {kBook, kPrivate};
  }
  static FindResultRow Row(int32_t key, const char* fax, const char* mail, int32_t group = 0,
                           uint8_t earlier = 0) {
    FindResultRow r;
    std::memset(&r, 0, sizeof r);
    r.ContactKey = key;
    r.GroupKey = group;
    std::strcpy(r.FaxNumber, fax);
    std::strcpy(r.EmailAddress, mail);
    std::strcpy(r.Name, "row");
    std::strcpy(r.StoreFile, kPrivate);
    r.FromEarlierSelection = earlier;
    return r;
  }
  void Entry(int n, int32_t id, int image, int32_t group = 0, int removal = 0,
             const char* file = kPrivate, const char* groupName = "") {
    std::string s = "Entry" + std::to_string(n), f = scratch_.path;
    auto put = [&](const char* k, const std::string& v) {
      WritePrivateProfileString(s.c_str(), k, v.c_str(), f.c_str());
    };
    put("Contact ID: ", std::to_string(id));
    put("Address Book: ", kBook);
    put("Image: ", std::to_string(image));
    put("Group Name: ", groupName);
    put("Group Key: ", std::to_string(group));
    put("DB File: ", file);
    put("Removal Status: ", std::to_string(removal));
  }
  std::string Key(int n, const char* key) {
    return lst::ProfileSnapshot(scratch_.path.c_str()).Get(("Entry" + std::to_string(n)).c_str(), key);
  }
  int Image(int n) { return std::atoi(Key(n, "Image: ").c_str()); }
  bool Has(int n) {
    return lst::ProfileSnapshot(scratch_.path.c_str()).HasSection(("Entry" + std::to_string(n)).c_str());
  }
  StoreLocation Store() const { return {common_, "lststore.so", "/Listara/"}; }

  PickScratch scratch_;
  PickBook book_;
};

TEST_F(FindPickTest, MailOnAFaxPickBecomesBothWithoutASecondSection) {
  Entry(0, 3, 5);
  FindResultRow row = Row(3, "555", "a@x");
  PickState st;
  st.nextSection = 1;
  st.maxDestinations = 10;
  AddOutcome out = AddDestinations(PickKind::kMail, {&row}, book_, "limit", scratch_, st);
  EXPECT_EQ(Image(0), 7);
  EXPECT_FALSE(Has(1));
  EXPECT_EQ(st.nextSection, 1);
  ASSERT_EQ(out.inserted.size(), 1u);
  EXPECT_EQ(st.mailAdded, 1);
  // The same pick again: already picked, nothing changes.
  out = AddDestinations(PickKind::kMail, {&row}, book_, "limit", scratch_, st);
  EXPECT_TRUE(out.inserted.empty());
  EXPECT_EQ(st.mailAdded, 1);
}

TEST_F(FindPickTest, NewEntryKeysAndValues) {
  FindResultRow row = Row(4, "", "b@x", 2);
  std::strcpy(row.GroupName, "Beta");
  PickState st;
  st.nextSection = 3;  // sections 0-2 were the viewer's
  st.maxDestinations = 10;
  AddOutcome out = AddDestinations(PickKind::kMail, {&row}, book_, "", scratch_, st);
  ASSERT_EQ(out.inserted.size(), 1u);
  EXPECT_EQ(st.nextSection, 4);
  EXPECT_EQ(Key(3, "Contact ID: "), "4");
  EXPECT_EQ(Image(3), 3);
  EXPECT_EQ(Key(3, "Address Book: "), kBook);
  EXPECT_EQ(Key(3, "Group Name: "), "Beta");
  EXPECT_EQ(Key(3, "Group Key: "), "2");
  EXPECT_EQ(Key(3, "DB File: "), kPrivate);
  EXPECT_EQ(Key(3, "Removal Status: "), "0");
  std::string text = lst::test::ReadFile(scratch_.path);
  EXPECT_LT(text.find("Contact ID:"), text.find("Image:"));
  EXPECT_LT(text.find("Image:"), text.find("Address Book:"));
}

TEST_F(FindPickTest, RowsWithoutTheAddressOrAKeyAreNotPickedNorCounted) {
  FindResultRow noMail = Row(5, "555", ""), notStored = Row(0, "", "c@x");
  PickState st;
  st.maxDestinations = 0;
  AddOutcome out =
      AddDestinations(PickKind::kMail, {&noMail, &notStored}, book_, "limit", scratch_, st);
  EXPECT_TRUE(out.inserted.empty());
  EXPECT_FALSE(st.limitExceeded);
  EXPECT_EQ(st.nextSection, 0);
  // The fax of the first row is picked: image 2 without e-mail.
  st.maxDestinations = 1;
  out = AddDestinations(PickKind::kFax, {&noMail, &notStored}, book_, "limit", scratch_, st);
  EXPECT_EQ(out.inserted.size(), 1u);
  EXPECT_EQ(Image(0), 2);
}

TEST_F(FindPickTest, LimitStopsThePick) {
  struct Case {
    bool firstPicked;
    int32_t excess;
  } cases[] = {{false, 2}, {true, 1}};
  for (const Case& c : cases) {
    std::remove(scratch_.path.c_str());
    FindResultRow a = Row(1, "", "a@x"), b = Row(2, "", "b@x"), d = Row(3, "", "d@x");
    PickState st;
    st.maxDestinations = 10;
    st.faxChosen = 5;
    st.mailChosen = 4;
    if (c.firstPicked) {
      Entry(0, 1, 3);
      st.nextSection = 1;
    }
    AddOutcome out = AddDestinations(PickKind::kMail, {&a, &b, &d}, book_, "limit", scratch_, st);
    EXPECT_TRUE(st.limitExceeded) << c.firstPicked;
    EXPECT_EQ(st.excess, c.excess) << c.firstPicked;
    EXPECT_EQ(st.limitText, "limit");
    EXPECT_TRUE(out.inserted.empty());
    EXPECT_EQ(st.nextSection, c.firstPicked ? 1 : 0);
  }
  EXPECT_EQ(LimitMessage("limit", "Please remove", 2, "destination(s)."),
            "limit\nPlease remove 2 destination(s).");
}

TEST_F(FindPickTest, RemovalOfARowPickedForBoth) {
  Entry(0, 7, 7, 0, 0, kPrivate);
  FindResultRow both = Row(7, "555", "a@x");
  PickState st;
  st.nextSection = 1;
  st.mailAdded = 1;
  st.faxAdded = 1;
  ASSERT_TRUE(RemoveDestinations(PickKind::kMail, {&both}, scratch_, st));
  EXPECT_EQ(Image(0), 5);
  EXPECT_EQ(st.mailAdded, 0);
  // Then as fax: the section goes.
  ASSERT_TRUE(RemoveDestinations(PickKind::kFax, {&both}, scratch_, st));
  EXPECT_FALSE(Has(0));
  EXPECT_EQ(st.faxAdded, 0);

  // Rows of the opening lower the dialog's copies of the chosen counts.
  Entry(1, 8, 6);
  Entry(2, 8, 2, 4);
  st.nextSection = 3;
  st.faxChosen = 3;
  st.mailChosen = 3;
  FindResultRow earlier = Row(8, "555", "b@x", 0, 1);
  ASSERT_TRUE(RemoveDestinations(PickKind::kFax, {&earlier}, scratch_, st));
  EXPECT_EQ(Image(1), 6);  // the e-mail stays picked
  EXPECT_EQ(st.faxChosen, 2);
  ASSERT_TRUE(RemoveDestinations(PickKind::kMail, {&earlier}, scratch_, st));
  EXPECT_FALSE(Has(1));
  EXPECT_TRUE(Has(2));  // another group's entry
  EXPECT_EQ(st.mailChosen, 2);
}

TEST_F(FindPickTest, SectionNumbersAreNeverUsedTwice) {
  FindResultRow a = Row(1, "555", ""), b = Row(2, "666", "");
  PickState st;
  st.maxDestinations = 10;
  AddDestinations(PickKind::kFax, {&a}, book_, "", scratch_, st);
  ASSERT_TRUE(RemoveDestinations(PickKind::kFax, {&a}, scratch_, st));
  EXPECT_FALSE(Has(0));
  AddDestinations(PickKind::kFax, {&b}, book_, "", scratch_, st);
  EXPECT_EQ(Key(1, "Contact ID: "), "2");
  EXPECT_EQ(st.nextSection, 2);
}

TEST_F(FindPickTest, EntriesRemovedInTheViewerBelongToNoRow) {
  Entry(0, 1, 4, 0, 1);  // the viewer's removal
  FindResultRow a = Row(1, "555", "a@x");
  PickState st;
  st.nextSection = 1;
  st.maxDestinations = 10;
  AddOutcome out = AddDestinations(PickKind::kFax, {&a}, book_, "", scratch_, st);
  EXPECT_EQ(out.inserted.size(), 1u);
  EXPECT_EQ(Image(1), 5);
  ASSERT_TRUE(RemoveDestinations(PickKind::kFax, {&a}, scratch_, st));
  EXPECT_TRUE(Has(0));
  EXPECT_EQ(st.faxAdded, 0);  // once, for the live entry
}

TEST_F(FindPickTest, PicksBlockedAfterAddToBookFailed) {
  FindResultRow a = Row(1, "555", "a@x");
  PickState st;
  st.maxDestinations = 10;
  st.addToBookFailed = true;
  EXPECT_TRUE(AddDestinations(PickKind::kFax, {&a}, book_, "", scratch_, st).inserted.empty());
  EXPECT_FALSE(lst::FileExists(scratch_.path));
}

TEST(PlainPickRuleTest, Table) {
  using E = PlainPickEffect;
  struct Case {
    int image;
    bool mail, fax, hasMail, hasFax;
    E::What what;
    int newImage, newMail, newFax;
  } cases[] = {
      {7, true, true, true, true, E::kAlreadyPicked, 0, 0, 0},
      // fax only
      {3, false, true, true, true, E::kChange, 7, 0, 1},
      {5, false, true, true, true, E::kAlreadyPicked, 0, 0, 0},
      {2, false, true, false, true, E::kAlreadyPicked, 0, 0, 0},
      {3, false, true, true, false, E::kAlreadyPicked, 0, 0, 0},
      // e-mail only
      {5, true, false, true, true, E::kChange, 7, 1, 0},
      {6, true, false, true, true, E::kAlreadyPicked, 0, 0, 0},
      {3, true, false, true, false, E::kAlreadyPicked, 0, 0, 0},
      // both
      {6, true, true, true, true, E::kChange, 7, 0, 1},
      {5, true, true, true, true, E::kChange, 7, 1, 0},
      {3, true, true, true, false, E::kAlreadyPicked, 0, 0, 0},
      // no entry
      {-1, true, false, true, true, E::kNew, 6, 1, 0},
      {-1, true, false, true, false, E::kNew, 3, 1, 0},
      {-1, true, false, false, true, E::kNothing, 0, 0, 0},
      {-1, false, true, true, true, E::kNew, 5, 0, 1},
      {-1, false, true, false, true, E::kNew, 2, 0, 1},
      {-1, true, true, true, true, E::kNew, 7, 1, 1},
      {-1, true, true, true, false, E::kNew, 3, 1, 0},
      {-1, true, true, false, true, E::kNew, 2, 0, 1},
      {-1, true, true, false, false, E::kNothing, 0, 0, 0},
  };
  for (const Case& c : cases) {
    E e = PlainPickRule(c.image, c.mail, c.fax, c.hasMail, c.hasFax);
    SCOPED_TRACE(::testing::Message() << c.image << c.mail << c.fax << c.hasMail << c.hasFax);
    EXPECT_EQ(e.what, c.what);
    if (c.what == E::kChange || c.what == E::kNew) {
      EXPECT_EQ(e.image, c.newImage);
    }
    EXPECT_EQ(e.newMail, c.newMail);
    EXPECT_EQ(e.newFax, c.newFax);
  }
}

TEST_F(FindPickTest, PlainPickWritesCountsOrStopsAtTheLimit) {
  Entry(0, 1, 7);
  FindResultRow picked = Row(1, "555", "a@x"), fresh = Row(2, "666", "b@x");
  PickState st;
  st.nextSection = 1;
  st.maxDestinations = 2;
  st.faxChosen = 1;
  st.mailChosen = 1;
  PlainPickOutcome out = PlainPick({&picked, &fresh}, true, true, book_, scratch_, st);
  EXPECT_TRUE(out.limitExceeded);
  EXPECT_EQ(out.excess, 2);
  EXPECT_FALSE(Has(1));

  st.maxDestinations = 4;
  out = PlainPick({&picked, &fresh}, true, true, book_, scratch_, st);
  EXPECT_FALSE(out.limitExceeded);
  EXPECT_TRUE(out.alreadyPicked);
  EXPECT_EQ(Image(1), 7);
  EXPECT_EQ(st.nextSection, 2);
  EXPECT_EQ(st.faxChosen, 2);
  EXPECT_EQ(st.mailChosen, 2);
  std::string text = lst::test::ReadFile(scratch_.path);
  size_t at = text.find("[Entry1]");
  EXPECT_LT(text.find("Address Book:", at), text.find("Image:", at));
}

class FindPickStoreTest : public FindPickTest {
 protected:
  // Anna (fax and e-mail, prefix "Dr", no display name) at key 1; Bob at 2.
  void SetUp() override {
    FindPickTest::SetUp();
    ContactFileFixture book;
    auto& anna = book.Slot(1, "Anna", "Berg");
    std::strcpy(anna.Prefix, "Dr");
    std::strcpy(anna.OneTouchId, "12");
    std::strcpy(anna.FirstFaxNumber, "555");
    std::strcpy(anna.EmailAddress, "anna@x");
    auto& bob = book.Slot(2, "", "Olsen");
    std::strcpy(bob.FirstFaxNumber, "777");
    std::strcpy(bob.EmailAddress, "bob@x");
    Write(kPrivate, book.Build());
  }
};

TEST_F(FindPickStoreTest, EntriesIntoRecordsAndRows) {
  lst::test::CodePageScope cp(1252);
  Entry(0, 1, 7, 3, 0, kPrivate, "Gamma");
  Entry(1, 2, 3, 0, 1);                  // removed
  Entry(2, 9, 2);                        // contact gone
  Entry(3, 2, 2, 0, 0, "ImportConDB");  // store file missing
  Entry(4, 2, 6);
  // Section 5 missing (deleted).
  PickEntries out;
  ASSERT_EQ(ReadPickEntries(Store(), scratch_, 6, out), 0);
  ASSERT_EQ(out.fax.size(), 1u);
  ASSERT_EQ(out.mail.size(), 2u);
  EXPECT_STREQ(out.fax[0].DisplayName, "Dr Anna Berg");
  EXPECT_STREQ(out.mail[0].DisplayName, "Dr Anna Berg");
  EXPECT_STREQ(out.fax[0].GroupName, "Gamma");
  EXPECT_STREQ(out.mail[0].GroupName, "Gamma");
  EXPECT_STREQ(out.mail[1].DisplayName, " Olsen");  // e-mail rule: the blank stays
  ASSERT_EQ(out.rows.size(), 2u);
  const FindResultRow& r = *out.rows[0].row;
  EXPECT_TRUE(out.rows[0].fax && out.rows[0].mail);
  EXPECT_STREQ(r.Name, "Dr Anna Berg");
  EXPECT_STREQ(r.FaxNumber, "555");
  EXPECT_STREQ(r.EmailAddress, "anna@x");
  EXPECT_STREQ(r.OneTouchId, "12");
  EXPECT_EQ(r.GroupKey, 3);
  EXPECT_EQ(r.FromEarlierSelection, 1);
  EXPECT_FALSE(out.rows[1].fax);
  EXPECT_STREQ(out.rows[1].row->FaxNumber, "");
  ASSERT_EQ(out.saved.size(), 2u);
  EXPECT_EQ(out.saved[1].section, "Entry4");
  EXPECT_FALSE(lst::FileExists(Path("ImportConDB")));  // never created

  // The result file: three UTF-16 characters at 618 of the first e-mail
  // record, zeros to the group name at 1004.
  std::strcpy(out.mail[1].EmailAddress, "b@x");
  std::string bytes = lst::destinations::DestinationListBytes(out.mail, out.fax, RecordForm::kUtf16);
  ASSERT_EQ(bytes.size(), 8u + 2 * 1268 + 1308);
  EXPECT_EQ(I32(bytes, 0), 2);
  EXPECT_EQ(I32(bytes, 4), 1);
  size_t second = 8 + 1268;
  EXPECT_EQ(bytes.substr(second + 618, 6), std::string("b\0@\0x\0", 6));
  EXPECT_EQ(bytes.substr(second + 624, 1004 - 624), std::string(1004 - 624, '\0'));
}

TEST_F(FindPickStoreTest, DisplayNamesByCodePage) {
  struct Case {
    int codePage;
    int image;
    int32_t key;
    const char* name;
  } cases[] = {
      {1252, 2, 1, "Dr Anna Berg"}, {932, 2, 1, "Dr Berg Anna"},
      {1252, 5, 2, "Olsen"},        {1252, 3, 2, " Olsen"},
      {932, 6, 2, "Olsen "},
  };
  for (const Case& c : cases) {
    lst::test::CodePageScope cp(c.codePage);
    std::remove(scratch_.path.c_str());
    Entry(0, c.key, c.image);
    PickEntries out;
    ASSERT_EQ(ReadPickEntries(Store(), scratch_, 1, out), 0);
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_STREQ(out.rows[0].row->Name, c.name) << c.codePage << " " << c.image;
  }
}

TEST_F(FindPickStoreTest, ReadFailures) {
  PickEntries out;
  EXPECT_EQ(ReadPickEntries(Store(), scratch_, 1, out), 344);  // no scratch file
  StoreLocation missing = Store();
  missing.libraryFile = "nothing.so";
  EXPECT_EQ(ReadPickEntries(missing, scratch_, 1, out), 334);
}

TEST_F(FindPickStoreTest, RestorePutsBackTheOpeningEntries) {
  Entry(0, 1, 5);
  Entry(1, 2, 3, 0, 1);
  Entry(2, 2, 6, 4, 0, kPrivate, "Delta");
  PickEntries opening;
  ASSERT_EQ(ReadPickEntries(Store(), scratch_, 3, opening), 0);
  // Picks and removals in the dialog.
  FindResultRow anna = Row(1, "555", "anna@x"), bob = Row(2, "777", "bob@x", 4, 1);
  PickState st;
  st.nextSection = 3;
  st.maxDestinations = 10;
  AddDestinations(PickKind::kMail, {&anna}, book_, "", scratch_, st);
  ASSERT_TRUE(RemoveDestinations(PickKind::kMail, {&bob}, scratch_, st));
  ASSERT_EQ(Image(0), 7);
  ASSERT_FALSE(Has(2));
  ASSERT_TRUE(RestoreScratchFile(scratch_.path, opening.saved));
  EXPECT_EQ(Image(0), 5);
  EXPECT_FALSE(Has(1));
  EXPECT_EQ(Image(2), 6);
  EXPECT_EQ(Key(2, "Group Name: "), "Delta");
  EXPECT_EQ(Key(2, "Group Key: "), "4");
  EXPECT_EQ(Key(2, "Removal Status: "), "0");
  EXPECT_FALSE(Has(3));
}

TEST_F(FindPickTest, StartModeAndTreeCodes) {
  std::string ini = install_ + "/lststart.ini";
  struct Case {
    const char* text;  // nullptr: no file
    bool saves;
  } cases[] = {{"3", true}, {"1", true}, {"2", false}, {"12", false}, {nullptr, false}};
  for (const Case& c : cases) {
    std::remove(ini.c_str());
    if (c.text) WritePrivateProfileString("Start", "StartMode", c.text, ini.c_str());
    char text[260] = {};
    int mode = lst::DecodeStartMode(lst::ReadIniValue(ini.c_str(), "Start", "StartMode", text), text);
    EXPECT_EQ(mode == 1 || mode == 3, c.saves) << (c.text ? c.text : "no file");
  }
  auto text = [](unsigned id) { return "text" + std::to_string(id); };
  struct Book {
    const char* source;
    int book, code;
  } books[] = {{"text59", 1, 1002}, {"text60", 2, 1003}, {"text61", 3, 1004},
               {"text498", 4, 1005}, {"text62", 4, 1005}, {"text66", 5, 1007},
               {"ldap.example", 6, 1006}};
  for (const Book& b : books) {
    EXPECT_EQ(SearchedBookOfText(b.source, text), b.book) << b.source;
    EXPECT_EQ(TreeCodeOfBook(b.book), b.code);
  }
  EXPECT_EQ(TreeCodeOfBook(0), 0);
  EXPECT_EQ(PickBookOf(4, true, text).text, "text498");
  EXPECT_EQ(PickBookOf(6, false, text).storeFile, "text156");
}

}  // namespace
