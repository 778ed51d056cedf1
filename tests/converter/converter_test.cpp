// The converter tool, run as the dialog runs it: its backups read back by the
// backup parser, its CSV files by the CSV import, and bad input leaving a failed
// log and the old destination.
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/langmodule.h"
#include "core/destinations/csv_export.h"
#include "core/destinations/csv_import.h"
#include "manager/app.h"
#include "manager/import/device_lists.h"
#include "manager/import/import.h"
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
  // The backup parser's result for a backup file; its lists go to ListsFolder().
  int ParseBackup(const std::string& path) {
    std::string xml = ReadFile(path);
    lst::mngr::CXml doc(xml.data(), xml.size());
    EXPECT_TRUE(doc.IsLoaded());
    lst::mngr::ParseJob job;
    job.document = &doc;
    job.folder = ListsFolder();
    lst::MakeDirs(job.folder);
    return lst::mngr::ParseBackupXml(&doc, &job);
  }
  std::string ListsFolder() const { return root_ + "/lists"; }
  // The two FTP list files the backup parser writes for a backup file.
  std::pair<std::string, std::string> Lists(const std::string& path) {
    EXPECT_EQ(ParseBackup(path), 2);
    std::string folder = ListsFolder();
    auto out = std::make_pair(ReadFile(folder + "/FTPLST.dat"), ReadFile(folder + "/FTPGRPLST.dat"));
    std::remove((folder + "/FTPLST.dat").c_str());
    std::remove((folder + "/FTPGRPLST.dat").c_str());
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
  // The CSV that the viewer exports of the device book after importing the backup
  // file: the backup parser's lists, the list import and the device book's export.
  std::string DeviceBookCsv(const std::string& backupPath) {
    std::string contacts = LangString(150), groups = LangString(151);
    std::remove(Path(contacts).c_str());
    std::remove(Path(groups).c_str());
    int parsed = ParseBackup(backupPath);
    lst::mngr::App().Construct();  // the install folder of this test
    lst::mngr::ImportContext ctx;
    ctx.lang = lst::LoadLanguageModule(common_);
    ctx.profile = ListsFolder();
    lst::mngr::ListImportOptions o;
    o.variant = lst::mngr::ListVariant::Ftp;
    o.contactList = ctx.profile + "/" + lst::mngr::kFtpContactList;
    o.groupList = ctx.profile + "/" + lst::mngr::kFtpGroupList;
    o.readContacts = parsed == 1 || parsed == 2;
    o.readGroups = parsed == 2;
    o.contactFile = contacts;
    o.groupFile = groups;
    EXPECT_EQ(lst::mngr::ImportDeviceBookLists(ctx, o), 1);
    if (ctx.lang != nullptr) FreeLibrary(ctx.lang);

    lst::destinations::CsvExportJob job;
    job.path = root_ + "/device.csv";
    job.contactFile = contacts;
    job.groupFile = groups;
    job.bookKind = lst::destinations::kCsvDevice;
    // The tree's group nodes: the group file's order.
    if (lst::store::OpenWithRetry(api_.Open, api_.Close, groups.c_str(), 'r')) {
      char name[65], reading[65];
      int32_t key = 0;
      while (api_.GetGroupName(name, &key, reading) == 1) job.groups.push_back({key, name});
      api_.Close();
    }
    lst::destinations::CsvStoreApi api;
    EXPECT_TRUE(api.BindExport(lib_));
    lst::destinations::CsvSink sink;
    EXPECT_EQ(lst::destinations::ExportCsv(job, api, sink),
              lst::destinations::CsvExportResult::Done);
    return ReadFile(job.path);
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
  EXPECT_STREQ(contacts[0].Notes, "line1 line2");  // as the device book holds it
  EXPECT_STREQ(contacts[0].OneTouchId, "12");
  EXPECT_STREQ(contacts[1].FirstName, "Bob");
  auto groups = Groups();
  ASSERT_TRUE(groups.count("Sales"));
  EXPECT_EQ(groups["Sales"].front(), "Ren\xE9?");
}

// A backup row: columns c0 to c33, those not given without a value.
std::string Row(const std::map<int, std::string>& columns, int count = 34) {
  std::string row = "<row>";
  for (int i = 0; i < count; ++i) {
    auto it = columns.find(i);
    std::string c = "c" + std::to_string(i);
    row += it == columns.end() ? "<" + c + "/>" : "<" + c + ">" + it->second + "</" + c + ">";
  }
  return row + "</row>";
}

std::string Backup(const std::vector<std::string>& contacts,
                   const std::vector<std::string>& groups,
                   const std::vector<std::string>& members) {
  auto join = [](const std::vector<std::string>& rows) {
    std::string s;
    for (const auto& r : rows) s += r + "\n";
    return s;
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BACKUP><ADR>\n" + join(contacts) +
         "</ADR><ADRGRP>\n" + join(groups) + "</ADRGRP><ADRGRPSET>\n" + join(members) +
         "</ADRGRPSET></BACKUP>\n";
}

std::string Member(int group, int member, int kind) {
  return Row({{0, std::to_string(group)}, {1, std::to_string(member)}, {2, std::to_string(kind)}},
             3);
}

std::string Group(const std::string& name, const std::string& reading, int number) {
  return Row({{0, "1"}, {1, name}, {2, reading}, {3, "0"}, {4, std::to_string(number)}}, 5);
}

// The tool's CSV of a backup file is the CSV of the device book that the viewer
// builds from the same file: the same contacts, keys, display names, option
// values and group rows.
TEST_F(ConverterTest, BackupToImportIsTheDeviceBooksExport) {
  struct Case {
    const char* name;
    int codePage;
    std::string backup;
    std::string holds = {};  // bytes the CSV must hold
  };
  std::vector<Case> cases = {
      {"a sub-address and page width 40 in one group by fax and by e-mail", 1252,
       Backup({Row({{2, "Lee"}, {3, "Ann"}, {4, "0311"}, {6, "12"}, {22, "40"}, {33, "5"}})},
              {Group("Team", "TEAM", 3)}, {Member(3, 5, 1), Member(3, 5, 2)})},
      {"the manager's fixture", 1252, ReadFile(Fixture("backup.xbk"))},
      {"names, texts, options and groups that the import reworks", 1252,
       Backup(
           {Row({{2, "Roe, \"Bob\""}, {3, "  "}, {4, "1"}, {33, "1"}}),  // blank first name
            Row({{4, "2"}, {18, "nobody@x"}, {33, "2"}}),                  // no name at all
            Row({{1, "kana"}, {2, "Doe"}, {3, "Jo, \"J\""}, {4, "0300"}, {5, "0301"},
                 {7, "SID"}, {8, "sep"}, {9, "pw"}, {10, "1"}, {11, "0"}, {12, "2"},
                 {13, "2"}, {14, "300"}, {15, "7"}, {16, "-1"}, {17, "1"}, {18, "jo@x"},
                 {19, "2"}, {20, "5"}, {21, "4"}, {22, "30"}, {23, "2"},
                 {25, "Acme /*/ Co /*"}, {26, "x/ */y"}, {27, "a&#13;&#10;b\tc"},
                 {33, " 007"}}),
            Row({{3, "Max"}, {11, "1"}, {13, "1"}, {20, "3"}, {21, "0"}, {22, "7"},
                 {25, std::string(70, 'C')}, {33, "123456"}}),
            Row({{2, "Ng"}, {4, "0302"}, {33, "8"}}),
            Row({{2, "Ox"}, {4, "0303"}, {33, "8"}}),
            Row({{2, "Pi"}, {4, "0304"}}, 20)},  // no member number: 0
           {Group("Old", "OLD", 4), Group("Four", "four, 4", 4), Group("Nine", "", 9),
            Group("Lonely", "", 77), Group("Ghosts", "", 5), Group("Zero", "", 0)},
           {Member(9, 7, 1), Member(4, 7, 2), Member(4, 8, 1), Member(9, 8, 1),
            Member(4, 7, 1), Member(5, 99, 1), Member(6, 8, 1), Member(0, 0, 2)})},
      {"a Greek name and characters beyond U+FFFF that the code page lacks", 1252,
       Backup({Row({{2, "\xCE\x9B\xCE\xAC\xCE\xBC\xCF\x80\xCF\x81\xCE\xBF\xCF\x82"},
                    {3, "\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7"}, {4, "0311"},
                    {25, "Caf\xC3\xA9 \xF0\x9F\x98\x80 \xF0\x9D\x84\x9E!"}, {33, "2"}}),
               Row({{2, "Ng\xF0\x9F\x98\x80"}, {3, "\xF0\xA0\x80\x8B"}, {4, "0312"},
                    {33, "4"}})},
              {Group("\xCE\x9F\xCE\xBC\xCE\xAC\xCE\xB4\xCE\xB1 \xF0\x9F\x98\x80", "", 2)},
              {Member(2, 2, 1), Member(2, 4, 1)}),
       "Caf\xE9 ?? ??!"},
      {"Japanese names and texts cut on whole characters", 932,
       Backup({Row({{2, "\xE5\xB1\xB1\xE7\x94\xB0"}, {3, "\xE5\xA4\xAA\xE9\x83\x8E"},
                    {4, "0311"}, {25, "x" + [] {
                       std::string s;
                       for (int i = 0; i < 33; ++i) s += "\xE6\x97\xA5";
                       return s;
                     }()},
                    {33, "3"}})},
              {Group("\xE5\x96\xB6\xE6\xA5\xAD", "\xE3\x82\xA8", 1)}, {Member(1, 3, 1)})},
  };
  {
    // The book's limits: a contact in 201 groups (the last one left out) and a
    // group of 402 (the import ends with the 401st contact, stored outside it).
    std::vector<std::string> contacts, groups, members;
    for (int i = 1; i <= 402; ++i) {
      contacts.push_back(Row({{2, "N" + std::to_string(i)}, {4, "1"}, {33, std::to_string(i)}}));
      members.push_back(Member(1, i, 1));
    }
    for (int g = 1; g <= 201; ++g) {
      groups.push_back(Group("G" + std::to_string(g), "", g));
      if (g > 1) members.push_back(Member(g, 1, 2));
    }
    cases.push_back({"the book's limits", 1252, Backup(contacts, groups, members)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lst::test::CodePageScope cp(c.codePage);
    std::string src = WriteFile(root_ + "/case.abc", c.backup);
    std::string csv = root_ + "/tool.csv";
    ASSERT_EQ(Run(src, "backup", csv, "import"), "CONVERSION SUCCESSFUL");
    EXPECT_EQ(ReadFile(csv), DeviceBookCsv(src));
    if (!c.holds.empty()) EXPECT_NE(ReadFile(csv).find(c.holds), std::string::npos) << c.holds;
  }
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
