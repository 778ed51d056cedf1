// Fax book list lines, their text rules and files, the failure log and the
// layout decision.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "faxbook/engine.h"
#include "faxbook/fax_files.h"
#include "tests/harness/harness.h"

namespace {

using namespace lst::faxbook;

class FaxFilesTest : public lst::test::ListaraTest {};

TEST_F(FaxFilesTest, TextsNeverCarryTheSeparatorOrLineBreaks) {
  struct Case {
    const char* in;
    size_t limit;
    const char* out;
  } cases[] = {
      {"plain", 64, "plain"},
      {"a/*/b", 64, "a/ */b"},
      {"/*/*/", 64, "/ */ */"},
      {"ends/*", 64, "ends/ *"},
      {"a*/b/*c", 64, "a*/b/*c"},  // harmless sequences stay
      {"two\r\nlines", 64, "two  lines"},
      {"12345", 5, "12345"},       // exactly the limit: whole
      {"123456", 5, "12345"},      // one byte more: cut
      {"abc/*x", 5, "abc/"},       // a cut never leaves "/*" at the end
  };
  for (const auto& c : cases) EXPECT_EQ(FieldText(c.in, c.limit), c.out) << c.in;
}

TEST_F(FaxFilesTest, LimitsCutAtWholeCharacters) {
  {
    lst::test::CodePageScope cp(932);
    // "\x8e\x52\x93\x63" is two double-byte characters; 3 bytes keep one.
    EXPECT_EQ(FieldText("\x8e\x52\x93\x63", 3), "\x8e\x52");
  }
  {
    lst::test::CodePageScope cp(65001);
    EXPECT_EQ(FieldText("a\xc3\xa9\xc3\xa9", 4), "a\xc3\xa9");
  }
}

TEST_F(FaxFilesTest, ContactAndGroupLines) {
  ContactNode n;
  n.furigana = "FURI";
  n.firstName = "First";
  n.lastName = "Last";
  n.fax1 = "0311";
  n.displayName = "Disp";
  n.oneTouchId = "12";
  n.ecm = 1;
  n.pageWidth = -2;
  n.security3 = "s3";
  n.groupLink = 7;
  n.rowRead = 1;
  EXPECT_EQ(ContactLine(n, false),
            "FURI/*/First/*/Last/*//*//*/0311/*//*//*//*//*//*/Disp/*/12/*//*//*//*//*/"
            "0/*/1/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/-2/*//*//*/s3/*/7/*/1/*/\n");
  // Single-name devices: the name moves to FirstName, LastName stays empty.
  EXPECT_EQ(ContactLine(n, true).substr(0, 19), "FURI/*/Last/*//*//*");

  GroupNode g;
  g.c2 = 1;
  g.name = "Team";
  g.c5 = 2;
  g.c6 = "a@b";
  g.c8 = 3;
  g.c10 = 4;
  g.reading = "TEAM";
  EXPECT_EQ(GroupLine(g), "1/*/Team/*/2/*/a@b/*//*/3/*/0/*/4/*/TEAM/*/\n");
}

TEST_F(FaxFilesTest, FilesHoldOnlyRowsThatWereRead) {
  std::vector<ContactNode> contacts(3);
  contacts[0].displayName = "one";
  contacts[0].answered = true;
  contacts[2].displayName = "never read";  // not answered, not walked
  ASSERT_EQ(WriteFaxBookContactFile(contacts, false), kFileOk);
  std::string data = lst::test::ReadFile(ContactFilePath());
  EXPECT_EQ(data, ContactLine(contacts[0], false));
  struct stat st {};
  ASSERT_EQ(stat(ContactFilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // No rows: an empty file.
  ASSERT_EQ(WriteFaxBookGroupFile({}), kFileOk);
  EXPECT_EQ(std::filesystem::file_size(GroupFilePath()), 0u);

  // A file that cannot be created.
  std::filesystem::remove(ContactFilePath());
  std::filesystem::create_directory(ContactFilePath());
  EXPECT_EQ(WriteFaxBookContactFile(contacts, false), kFileFailed);
}

TEST_F(FaxFilesTest, LogLinesAreAppendedInTheirLayout) {
  std::string line = LogLine("snmp.get", "1.3.6.1.2.1.1.2.0", -5);
  // "D-M-YYYY \tH:M:S \tsnmp.get \t<oid> \tError Code:-5 \r\n", no leading zeros.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      line, m,
      std::regex("([1-9][0-9]?)-([1-9][0-9]?)-([0-9]{4}) \t([0-9]|[1-9][0-9]):([0-9]|[1-9][0-9]):"
                 "([0-9]|[1-9][0-9]) \tsnmp\\.get \t1\\.3\\.6\\.1\\.2\\.1\\.1\\.2\\.0 \tError "
                 "Code:-5 \r\n")))
      << line;

  std::string folder = profile_ + "/Listara";
  std::filesystem::create_directories(folder);
  SnmpLog log(folder, true);
  log.WriteSnmpLogLine("snmp.get", "1.2.3", 2);
  log.WriteSnmpLogLine("snmp.get", "1.2.4", -5);
  std::string data = lst::test::ReadFile(log.path());
  EXPECT_NE(data.find("1.2.3 \tError Code:2 \r\n"), std::string::npos);
  EXPECT_NE(data.find("1.2.4 \tError Code:-5 \r\n"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(log.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Logging off, or a folder that is not there: nothing is written.
  SnmpLog off(folder + "/off", false);
  off.WriteSnmpLogLine("snmp.get", "1.2.3", 2);
  SnmpLog missing(folder + "/missing", true);
  missing.WriteSnmpLogLine("snmp.get", "1.2.3", 2);
  EXPECT_FALSE(std::filesystem::exists(folder + "/missing"));
  EXPECT_FALSE(missing.enabled());
}

TEST(FaxLayout, SysObjectIdDecidesBySubstring) {
  struct Case {
    const char* id;
    int layout;
    bool single;
  } cases[] = {
      {"1.3.6.1.4.1.32473.2.3.14.1", 1, false},
      {"1.3.6.1.4.1.32473.2.3.140", 1, false},  // contains ...2.3.14
      {"1.3.6.1.4.1.32473.2.3.20.9", 1, false},
      {"1.3.6.1.4.1.32473.2.3.21.7", 1, true},
      {"1.3.6.1.4.1.32473.2.3.42", 1, true},
      {"1.3.6.1.4.1.32473.2.3.33.1", 1, false},
      {"1.3.6.1.4.1.32473.2.3.23.1", -1, false},
      {"1.3.6.1.4.1.8072.3.2.10", -1, false},
      {"", -1, false},
  };
  for (const auto& c : cases) {
    bool single = !c.single;
    EXPECT_EQ(LayoutFromSysObjectId(c.id, single), c.layout) << c.id;
    EXPECT_EQ(single, c.single) << c.id;
  }
}

}  // namespace
