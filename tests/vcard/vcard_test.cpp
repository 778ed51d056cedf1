#include "common/vcard/vcard.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {
using lst::vcard::Card;
using lst::vcard::Parse;

// One property's decoded text, by card text, property name and expectation.
struct TextCase {
  const char* what;
  const char* vcf;
  const char* property;
  const char* text;  // TextValue()
};

// The case's description in CamelCase: test listings (and the test names ctest
// makes of them) show it in place of the raw bytes of the case.
void PrintTo(const TextCase& c, std::ostream* os) {
  bool upper = true;
  for (const char* p = c.what; *p != '\0'; ++p) {
    char ch = *p;
    bool alnum = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!alnum) {
      upper = true;
      continue;
    }
    *os << ((upper && ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch);
    upper = false;
  }
}

class PropertyText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PropertyText, Decodes) {
  const TextCase& c = GetParam();
  auto cards = Parse(c.vcf);
  ASSERT_EQ(cards.size(), 1u) << c.what;
  const auto* p = cards[0].Find(c.property);
  ASSERT_NE(p, nullptr) << c.what;
  EXPECT_EQ(p->TextValue(), c.text) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyText,
    ::testing::Values(
        TextCase{"folded line, CRLF",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:first \r\n part\r\nEND:VCARD\r\n", "NOTE",
                 "first part"},
        TextCase{"folded with tab, LF only", "BEGIN:VCARD\nNOTE:ab\n\tcd\nEND:VCARD\n", "NOTE",
                 "abcd"},
        TextCase{"escapes", "BEGIN:VCARD\nNOTE:a\\nb\\, c\\; d\\\\e\nEND:VCARD\n", "NOTE",
                 "a\nb, c; d\\e"},
        TextCase{"unknown escape kept", "BEGIN:VCARD\nNOTE:C:\\temp\nEND:VCARD\n", "NOTE",
                 "C:\\temp"},
        TextCase{"quoted-printable with soft break",
                 "BEGIN:VCARD\nVERSION:2.1\nNOTE;ENCODING=QUOTED-PRINTABLE:caf=C3=A9 "
                 "=\nline=0D=0Atwo\nEND:VCARD\n",
                 "NOTE", "caf\xC3\xA9 line\r\ntwo"},
        TextCase{
            "2.1 bare QUOTED-PRINTABLE and CHARSET",
            "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:J=F6rg\nEND:VCARD\n",
            "FN", "J\xC3\xB6rg"},
        TextCase{"Shift_JIS charset",
                 "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=SHIFT_JIS:\x93\xFA\x96\x7B\nEND:VCARD\n",
                 "FN", "\xE6\x97\xA5\xE6\x9C\xAC"},
        TextCase{"group prefix and lower-case name",
                 "BEGIN:VCARD\nitem1.email;type=INTERNET:a@b.c\nEND:VCARD\n", "EMAIL", "a@b.c"},
        TextCase{"colon inside a quoted parameter",
                 "BEGIN:VCARD\nTEL;X-LABEL=\"a:b\":+1 555\nEND:VCARD\n", "TEL", "+1 555"},
        TextCase{"byte order mark",
                 "\xEF\xBB\xBF"
                 "BEGIN:VCARD\nFN:Ann\nEND:VCARD\n",
                 "FN", "Ann"}));

TEST(VCard, StructuredValuesSplitAtUnescapedSemicolons) {
  auto cards = Parse("BEGIN:VCARD\nN:Lee;Ann;B.;Dr;Jr\nORG:Acme\\; Co;Sales;East\nEND:VCARD\n");
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].Find("N")->Components(),
            (std::vector<std::string>{"Lee", "Ann", "B.", "Dr", "Jr"}));
  EXPECT_EQ(cards[0].Find("ORG")->Components(),
            (std::vector<std::string>{"Acme; Co", "Sales", "East"}));
}

TEST(VCard, TypesAndPreferenceAcrossVersions) {
  auto cards = Parse(
      "BEGIN:VCARD\nVERSION:4.0\n"
      "TEL;TYPE=\"work,fax\";PREF=2:1\n"
      "TEL;type=HOME;type=FAX:2\n"
      "TEL;FAX;PREF:3\n"
      "TEL;VALUE=uri;TYPE=voice:tel:4\n"
      "END:VCARD\n");
  ASSERT_EQ(cards.size(), 1u);
  auto tels = cards[0].FindAll("TEL");
  ASSERT_EQ(tels.size(), 4u);
  EXPECT_TRUE(tels[0]->HasType("fax"));
  EXPECT_TRUE(tels[0]->HasType("WORK"));
  EXPECT_EQ(tels[0]->Preference(), 2);
  EXPECT_TRUE(tels[1]->HasType("fax"));
  EXPECT_EQ(tels[1]->Preference(), 0);
  EXPECT_TRUE(tels[2]->HasType("FAX"));
  EXPECT_EQ(tels[2]->Preference(), 1);
  EXPECT_FALSE(tels[3]->HasType("fax"));
  EXPECT_EQ(tels[3]->value, "tel:4");
  EXPECT_EQ(cards[0].version, "4.0");
}

TEST(VCard, SeveralCardsNestedAgentAndStrayText) {
  auto cards = Parse(
      "junk before\n"
      "BEGIN:VCARD\nFN:One\nAGENT:\nBEGIN:VCARD\nFN:Agent\nEND:VCARD\nEMAIL:one@x\nEND:VCARD\n"
      "END:VCARD\n"
      "begin:vcard\nFN:Two\nend:vcard\n"
      "BEGIN:VCARD\nFN:Three without end\n");
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].Find("FN")->value, "One");
  EXPECT_EQ(cards[0].FindAll("FN").size(), 1u);
  EXPECT_EQ(cards[0].Find("EMAIL")->value, "one@x");
  EXPECT_EQ(cards[1].Find("FN")->value, "Two");
  EXPECT_EQ(cards[2].Find("FN")->value, "Three without end");
  EXPECT_TRUE(cards[0].ended && cards[1].ended);
  EXPECT_FALSE(cards[2].ended);
}

TEST(VCard, EmptyAndMalformedInput) {
  EXPECT_TRUE(Parse("").empty());
  EXPECT_TRUE(Parse("FN:no card\n").empty());
  auto cards = Parse("BEGIN:VCARD\nno colon here\n:empty name\nFN:ok\nEND:VCARD");
  ASSERT_EQ(cards.size(), 1u);
  ASSERT_EQ(cards[0].properties.size(), 1u);
  EXPECT_EQ(cards[0].properties[0].value, "ok");
  EXPECT_TRUE(cards[0].ended);
}
}  // namespace
