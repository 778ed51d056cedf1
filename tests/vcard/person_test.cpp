// The vCard person: the writer's exact bytes, the reader on small cards and the
// record mapping in the ANSI code page.
#include "common/vcard/person.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/codepage.h"
#include "tests/harness/harness.h"

namespace {
using lst::test::CodePageScope;
using lst::vcard::Person;

void Set(char* field, size_t size, const std::string& utf8) {
  std::string ansi = lst::cp::Utf8ToAnsi(utf8);
  ASSERT_LT(ansi.size(), size) << utf8;
  std::memset(field, 0, size);
  std::memcpy(field, ansi.data(), ansi.size());
}
#define SET(rec, field, text) Set(rec.field, sizeof rec.field, text)

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

struct WriteCase {
  int codePage;
  const char *first, *last, *company;
  const char* expected;
};

class WriterBytes : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriterBytes, ExactBytesOfTheFixtureContact) {
  const WriteCase& c = GetParam();
  CodePageScope scope(c.codePage);
  ContactRecord rec{};
  SET(rec, FirstName, c.first);
  SET(rec, LastName, c.last);
  SET(rec, Prefix, "Dr.");
  SET(rec, Suffix, "Jr.");
  SET(rec, CompanyName, c.company);
  SET(rec, FirstFaxNumber, "+49 30 1234");
  SET(rec, SecondFaxNumber, "030-555");
  SET(rec, EmailAddress, "jose@example.com");
  SET(rec, DisplayName, "not written");
  SET(rec, DepartmentName, "not written either");
  EXPECT_EQ(lst::vcard::WritePerson(lst::vcard::PersonFromContact(rec)), c.expected);
}

const std::string kTail =
    "TEL;TYPE=WORK,FAX:+49 30 1234\r\n"
    "TEL;TYPE=HOME,FAX:030-555\r\n"
    "EMAIL;TYPE=INTERNET:jose@example.com\r\n"
    "END:VCARD\r\n";
const std::string kWestern = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Müller;José;;Dr.;Jr.\r\n"
                             "ORG:Acme\\, Inc.\\; Süd\r\n" + kTail;
// 32 kanji: "ORG:" and 23 of them fill 73 octets, the 24th goes to the next line.
const std::string kJapanese = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:山田;太郎;;Dr.;Jr.\r\n"
                              "ORG:" + Repeat("日", 23) + "\r\n " + Repeat("日", 9) + "\r\n" +
                              kTail;
const std::string kKanji32 = Repeat("日", 32);

INSTANTIATE_TEST_SUITE_P(
    CodePages, WriterBytes,
    ::testing::Values(WriteCase{1252, "José", "Müller", "Acme, Inc.; Süd", kWestern.c_str()},
                      WriteCase{65001, "José", "Müller", "Acme, Inc.; Süd", kWestern.c_str()},
                      WriteCase{932, "太郎", "山田", kKanji32.c_str(), kJapanese.c_str()}),
    [](const auto& info) { return "Cp" + std::to_string(info.param.codePage); });

TEST(Writer, EmptyFieldsLeftOutButNAlwaysWritten) {
  Person p;
  p.email = "a@b.c";
  EXPECT_EQ(lst::vcard::WritePerson(p),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nEMAIL;TYPE=INTERNET:a@b.c\r\nEND:VCARD\r\n");
}

TEST(Writer, FormattedNameLineEscapedAndFolded) {
  EXPECT_EQ(lst::vcard::FormattedNameLine(""), "FN:\r\n");
  EXPECT_EQ(lst::vcard::FormattedNameLine("Smith, Ann\\x\ny"), "FN:Smith\\, Ann\\\\x\\ny\r\n");
  // 72 ASCII octets then a two-octet character: 3 + 72 = 75, so é opens line 2.
  EXPECT_EQ(lst::vcard::FormattedNameLine(Repeat("a", 72) + "é"),
            "FN:" + Repeat("a", 72) + "\r\n é\r\n");
  // Exactly 75 octets stay on one line.
  EXPECT_EQ(lst::vcard::FoldLine(Repeat("b", 75)), Repeat("b", 75) + "\r\n");
  EXPECT_EQ(lst::vcard::FoldLine(Repeat("b", 150)),
            Repeat("b", 75) + "\r\n " + Repeat("b", 74) + "\r\n b\r\n");
}

struct ReadCase {
  const char* what;
  const char* vcf;
  Person expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

Person P(const char* last, const char* first, const char* prefix, const char* suffix,
         const char* company, const char* workFax, const char* homeFax, const char* email,
         const char* fileAs) {
  return Person{first, last, prefix, suffix, company, workFax, homeFax, email, fileAs};
}

class ReaderCards : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReaderCards, Maps) {
  const ReadCase& c = GetParam();
  Person p;
  ASSERT_EQ(lst::vcard::ReadPerson(c.vcf, p), lst::vcard::CardRead::Read) << c.what;
  const Person& e = c.expected;
  EXPECT_EQ(p.lastName, e.lastName) << c.what;
  EXPECT_EQ(p.firstName, e.firstName) << c.what;
  EXPECT_EQ(p.prefix, e.prefix) << c.what;
  EXPECT_EQ(p.suffix, e.suffix) << c.what;
  EXPECT_EQ(p.company, e.company) << c.what;
  EXPECT_EQ(p.workFax, e.workFax) << c.what;
  EXPECT_EQ(p.homeFax, e.homeFax) << c.what;
  EXPECT_EQ(p.email, e.email) << c.what;
  EXPECT_EQ(p.fileAs, e.fileAs) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cards, ReaderCards,
    ::testing::Values(
        ReadCase{"2.1 quoted-printable with charset, bare types",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                 "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=E9r=F4me\r\n"
                 "TEL;HOME;FAX:+1 555 0199\r\nTEL;WORK;FAX:+1 555 0100\r\n"
                 "EMAIL;INTERNET:a@b.c\r\nEND:VCARD\r\n",
                 P("Müller", "Jérôme", "", "", "", "+1 555 0100", "+1 555 0199", "a@b.c", "")},
        ReadCase{"3.0: escaped comma, first ORG part, first fax of each kind, TYPE=pref e-mail",
                 "BEGIN:VCARD\nVERSION:3.0\nN:O\\,Brien;Pat;Q;Mr.;III\nFN:Pat O'Brien\n"
                 "ORG:Acme\\, Inc.;Sales\nTEL;TYPE=work,fax:111\nTEL;TYPE=fax:222\n"
                 "TEL;TYPE=home;TYPE=fax:333\nTEL;TYPE=HOME,FAX:444\nTEL;TYPE=work:555\n"
                 "EMAIL:first@x\nEMAIL;TYPE=internet,pref:pref@x\nEND:VCARD\n",
                 P("O,Brien", "Pat", "Mr.", "III", "Acme, Inc.", "111", "333", "pref@x",
                   "Pat O'Brien")},
        ReadCase{"4.0: tel URIs, quoted TYPE list, lowest PREF",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Doe;Jane;;;\r\n"
                 "TEL;VALUE=uri;TYPE=\"work,fax\":tel:+1-555-0100;ext=5\r\n"
                 "TEL;VALUE=uri;TYPE=\"home,fax\":TEL:+1-555-0199\r\n"
                 "EMAIL;PREF=2:two@x\r\nEMAIL;PREF=1:one@x\r\nEND:VCARD\r\n",
                 P("Doe", "Jane", "", "", "", "+1-555-0100", "+1-555-0199", "one@x", "")},
        ReadCase{"folding inside a character, grouped names",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\xC3\r\n \xBCller;Hans\r\n"
                 "item1.TEL;TYPE=FAX:0301\r\nitem2.EMAIL:h@m.de\r\nitem2.X-ABLabel:work\r\n"
                 "END:VCARD\r\n",
                 P("Müller", "Hans", "", "", "", "0301", "", "h@m.de", "")},
        ReadCase{"no N: names empty, FN kept",
                 "BEGIN:VCARD\nVERSION:3.0\nFN:Only Display\nEMAIL:o@x\nEND:VCARD\n",
                 P("", "", "", "", "", "", "", "o@x", "Only Display")},
        ReadCase{"two cards: the first one only",
                 "BEGIN:VCARD\nVERSION:3.0\nN:One;A\nEND:VCARD\n"
                 "BEGIN:VCARD\nVERSION:3.0\nN:Two;B\nEMAIL:b@x\nEND:VCARD\n",
                 P("One", "A", "", "", "", "", "", "", "")}));

// A file cut before its card's END gives no person (its last value may be cut
// too); a whole card needs no line end after its END.
TEST(Reader, NoCardOrACutCardIsNotAPerson) {
  using lst::vcard::CardRead;
  const std::string card = "BEGIN:VCARD\r\nN:Doe;Jane\r\nEMAIL:jane@example.org\r\nEND:VCARD";
  struct Case {
    std::string text;
    CardRead result;
  } cases[] = {
      {"", CardRead::NoCard},
      {"N:Doe;Jane\r\n", CardRead::NoCard},
      {card.substr(0, card.find("ample")), CardRead::Unfinished},
      {card.substr(0, card.size() - 1), CardRead::Unfinished},
      {"BEGIN:VCARD\nN:Doe\nAGENT:\nBEGIN:VCARD\nN:Agent\nEND:VCARD\n", CardRead::Unfinished},
      {card, CardRead::Read},
  };
  for (const Case& c : cases) {
    Person p;
    p.email = "kept";
    EXPECT_EQ(lst::vcard::ReadPerson(c.text, p), c.result) << c.text;
    if (c.result != CardRead::Read) {
      EXPECT_EQ(p.email, "kept") << c.text;
    }
  }
}

// Into the record: each character the code page lacks a "?", values cut at the
// field width on a whole character, line breaks made blanks.
TEST(Mapping, IntoTheRecordInTheAnsiCodePage) {
  Person p;
  p.firstName = "Zoë 山 Ann";
  p.lastName = Repeat("é", 17);  // 34 bytes in 65001, 17 in 1252
  p.company = Repeat("日", 40);
  p.fileAs = "two\nlines";
  {
    CodePageScope scope(1252);
    ContactRecord rec{};
    std::memset(rec.Notes, 'n', 10);
    lst::vcard::PersonToContact(p, rec);
    EXPECT_EQ(lst::cp::AnsiToUtf8(rec.FirstName), "Zoë ? Ann");
    EXPECT_EQ(lst::cp::AnsiToUtf8(rec.LastName), Repeat("é", 17));
    EXPECT_EQ(std::string(rec.CompanyName), std::string(40, '?'));
    EXPECT_STREQ(rec.DisplayName, "two lines");
    EXPECT_EQ(std::string(rec.Notes, 10), "nnnnnnnnnn");  // other fields stay
  }
  {
    CodePageScope scope(65001);
    ContactRecord rec{};
    lst::vcard::PersonToContact(p, rec);
    EXPECT_EQ(std::string(rec.LastName), Repeat("é", 16));
    EXPECT_EQ(std::string(rec.CompanyName), Repeat("日", 21));  // 63 of 64 bytes
  }
  {
    CodePageScope scope(932);
    ContactRecord rec{};
    lst::vcard::PersonToContact(p, rec);
    EXPECT_EQ(lst::cp::AnsiToUtf8(rec.CompanyName), Repeat("日", 32));
    EXPECT_EQ(lst::cp::AnsiToUtf8(rec.FirstName), "Zo? 山 Ann");
  }
}

}  // namespace
