// Directory hits stored in the results book on the real store library, and the
// rules that decide which hits are stored and which book a hit belongs to.
#include <cstring>
#include <memory>

#include "manager/find/find_hits.h"
#include "tests/store/store_fixture.h"

namespace {

using namespace lst::mngr;

std::unique_ptr<FindResultRow> Hit(const char* first, const char* last, const char* fax,
                                   const char* mail = "", const char* fax2 = "") {
  auto row = std::make_unique<FindResultRow>();
  std::memset(row.get(), 0, sizeof *row);
  std::strcpy(row->FirstName, first);
  std::strcpy(row->LastName, last);
  std::strcpy(row->FaxNumber, fax);
  std::strcpy(row->EmailAddress, mail);
  std::strcpy(row->SecondFaxNumber, fax2);
  std::strcpy(row->StoreFile, "LSTResults.cnt");
  return row;
}

TEST(FindHitRules, WhichHitsAreStored) {
  struct Case {
    const char* first;
    const char* last;
    const char* fax;
    const char* mail;
    const char* fax2;
    bool stored;
  } cases[] = {
      {"Ann", "", "1", "", "", true},      // a first name alone
      {"", "Lee", "", "a@x", "", true},    // a last name and an address
      {"Ann", "   ", "1", "", "", false},  // a blank-only last name
      {"  ", "", "1", "", "", false},
      {"", "", "1", "a@x", "", false},     // no name
      {"Ann", "Lee", "", "", "2", true},   // only the second fax number
      {"Ann", "Lee", "", "", "", false},   // no number, no address
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "|" + c.last + "|" + c.fax + "|" + c.mail + "|" + c.fax2);
    EXPECT_EQ(RowStorable(*Hit(c.first, c.last, c.fax, c.mail, c.fax2)), c.stored);
  }
}

class FindHitsTest : public lst::test::StoreTest {
 protected:
  std::function<std::string(unsigned)> text_ = [this](unsigned id) { return LangString(id); };
  AddToBookOutcome Store(const std::vector<FindResultRow*>& rows) {
    return AddRowsToResultsBook(common_, text_, rows);
  }
  // The results book with every slot taken but two.
  void ResultsBookWithTwoFreeSlots() {
    ContactFileFixture book;
    std::memset(book.header.Used, 1, sizeof book.header.Used);
    book.header.Used[4] = book.header.Used[8] = 0;
    book.header.Count = lst::store::kSmallBookSlots - 2;
    Write("LSTResults.cnt", book.Build());
  }
};

TEST_F(FindHitsTest, FullAtTheThirdRowKeepsTheFirstTwo) {
  ResultsBookWithTwoFreeSlots();
  std::vector<std::unique_ptr<FindResultRow>> hits;
  for (const char* name : {"One", "Two", "Three", "Four", "Five"})
    hits.push_back(Hit(name, "Dir", "555"));
  std::vector<FindResultRow*> rows;
  for (auto& h : hits) rows.push_back(h.get());
  AddToBookOutcome out = Store(rows);
  EXPECT_TRUE(out.failed);
  EXPECT_EQ(out.message, 209u);
  EXPECT_EQ(out.icon, UINT(MB_ICONEXCLAMATION));
  EXPECT_EQ(hits[0]->ContactKey, 5);
  EXPECT_EQ(hits[1]->ContactKey, 9);
  for (size_t i = 2; i < 5; ++i) EXPECT_EQ(hits[i]->ContactKey, 0) << i;
}

// Book hits and hits stored before are passed over; a hit that fails the name
// or address test is skipped without a message; the record carries the row.
TEST_F(FindHitsTest, StoresOnlyNewStorableHits) {
  auto book = Hit("Bo", "Ok", "1");
  book->ContactKey = 7;
  std::strcpy(book->StoreFile, "LSTPrivate.cnt");
  auto blank = Hit("Ann", "  ", "1");
  auto dir = Hit("Dee", "Rect", "0301", "dee@x", "0302");
  std::strcpy(dir->Name, "Dee R.");
  std::strcpy(dir->Company, "Acme");
  std::strcpy(dir->Department, "Sales");
  std::strcpy(dir->Notes, "note");
  std::strcpy(dir->Prefix, "Dr");
  std::strcpy(dir->Suffix, "Jr");
  std::strcpy(dir->OneTouchId, "12");
  AddToBookOutcome out = Store({book.get(), blank.get(), dir.get()});
  EXPECT_FALSE(out.failed);
  EXPECT_EQ(out.message, 0u);
  EXPECT_EQ(book->ContactKey, 7);
  EXPECT_STREQ(book->StoreFile, "LSTPrivate.cnt");
  EXPECT_EQ(blank->ContactKey, 0);
  ASSERT_EQ(dir->ContactKey, 1);
  EXPECT_STREQ(dir->StoreFile, "LSTResults.cnt");

  OpenBook("LSTResults.cnt", 'r');
  ContactRecord rec;
  ASSERT_TRUE(lst::store::GetContactInUse(api_.GetContact, &rec, 1));
  api_.Close();
  EXPECT_STREQ(rec.DisplayName, "Dee R.");
  EXPECT_STREQ(rec.FirstName, "Dee");
  EXPECT_STREQ(rec.LastName, "Rect");
  EXPECT_STREQ(rec.CompanyName, "Acme");
  EXPECT_STREQ(rec.DepartmentName, "Sales");
  EXPECT_STREQ(rec.FirstFaxNumber, "0301");
  EXPECT_STREQ(rec.SecondFaxNumber, "0302");
  EXPECT_STREQ(rec.EmailAddress, "dee@x");
  EXPECT_STREQ(rec.Notes, "note");
  EXPECT_STREQ(rec.Prefix, "Dr");
  EXPECT_STREQ(rec.Suffix, "Jr");
  EXPECT_STREQ(rec.OneTouchId, "12");

  // Stored once: a second run passes it over.
  EXPECT_FALSE(Store({dir.get()}).failed);
  EXPECT_EQ(dir->ContactKey, 1);
}

TEST_F(FindHitsTest, StoreLibraryMissing) {
  auto hit = Hit("Ann", "Lee", "1");
  AddToBookOutcome out = AddRowsToResultsBook(
      common_, [this](unsigned id) { return id == 584 ? std::string("none.so") : LangString(id); },
      {hit.get()});
  EXPECT_TRUE(out.failed);
  EXPECT_EQ(out.message, 334u);
  EXPECT_EQ(out.icon, UINT(MB_ICONERROR));
  EXPECT_EQ(hit->ContactKey, 0);
}

TEST_F(FindHitsTest, BookOfAStoreFile) {
  EXPECT_EQ(BookOfStoreFile("LSTPrivate.cnt", text_), 1);
  EXPECT_EQ(BookOfStoreFile("PublicConDB", text_), 2);
  EXPECT_EQ(BookOfStoreFile("ImportConDB", text_), 5);
  EXPECT_EQ(BookOfStoreFile("LSTResults.cnt", text_), 6);  // a stored directory hit
  EXPECT_EQ(BookOfStoreFile("", text_), 6);
}

}  // namespace
