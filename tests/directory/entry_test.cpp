// Mapping directory values onto contact fields, the result file's sections and
// names, and the log line.
#include "directory/entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/format_index.h"
#include "directory/charset/charset.h"
#include "directory/ldap_log.h"
#include "tests/harness/harness.h"

namespace {

using namespace lst::dir;
using lst::charset::kCharsetBig5;
using lst::charset::kCharsetCopy;
using lst::charset::kCharsetCp949;
using lst::charset::kCharsetEucJp;
using lst::charset::kCharsetGb2312;
using lst::charset::kCharsetShiftJis;
using lst::charset::kCharsetUtf8;

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

TEST(DirectoryValueCut, KeepsWholeCharactersOfTheValuesSet) {
  struct Case {
    int type;
    std::string value;
    size_t expected;
  } cases[] = {
      {kCharsetUtf8, Repeat("\xc3\xa9", 150), 254},            // 2-byte UTF-8
      {kCharsetUtf8, "a" + Repeat("\xe5\xb1\xb1", 100), 253},  // 3-byte after one ASCII
      {kCharsetShiftJis, "a" + Repeat("\x88\x9f", 128), 255},
      {kCharsetShiftJis, Repeat("\x88\x9f", 128), 254},
      {kCharsetShiftJis, Repeat("\xb1", 300), 255},  // half-width katakana: 1 byte
      {kCharsetEucJp, Repeat("\x8f\xb0\xa1", 90), 255},
      {kCharsetEucJp, "ab" + Repeat("\x8f\xb0\xa1", 90), 254},
      {kCharsetGb2312, "a" + Repeat("\xd5\xc5", 128), 255},
      {kCharsetBig5, Repeat("\xa4\x6a", 128), 254},
      {kCharsetCp949, Repeat("\xb1\xe8", 128), 254},
      {kCharsetCopy, Repeat("x", 300), 255},
      {kCharsetUtf8, "short", 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WholeCharCut(c.type, c.value.data(), c.value.size(), kMaxValueBytes), c.expected)
        << "type " << c.type << ", " << c.value.size() << " bytes";
}

class EntryMapping : public ::testing::Test {
 protected:
  bool Store(const char* name, std::initializer_list<std::string> values, int codePage = 1252,
             int type = kCharsetUtf8) {
    lst::test::CodePageScope scope(codePage);
    std::vector<RawValue> raw;
    for (const std::string& v : values) raw.push_back({v.data(), v.size()});
    return StoreAttribute(e, name, raw.data(), raw.size(), type, codePage);
  }
  DirectoryEntry e{};
};

TEST_F(EntryMapping, MapsEveryAttributeByNameWithoutCase) {
  ASSERT_TRUE(Store("SN", {"Berg"}));
  ASSERT_TRUE(Store("givenname", {"Anna"}));
  ASSERT_TRUE(Store("company", {"Comp Inc"}));
  ASSERT_TRUE(Store("Department", {"Dept A"}));
  ASSERT_TRUE(Store("mail", {"one@x", "two@x", "three@x"}));  // the last value
  ASSERT_TRUE(Store("personalTitle", {"Professor"}));         // 5 bytes kept
  ASSERT_TRUE(Store("generationQualifier", {"Jr."}));
  ASSERT_TRUE(Store("facsimileTelephoneNumber", {"111", "222", "333"}));
  ASSERT_TRUE(Store("description", {"ignored"}));
  EXPECT_STREQ(e.LastName, "Berg");
  EXPECT_STREQ(e.FirstName, "Anna");
  EXPECT_STREQ(e.CompanyName, "Comp Inc");
  EXPECT_STREQ(e.DepartmentName, "Dept A");
  EXPECT_STREQ(e.EmailAddress, "three@x");
  EXPECT_STREQ(e.Prefix, "Profe");
  EXPECT_STREQ(e.Suffix, "Jr.");
  EXPECT_STREQ(e.FirstFaxNumber, "111");
  EXPECT_STREQ(e.SecondFaxNumber, "222");
  EXPECT_STREQ(e.DisplayName, "Anna Berg");
  EXPECT_STREQ(e.Notes, "");
}

TEST_F(EntryMapping, DisplayNameUsesTheLastNameReadSoFar) {
  struct Case {
    int codePage;
    bool snFirst;
    const char* display;
  } cases[] = {
      {1252, true, "Anna Berg"},
      {932, true, "Berg Anna"},
      {1252, false, "Anna "},
      {932, false, " Anna"},
  };
  for (const Case& c : cases) {
    e = {};
    if (c.snFirst) {
      ASSERT_TRUE(Store("sn", {"Berg"}, c.codePage));
    }
    ASSERT_TRUE(Store("givenName", {"Anna"}, c.codePage));
    if (!c.snFirst) {
      ASSERT_TRUE(Store("sn", {"Berg"}, c.codePage));
    }
    EXPECT_STREQ(e.DisplayName, c.display) << c.codePage;
  }
}

TEST_F(EntryMapping, CutsLongValuesAndFlattensLineBreaks) {
  // 300 bytes of UTF-8 convert after the cut instead of failing.
  ASSERT_TRUE(Store("o", {Repeat("\xc3\xa9", 150)}));
  EXPECT_EQ(std::string(e.CompanyName), Repeat("\xe9", 64));
  ASSERT_TRUE(Store("facsimileTelephoneNumber", {std::string(200, '7')}));
  EXPECT_EQ(std::string(e.FirstFaxNumber), std::string(128, '7'));
  EXPECT_STREQ(e.SecondFaxNumber, "");
  ASSERT_TRUE(Store("mail", {"a\r\nb@x"}));
  EXPECT_STREQ(e.EmailAddress, "a  b@x");
  // A double-byte character that would be split at the field's end is dropped.
  ASSERT_TRUE(Store("sn", {"a" + Repeat("\x88\x9f", 20)}, 932, kCharsetShiftJis));
  EXPECT_EQ(std::string(e.LastName), "a" + Repeat("\x88\x9f", 15));
  // No known character set: text fields empty, fax numbers still kept.
  e = {};
  ASSERT_TRUE(Store("sn", {"Berg"}, 1252, 0));
  ASSERT_TRUE(Store("facsimileTelephoneNumber", {"123"}, 1252, 0));
  EXPECT_STREQ(e.LastName, "");
  EXPECT_STREQ(e.FirstFaxNumber, "123");
}

TEST(DirectoryNames, HostTextsFileNamesAndCharacterSets) {
  EXPECT_EQ(ResultFileName("ldap.example.com"), "ldap_ldap.example.com.dat");
  EXPECT_EQ(ResultFileName("::1"), "ldap_IPV6.dat");
  EXPECT_EQ(ResultFileName("fe80::1%eth0"), "ldap_IPV6.dat");
  for (const char* ok : {"127.0.0.1", "::1", "ldap-1.example_x.com", "fe80::1%eth0"})
    EXPECT_TRUE(IsHostText(ok)) << ok;
  for (const char* bad : {"", "../etc", "a/b", "a\\b", "host name", "x;y", "\xe9"})
    EXPECT_FALSE(IsHostText(bad)) << bad;

  const std::string texts[7] = {"UTF-8", "Shift_JIS", "EUC-JP", "ASCII", "GB2312", "Big5", "CP949"};
  EXPECT_EQ(CharsetTypeOf("UTF-8", texts), 1);
  EXPECT_EQ(CharsetTypeOf("ASCII", texts), 4);
  EXPECT_EQ(CharsetTypeOf("CP949", texts), 7);
  EXPECT_EQ(CharsetTypeOf("utf-8", texts), 0);  // exact, with case
  EXPECT_EQ(CharsetTypeOf("", texts), 0);
}

TEST(DirectoryNames, SectionFormatNeverReachesPrintf) {
  struct Case {
    const char* format;
    long n;
    const char* expected;
  } cases[] = {
      {"Entry%d", 12, "Entry12"}, {"%03d.", 7, "007."},      {"[%-4i]", 5, "[5   ]"},
      {"%s%d", 3, "%s3"},         {"100%% %u", 2, "100% 2"}, {"%d-%d", 4, "4-%d"},
      {"none", 1, "none"},        {"%ld", 1000, "1000"},
  };
  for (const Case& c : cases) EXPECT_EQ(lst::FormatIndex(c.format, c.n), c.expected) << c.format;
}

TEST(DirectoryNames, ResultSectionsCarryTwelveKeysInOrder) {
  std::vector<DirectoryEntry> entries(3);
  std::strcpy(entries[0].FirstName, "Anna");
  std::strcpy(entries[1].EmailAddress, "b@x");
  ResultLabels labels{"Entry%d", {"F", "L", "C", "D", "X1", "X2", "M", "N", "P", "S", "DN", "ID"}};
  auto sections = ResultSections(entries, 2, labels);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[1].name, "Entry2");
  ASSERT_EQ(sections[0].entries.size(), 12u);
  EXPECT_EQ(sections[0].entries[0].key, "F");
  EXPECT_EQ(sections[0].entries[0].value, "Anna");
  EXPECT_EQ(sections[1].entries[6].value, "b@x");
  EXPECT_EQ(sections[0].entries[11].key, "ID");
}

TEST(DirectoryLog, LinesAndResultNames) {
  std::tm t{};
  t.tm_mday = 4;
  t.tm_mon = 0;
  t.tm_year = 126;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  EXPECT_EQ(FormatLogLine(t, "ldap_search_st", 4),
            "4-1-2026 \t9:5:7 \tldap_search_st \t \tLDAP_SIZELIMIT_EXCEEDED \tError Code:0x4 \r\n");
  EXPECT_TRUE(FormatLogLine(t, "ldap_init", -1)
                  .ends_with("\tldap_init \t \tLDAP_ERROR \tError Code:0xffffffff \r\n"));
  struct {
    int code;
    const char* name;
  } names[] = {{0, "LDAP_SUCCESS"},        {49, "LDAP_INVALID_CREDENTIALS"},
               {81, "LDAP_SERVER_DOWN"},   {85, "LDAP_TIMEOUT"},
               {92, "LDAP_NOT_SUPPORTED"}, {94, "LDAP_NOT_SUPPORTED"},
               {32, "LDAP_ERROR"},         {90, "LDAP_ERROR"}};
  for (auto& n : names) EXPECT_STREQ(LdapResultName(n.code), n.name) << n.code;
}

}  // namespace
