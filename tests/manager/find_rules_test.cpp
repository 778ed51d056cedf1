// The find dialog's window-free rules: store criteria, directory filters and
// their escaping, source rules, the directory listing rule, display names and
// the order of result rows.
#include "manager/find/find_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/harness/harness.h"

namespace {

using namespace lst::mngr;
using lst::test::CodePageScope;

// Every filter the builder returns ends with this text. It holds two or-groups, one asking for a
// first or last name and one for a mail or fax attribute, then the parenthesis that closes the
// leading "(&".
const std::string kTail = "(|(givenName=*)(sn=*))(|(mail=*)(facsimileTelephoneNumber=*)))";

// Each operator places the escaped value its own way: contains gives *v*, equals v, begins-with v*
// and ends-with *v. Company and department become or-groups over several attribute names. A
// furigana criterion adds no term at all, and the terms keep the order of the criteria.
TEST(FindFilter, TermsOfEachAttributeAndOperator) {
  // Escaping depends on the code page, as the next test shows; on 1252 every byte is a character
  // of its own.
  CodePageScope cp(1252);
  struct Case {
    std::vector<Criterion> criteria;
    std::string terms;
  } cases[] = {
      {{{kAttrFax, "555", kMatchContains}}, "(facsimileTelephoneNumber=*555*)"},
      {{{kAttrName, "An", kMatchContains}, {kAttrFax, "5", kMatchContains},
        {kAttrEmail, "a@", kMatchContains}},
       "(cn=*An*)(facsimileTelephoneNumber=*5*)(mail=*a@*)"},
      {{{kAttrEmail, "x@y", kMatchEquals}}, "(mail=x@y)"},
      {{{kAttrLastName, "Ito", kMatchBeginsWith}}, "(sn=Ito*)"},
      {{{kAttrFirstName, "na", kMatchEndsWith}}, "(givenName=*na)"},
      {{{kAttrCompany, "K(1)", kMatchContains}, {kAttrLastName, "Ito", kMatchBeginsWith}},
       "(|(o=*K\\281\\29*)(company=*K\\281\\29*)(companyname=*K\\281\\29*))(sn=Ito*)"},
      {{{kAttrDepartment, "Sales", kMatchEquals}}, "(|(ou=Sales)(department=Sales))"},
      {{{kAttrFurigana, "\x83\x41", kMatchContains}, {kAttrName, "a", kMatchContains}},
       "(cn=*a*)"},
      {{{kAttrName, "a*(b)\\c", kMatchContains}}, "(cn=*a\\2a\\28b\\29\\5cc*)"},
  };
  for (const auto& c : cases) {
    auto filter = BuildDirectoryFilter(c.criteria);
    // An empty result means the builder refused the filter, and streaming c.terms names the
    // failing case.
    ASSERT_TRUE(filter) << c.terms;
    EXPECT_EQ(*filter, "(&" + c.terms + kTail);
  }
}

// On 932, 936 and 950 a lead byte takes the next byte as its trail, so a trail byte of 0x5C
// belongs to that character and is not escaped as a backslash. On 1252 the same bytes are two
// characters. For example, "(\x95\x5C)" on 932 gives \28, then the two bytes unchanged, then \29.
TEST(FindFilter, EscapingKeepsDoubleByteCharactersWhole) {
  struct Case {
    int cp;
    std::string value, escaped;
  } cases[] = {
      {932, "\x83\x5C", "\x83\x5C"},                 // katakana "so": trail byte 0x5C
      {932, "\x83\x5C\\", "\x83\x5C\\5c"},           // then a real backslash
      {932, "(\x95\x5C)", "\\28\x95\x5C\\29"},
      {936, "\x81\x5C*", "\x81\x5C\\2a"},
      {950, "\xA5\x5C", "\xA5\x5C"},
      {1252, "\x83\x5C", "\x83\\5c"},                // single-byte page: two characters
      {932, "\x83", "\x83"},                         // a lone lead byte at the end
  };
  for (const auto& c : cases) {
    CodePageScope scope(c.cp);
    EXPECT_EQ(EscapeFilterValue(c.value), c.escaped) << c.cp;
  }
}

TEST(FindFilter, RefusesAFilterOverTheFieldSize) {
  CodePageScope cp(1252);
  // The frame takes 2 + tail; each equals term on sn takes 5 bytes besides its value.
  size_t frame = 2 + kTail.size() + 5;
  // The value is sized so the whole filter is kFilterSize - 1 bytes long: "(&" (2), the tail, and
  // "(sn=" plus ")" (5) around the value. Adding one byte below makes it kFilterSize long, and the
  // builder refuses it.
  std::vector<Criterion> fits = {{kAttrLastName, std::string(kFilterSize - 1 - frame, 'a'),
                                  kMatchEquals}};
  auto filter = BuildDirectoryFilter(fits);
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->size(), kFilterSize - 1);
  fits[0].value += 'a';
  EXPECT_FALSE(BuildDirectoryFilter(fits));
  // Escaping makes three conditions of 256 parentheses each far too long.
  std::vector<Criterion> escaped(3, {kAttrCompany, std::string(256, '('), kMatchContains});
  // Each '(' escapes to three bytes, so each value grows to 768 bytes. A company criterion repeats
  // it in three attribute terms, which comes to over 6,900 bytes for the three criteria.
  EXPECT_FALSE(BuildDirectoryFilter(escaped));
}

TEST(FindCriteria, ListKeepsOrderLabelsAndModes) {
  std::vector<Criterion> in = {{kAttrName, "Anna", kMatchContains},
                               {kAttrFurigana, "\x83\x41", kMatchContains},
                               {kAttrEmail, std::string(300, 'e'), kMatchEquals}};
  // Unlike the filter, the list keeps the furigana criterion, in input order. Each label is
  // whatever the callback returns for the criterion's label id, here "L" plus the id.
  auto list = CriteriaList::Build(in, [](unsigned id) { return "L" + std::to_string(id); });
  ASSERT_EQ(list.count(), 3);
  FindCriterion* n = list.head();
  EXPECT_STREQ(n->Label, "L119");
  EXPECT_STREQ(n->Value, "Anna");
  n = n->Next;
  EXPECT_STREQ(n->Label, "L239");
  n = n->Next;
  EXPECT_EQ(n->MatchMode, kMatchEquals);
  // The 300-byte value is cut to 259 bytes.
  EXPECT_EQ(std::strlen(n->Value), 259u);
  EXPECT_EQ(n->Next, nullptr);
  // Operator texts 132 to 135 map, in order, to contains, equals, begins-with and ends-with.
  EXPECT_EQ(MatchModeOfOperatorText(132), kMatchContains);
  EXPECT_EQ(MatchModeOfOperatorText(133), kMatchEquals);
  EXPECT_EQ(MatchModeOfOperatorText(134), kMatchBeginsWith);
  EXPECT_EQ(MatchModeOfOperatorText(135), kMatchEndsWith);
}

// Per the cases, furigana is usable for books 0, 1, 2 and 5 but not 3, 4 or 6, and on book 2 only
// while tx7731 is false. Fir attributes are offered everywhere except book 2 with fir set.
TEST(FindSources, FuriganaAndFirRulesBySource) {
  struct Case {
    int book;
    bool tx7731, fir;
    bool furigana, firAttrs;
  } cases[] = {
      {0, false, true, true, true},  {1, true, true, true, true},
      {2, false, false, true, true}, {2, true, false, false, true},
      {2, false, true, true, false}, {3, false, true, false, true},
      {4, false, false, false, true}, {5, true, true, true, true},
      {6, false, true, false, true},
  };
  for (const auto& c : cases) {
    SourceClass s = ClassOfSource(c.book);
    EXPECT_EQ(FuriganaUsable(s, c.tx7731), c.furigana) << c.book << c.tx7731;
    EXPECT_EQ(FirAttributesOffered(s, c.fir), c.firAttrs) << c.book << c.fir;
  }
}

// An entry is listed only with a name and at least one of the two faxes or the mail, and either
// name alone is enough. A name made of blanks does not count, and a blank last name refuses the
// entry even beside a usable first name and a fax.
TEST(FindDirectoryEntries, ListingRule) {
  CodePageScope cp(932);
  struct Case {
    const char *first, *last, *fax1, *fax2, *mail;
    bool listed;
  } cases[] = {
      {"Bo", "", "", "555", "", true},        // only a second fax and a first name
      {"", "Berg", "", "", "b@x", true},
      {"   ", "", "1", "", "", false},         // a name of spaces
      {"Bo", "\x81\x40", "1", "", "", false},  // a full-width blank last name
      {"Bo", "Berg", "", "", "", false},       // no way to reach
      {"", "", "1", "2", "m", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ListDirectoryEntry(c.first, c.last, c.fax1, c.fax2, c.mail), c.listed)
        << c.first << "|" << c.last;
}

// Code page 932 puts the last name first and 1252 the first name first. The result is cut to at
// most 80 bytes and never inside a double-byte character.
TEST(FindDisplayNames, OrderByCodePageAndCutOnACharacter) {
  {
    CodePageScope cp(932);
    EXPECT_EQ(ComposeDisplayName("Anna", "Berg", 932), "Berg Anna");
    // 40 double-byte characters then a space: the 81st byte would split one.
    std::string last(79, 'x');
    std::string first = "\x83\x41\x83\x41";
    // 79 bytes of last name plus the space already fill 80 bytes, so the first name is dropped
    // whole and the space stays at the end.
    EXPECT_EQ(ComposeDisplayName(first.c_str(), last.c_str(), 932), last + " ");
    EXPECT_EQ(ComposeDisplayName("a", std::string(78, 'y').c_str(), 932),
              std::string(78, 'y') + " a");
  }
  CodePageScope cp(1252);
  EXPECT_EQ(ComposeDisplayName("Anna", "Berg", 1252), "Anna Berg");
  // 90 bytes of first name are cut to 80, which leaves out the space and the last name.
  EXPECT_EQ(ComposeDisplayName(std::string(90, 'a').c_str(), "B", 1252), std::string(80, 'a'));
}

// Zeroing first makes every field that is not copied an empty string. Company is always "Co", so
// column 6 compares equal for any two rows.
FindResultRow Row(const char* group, const char* name, const char* dept, const char* furi = "") {
  FindResultRow r;
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.GroupName, group);
  std::strcpy(r.Name, name);
  std::strcpy(r.Department, dept);
  std::strcpy(r.Furigana, furi);
  std::strcpy(r.Company, "Co");
  return r;
}

// Column 0 compares groups and column 1 names, without case. With the furigana column, columns 4,
// 5 and 6 are furigana, department and company; without it the later columns shift one left, so
// there is no column 6. A null row compares equal, and descending flips the sign.
TEST(FindResultOrder, ColumnsWithAndWithoutFuriganaCaseAndDirection) {
  CodePageScope cp(1252);
  FindResultRow a = Row("G2", "anna", "Sales", "B"), b = Row("G1", "Bert", "Admin", "A");
  // Column 4 is furigana with the furigana column, department without it.
  EXPECT_GT(CompareFindResults(&a, &b, 4, true, false), 0);
  EXPECT_GT(CompareFindResults(&a, &b, 4, false, false), 0);
  EXPECT_LT(CompareFindResults(&a, &b, 1, false, false), 0);  // anna < Bert without case
  EXPECT_GT(CompareFindResults(&a, &b, 1, false, true), 0);   // descending
  EXPECT_GT(CompareFindResults(&a, &b, 0, false, false), 0);
  EXPECT_EQ(CompareFindResults(&a, &b, 6, true, false), 0);   // company
  EXPECT_EQ(CompareFindResults(&a, &b, 6, false, false), 0);  // no seventh column
  EXPECT_EQ(CompareFindResults(&a, nullptr, 1, false, false), 0);
  FindResultRow c = Row("x", "ANNA", "sales");
  EXPECT_EQ(CompareFindResults(&a, &c, 1, false, false), 0);
  EXPECT_STREQ(RowColumnText(a, 5, true), "Sales");
  EXPECT_STREQ(RowColumnText(a, 4, false), "Sales");
  EXPECT_STREQ(RowColumnText(a, 5, false), "Co");
}

}  // namespace
