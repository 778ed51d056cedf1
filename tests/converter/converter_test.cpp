// The converter tool, run as the dialog runs it: its backups read back by the
// backup parser, its CSV files by the CSV import, and bad input leaving a failed
// log and the old destination.
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/destinations/csv_import.h"
#include "manager/import/xml_parse.h"
#include "platform/env.h"
#include "platform/process.h"
#include "tests/harness/harness.h"
#include "tests/store/store_fixture.h"

namespace {

using lst::test::ReadFile;
using lst::test::WriteFile;

std::string Fixture(const std::string& name) {
  return lst::JoinPath(lst::test::SourceDir(), "tests/manager/fixtures/" + name);
}

class ConverterTest : public lst::test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    jar_ = install_ + "/Common/listara-converter.jar";
    ASSERT_TRUE(lst::FileExists(jar_));
    log_ = profile_ + "/Listara/ErrorLog.log";
  }
  // Runs the tool; the log's first line.
  std::string Run(const std::string& in, const char* from, const std::string& out, const char* to,
                  const std::string& machine = "TX7742") {
    std::remove(log_.c_str());
    lst::ProcessResult r = lst::RunProcess(
        {"java", "-jar", jar_, "-i", in, "-t", from, "-o", out, "-T", to, "-v", machine}, true,
        60000);
    EXPECT_TRUE(r.started && r.exited) << r.output;
    std::string log = lst::FileExists(log_) ? ReadFile(log_) : "<no log>";
    std::string first = log.substr(0, log.find('\n'));
    EXPECT_EQ(r.exitCode == 0, first == "CONVERSION SUCCESSFUL") << first;
    return first;
  }
  // The two FTP list files the backup parser writes for a backup file.
  std::pair<std::string, std::string> Lists(const std::string& path) {
    std::string xml = ReadFile(path);
    lst::mngr::CXml doc(xml.data(), xml.size());
    EXPECT_TRUE(doc.IsLoaded());
    lst::mngr::ParseJob job;
    job.document = &doc;
    job.folder = root_ + "/lists";
    lst::MakeDirs(job.folder);
    EXPECT_EQ(lst::mngr::ParseBackupXml(&doc, &job), 2);
    auto out = std::make_pair(ReadFile(job.folder + "/FTPLST.dat"),
                              ReadFile(job.folder + "/FTPGRPLST.dat"));
    std::remove((job.folder + "/FTPLST.dat").c_str());
    std::remove((job.folder + "/FTPGRPLST.dat").c_str());
    return out;
  }
  lst::destinations::CsvImportResult Import(const std::string& csv) {
    lst::destinations::CsvImportFiles files{"ImportConDB", "ImportGrpDB", Path("ImportConDB"),
                                           Path("ImportGrpDB")};
    lst::destinations::CsvStoreApi api;
    EXPECT_TRUE(api.BindImport(lib_));
    lst::destinations::CsvSink sink;
    EXPECT_EQ(lst::destinations::EmptyImportBook(files), 0);
    return lst::destinations::ImportCsv(csv, api, files, sink);
  }
  std::vector<ContactRecord> Contacts() {
    std::vector<ContactRecord> out;
    if (!lst::store::OpenWithRetry(api_.Open, api_.Close, "ImportConDB", 'r')) return out;
    ContactRecord rec;
    while (api_.PopulateContact(&rec, 1) > 0) out.push_back(rec);
    api_.Close();
    return out;
  }
  // Group name -> first names of its members.
  std::map<std::string, std::vector<std::string>> Groups() {
    std::map<int32_t, std::string> names;
    for (const ContactRecord& c : Contacts()) names[c.ContactKey] = c.FirstName;
    std::map<std::string, std::vector<std::string>> out;
    if (!lst::store::OpenWithRetry(api_.Open, api_.Close, "ImportGrpDB", 'r')) return out;
    char name[65], reading[65], reserved[8];
    int32_t key = 0;
    std::vector<std::pair<int32_t, std::string>> keyed;
    while (api_.GetGroupName(name, &key, reading) == 1) keyed.push_back({key, name});
    for (auto& [k, n] : keyed) {
      int32_t count = api_.GetFirstContact(k);
      std::vector<int32_t> members(400);
      api_.GetNextContact(k, members.data(), reading, reserved);
      auto& list = out[n];
      for (int32_t i = 0; i < count; ++i) list.push_back(names[members[i]]);
    }
    api_.Close();
    return out;
  }
  static std::string TodayName() {
    char buf[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(buf, sizeof buf, "BACKUP_ADDR%y%m%d.xbk", &tm);
    return buf;
  }
  std::string jar_, log_;
};

TEST_F(ConverterTest, BackupToRestoreReadsBackAsTheSameBook) {
  std::string folder = root_ + "/out";
  lst::MakeDirs(folder);
  std::string before = TodayName();
  ASSERT_EQ(Run(Fixture("backup.xbk"), "backup", folder, "restore"), "CONVERSION SUCCESSFUL");
  std::string made = lst::FileExists(folder + "/" + before) ? before : TodayName();
  ASSERT_TRUE(lst::FileExists(folder + "/" + made));
  EXPECT_EQ(Lists(folder + "/" + made), Lists(Fixture("backup.xbk")));
  // Only the backup itself is left in the folder (the temporary file is gone).
  int files = 0;
  for (auto it = std::filesystem::directory_iterator(folder); it != decltype(it)(); ++it) ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(ConverterTest, BackupToImportThroughTheCsvImport) {
  lst::test::CodePageScope cp(1252);
  std::string xml = ReadFile(Fixture("backup.xbk"));
  // An .abc source, with a name the code page can write and one it cannot.
  size_t at = xml.find("<c3>Ann</c3>");
  ASSERT_NE(at, std::string::npos);
  xml.replace(at, 12, "<c3>Ren\xC3\xA9\xE6\x97\xA5</c3>");
  std::string src = WriteFile(root_ + "/book.ABC", xml);
  std::string csv = root_ + "/book.csv";
  ASSERT_EQ(Run(src, "backup", csv, "import"), "CONVERSION SUCCESSFUL");
  ASSERT_EQ(Import(csv), lst::destinations::CsvImportResult::Done);
  // The fixture's fourth row has neither a fax number nor an address: the
  // import leaves it out.
  std::vector<ContactRecord> contacts = Contacts();
  ASSERT_EQ(contacts.size(), 3u);
  EXPECT_STREQ(contacts[0].FirstName, "Ren\xE9?");  // 1252 bytes
  EXPECT_STREQ(contacts[0].LastName, "Lee");
  EXPECT_STREQ(contacts[0].FirstFaxNumber, "0311112222");
  EXPECT_STREQ(contacts[0].EmailAddress, "ann@example.com");
  EXPECT_STREQ(contacts[0].CompanyName, "Kandrel /*/ Ltd");
  EXPECT_STREQ(contacts[0].Notes, "line1\r\nline2");
  EXPECT_STREQ(contacts[0].OneTouchId, "12");
  EXPECT_STREQ(contacts[1].FirstName, "Bob");
  auto groups = Groups();
  ASSERT_TRUE(groups.count("Sales"));
  EXPECT_EQ(groups["Sales"].front(), "Ren\xE9?");
}

TEST_F(ConverterTest, ExportToImportKeepsTheBook) {
  lst::test::CodePageScope cp(932);
  // Quotes, commas, a two-line note, an empty group and a member row.
  std::string header =
      "Group Name,Contact Key,Prefix,First Name,Last Name,Suffix,Display Name,Company Name,"
      "Department Name,First Fax Number,Second Fax Number,Email Address,Furigana,One Touch ID,"
      "Notes,Attenuation,Error Correction Mode,Fax Mode,Line Monitor,Line Selection,Option Type,"
      "Oversea Calls,Print Transmission Report,Short Protocol,Transmission Type,"
      "UseDeviceSettings,UseSubAddSID,Compression,PageWidth,Resolution,Password,"
      "SenderIdentification,SEP,SubAddress\r\n";
  std::string rows =
      ",5,,\x93\x63\x92\x86,Say \"\"Hi\"\",,,\"Acme, Inc\",,0301,,,,,\"a\r\nb\","
      "0,0,0,0,0,0,0,0,0,1,0,0,0,140,0,,,,\r\n"
      "Team,9,5,\x83\x60\x81\x5B\x83\x80\r\n"
      "Empty,10,0,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\r\n";
  std::string src = WriteFile(root_ + "/in.CSV", header + rows);
  std::string dst = root_ + "/out.csv";
  ASSERT_EQ(Run(src, "export", dst, "import"), "CONVERSION SUCCESSFUL");
  std::string out = ReadFile(dst);
  EXPECT_EQ(out.substr(0, header.size()), header);
  EXPECT_NE(out.find("\"Acme, Inc\""), std::string::npos);
  EXPECT_NE(out.find("\"a\r\nb\""), std::string::npos);
  EXPECT_NE(out.find("Empty,10,0," + std::string(30, ',') + "\r\n"), std::string::npos);
  ASSERT_EQ(Import(dst), lst::destinations::CsvImportResult::Done);
  std::vector<ContactRecord> contacts = Contacts();
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_STREQ(contacts[0].FirstName, "\x93\x63\x92\x86");
  EXPECT_STREQ(contacts[0].CompanyName, "Acme, Inc");
  auto groups = Groups();
  EXPECT_EQ(groups["Team"], std::vector<std::string>{"\x93\x63\x92\x86"});
  EXPECT_TRUE(groups.count("Empty"));
}

TEST_F(ConverterTest, BadInputFailsAndKeepsTheOldDestination) {
  const std::string secret = WriteFile(root_ + "/secret.txt", "TOP-SECRET");
  struct Case {
    const char* name;
    std::string source;
    const char* from;
    const char* to;
  } cases[] = {
      {"not xml", "this is not a backup", "backup", "import"},
      {"external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE B [<!ENTITY x SYSTEM \"file://" + secret +
           "\">]><B><ADR><row><c0/><c1>&x;</c1><c2>L</c2></row></ADR></B>",
       "backup", "import"},
      {"no contacts", "<B><ADRGRP><row><c0>1</c0></row></ADRGRP></B>", "backup", "import"},
      {"csv header", "Name,Fax\r\nAnn,1\r\n", "export", "import"},
      {"csv short header",
       "Group Name,Contact Key\r\n", "export", "import"},
      {"export to restore", "x", "export", "restore"},
      {"unknown mode", "x", "backup", "print"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string src = WriteFile(root_ + "/src.in", c.source);
    std::string dst = WriteFile(root_ + "/old.csv", "OLD CONTENT");
    std::string first = Run(src, c.from, dst, c.to);
    EXPECT_EQ(first.rfind("CONVERSION FAILED: ", 0), 0u) << first;
    EXPECT_EQ(ReadFile(dst), "OLD CONTENT");
    EXPECT_EQ(first.find("TOP-SECRET"), std::string::npos);
  }
  // A missing source and a missing folder name what is missing.
  EXPECT_NE(Run(root_ + "/none.abc", "backup", root_ + "/x.csv", "import").find("none.abc"),
            std::string::npos);
  EXPECT_EQ(Run(Fixture("backup.xbk"), "backup", root_ + "/no/such", "restore")
                .rfind("CONVERSION FAILED: ", 0),
            0u);
}

TEST_F(ConverterTest, LogFallsBackToHome) {
  std::string home = root_ + "/home";
  lst::MakeDirs(home);
  std::string dst = root_ + "/b.csv";
  lst::ProcessResult r;
  {
    std::string saved = getenv("USERPROFILE");
    std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    unsetenv("USERPROFILE");
    setenv("HOME", home.c_str(), 1);
    r = lst::RunProcess({"java", "-jar", jar_, "-i", Fixture("backup.xbk"), "-t", "backup", "-o",
                         dst, "-T", "import", "-v", "A machine with blanks"},
                        true, 60000);
    setenv("USERPROFILE", saved.c_str(), 1);
    setenv("HOME", savedHome.c_str(), 1);
  }
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(ReadFile(home + "/Listara/ErrorLog.log"), "CONVERSION SUCCESSFUL\n");
}

}  // namespace
