// The exchange line the readers write, as the import cuts it back.
#include <gtest/gtest.h>

#include "modules/readers/exchange.h"
#include "tests/harness/harness.h"

namespace {
using lst::readers::ExchangeContact;
using lst::readers::ExchangeLine;
using lst::readers::NotesBreaks;

std::string Fields(std::initializer_list<std::string> f) {
  std::string s;
  for (const auto& v : f) s += v + "/*/";
  return s + "\n";
}

TEST(ReaderExchangeLine, EscapesBreaksAndWidths) {
  lst::test::CodePageScope cp(65001);
  struct {
    const char* what;
    int field;
    std::string value;
    NotesBreaks notes;
    std::string written;
  } cases[] = {
      {"separator inside", lst::readers::kFirstName, "a/*/b", NotesBreaks::Space, "a/ */b"},
      {"overlapping separators", lst::readers::kCompany, "/*/*/", NotesBreaks::Space, "/ */ */"},
      {"trailing /*", lst::readers::kLastName, "x/*", NotesBreaks::Space, "x/ *"},
      {"notes break as 0xDB 0xDB", lst::readers::kNotes, "one\r\ntwo\nthree", NotesBreaks::DbDb,
       "one\xDB\xDBtwo\xDB\xDBthree"},
      {"notes break as a space", lst::readers::kNotes, "one\r\ntwo", NotesBreaks::Space, "one two"},
      {"break outside the notes", lst::readers::kDisplayName, "a\nb", NotesBreaks::DbDb, "a b"},
      {"cut at a whole UTF-8 character", lst::readers::kPrefix, "ab\xC3\xA9\xC3\xA9",
       NotesBreaks::Space, "ab\xC3\xA9"},
      {"display name read 80 bytes", lst::readers::kDisplayName, std::string(90, 'd'),
       NotesBreaks::Space, std::string(80, 'd')},
  };
  for (const auto& c : cases) {
    ExchangeContact contact;
    contact[c.field] = c.value;
    ExchangeContact expected;
    expected[c.field] = c.written;
    std::string line;
    for (const auto& f : expected) line += f + "/*/";
    EXPECT_EQ(ExchangeLine(contact, c.notes), line + "\n") << c.what;
  }
}

TEST(ReaderExchangeLine, FromVCardTakesNamesOrgFaxesAndPreferredMail) {
  auto cards = lst::vcard::Parse(
      "BEGIN:VCARD\nN:Lee;Ann;;Dr;\nORG:Acme;Sales\nTEL;TYPE=fax:1\nTEL;TYPE=fax;PREF=1:2\n"
      "TEL;TYPE=fax:3\nEMAIL:a@x\nEMAIL;PREF=1:b@x\nFN:Ann\nEND:VCARD\n");
  ASSERT_EQ(cards.size(), 1u);
  lst::test::CodePageScope cp(1252);
  EXPECT_EQ(ExchangeLine(lst::readers::FromVCard(cards[0]), NotesBreaks::Space),
            Fields({"Ann", "Lee", "Acme", "Sales", "2", "1", "b@x", "", "Dr", "", "Ann", ""}));
}
}  // namespace
