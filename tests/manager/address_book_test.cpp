// GetAddressBook for the MAPI book (vCard folders) and the Windows address book
// (a Thunderbird address book), through the real reader modules and store.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/registry.h"
#include "tests/manager/book_fixture.h"
#include "tests/manager/store_view.h"

namespace {
using lst::JoinPath;
using lst::test::BoxRecorder;
using lst::test::ByDisplayName;
using lst::test::StoreView;
using lst::test::WriteFile;

constexpr const char* kMapiBook = "MAPI Address Book";
constexpr const char* kWabBook = "Windows Contacts";  // the name on NT 6.x

class MapiBookTest : public lst::test::ManagerTest {
 public:
  void SetUp() override {
    ManagerTest::SetUp();
    contacts_ = InProfile(".contacts");
  }
  std::string contacts_;
};

TEST_F(MapiBookTest, EveryListOfTheFolderLandsInTheMapiBook) {
  WriteFile(
      JoinPath(contacts_, "ann.vcf"),
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;Dr;Jr\r\nORG:Acme;Sales\r\n"
      "TEL;TYPE=work,fax:+1 555 0100\r\nTEL;TYPE=home,fax:+1 555 0199\r\nTEL;TYPE=voice:123\r\n"
      "EMAIL;TYPE=work:ann@work.example\r\nEMAIL;TYPE=pref:ann@home.example\r\n"
      "NOTE:line one\\nline two with a/*/b\r\nEND:VCARD\r\n");
  WriteFile(JoinPath(contacts_, "work/two.vcf"),
            "BEGIN:VCARD\nVERSION:4.0\nN:Roe;Bob;;;\nFN:Bobby Roe\nEND:VCARD\n"
            "BEGIN:VCARD\nVERSION:4.0\nFN:Only a display name\nEND:VCARD\n");
  WriteFile(JoinPath(contacts_, "work/carl.VCF"),
            "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1:M\xFCller;Carl\nEND:VCARD\n");
  WriteFile(JoinPath(contacts_, "work/readme.txt"), "not a card");
  lst::test::CodePageScope cp(1252);
  BoxRecorder rec;
  EXPECT_EQ(Import(kMapiBook), 1);
  EXPECT_TRUE(rec.boxes.empty()) << (rec.boxes.empty() ? "" : rec.boxes[0].text);

  StoreView store(common_);
  auto contacts = store.Contacts("MapiConDB", false);
  ASSERT_EQ(contacts.size(), 3u);
  const ContactRecord* ann = ByDisplayName(contacts, "Dr Ann Lee Jr");
  ASSERT_NE(ann, nullptr);
  EXPECT_STREQ(ann->CompanyName, "Acme");
  EXPECT_STREQ(ann->DepartmentName, "Sales");
  EXPECT_STREQ(ann->FirstFaxNumber, "+1 555 0100");
  EXPECT_STREQ(ann->SecondFaxNumber, "+1 555 0199");
  EXPECT_STREQ(ann->EmailAddress, "ann@home.example");
  EXPECT_STREQ(ann->Notes, "line one line two with a/*/b");
  EXPECT_NE(ByDisplayName(contacts, "Bobby Roe"), nullptr);
  EXPECT_NE(ByDisplayName(contacts, "Carl M\xFCller"), nullptr);  // converted to 1252

  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(lst::FileExists(InProfile("mapi_Listara" + std::to_string(i) + ".dat"))) << i;
}

TEST_F(MapiBookTest, AFullBookStopsTheImportWithOneWarning) {
  // The MAPI book holds 2000 contacts: the 2001st is refused.
  std::string cards;
  for (int i = 1; i <= 2001; ++i)
    cards += "BEGIN:VCARD\nN:Last" + std::to_string(i) + ";First\nEND:VCARD\n";
  WriteFile(JoinPath(contacts_, "all.vcf"), cards);
  WriteFile(JoinPath(contacts_, "later/one.vcf"), "BEGIN:VCARD\nN:Never;Read\nEND:VCARD\n");
  BoxRecorder rec;
  EXPECT_EQ(Import(kMapiBook), 1);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text,
            "The address book or the group is full. The remaining contacts were not added.");
  EXPECT_TRUE(rec.boxes[0].flags & MB_ICONWARNING);
  StoreView store(common_);
  auto contacts = store.Contacts("MapiConDB", false);
  EXPECT_EQ(contacts.size(), 2000u);
  EXPECT_EQ(ByDisplayName(contacts, "Read Never"), nullptr);
  // The list not reached is gone too: it holds personal data.
  EXPECT_FALSE(lst::FileExists(InProfile("mapi_Listara0.dat")));
  EXPECT_FALSE(lst::FileExists(InProfile("mapi_Listara1.dat")));
}

TEST_F(MapiBookTest, FolderFromTheRegistryAndAnEmptyFolder) {
  std::string other = InProfile("cards");
  lst::MakeDirs(other);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\KANDRELDATA\\Listara\\MAPI", 0, nullptr, 0,
                           KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char value[] = "~/cards";
  RegSetValueEx(key, "ContactsFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                sizeof value);
  RegCloseKey(key);
  // The default folder is not read once the registry names another.
  WriteFile(JoinPath(contacts_, "x.vcf"), "BEGIN:VCARD\nN:X;Y\nEND:VCARD\n");
  BoxRecorder rec;
  EXPECT_EQ(Import(kMapiBook), 0);  // no list: nothing imported, no message
  EXPECT_TRUE(rec.boxes.empty()) << (rec.boxes.empty() ? "" : rec.boxes[0].text);

  WriteFile(JoinPath(other, "z.vcf"), "BEGIN:VCARD\nN:Zed;Zoe\nEND:VCARD\n");
  EXPECT_EQ(Import(kMapiBook), 1);
  StoreView store(common_);
  auto contacts = store.Contacts("MapiConDB", false);
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_STREQ(contacts[0].DisplayName, "Zoe Zed");
}

TEST_F(MapiBookTest, ReaderFailuresShowTheirMessage) {
  struct {
    const char* what;
    void (*arrange)(MapiBookTest&);
    const char* text;
  } cases[] = {
      {"folder missing", [](MapiBookTest&) {}, "The MAPI contacts folder was not found."},
      {"folder is a file", [](MapiBookTest& t) { WriteFile(t.contacts_, "x"); },
       "The MAPI contacts folder was not found."},
      {"exchange file cannot be written",
       [](MapiBookTest& t) {
         WriteFile(JoinPath(t.contacts_, "a.vcf"), "BEGIN:VCARD\nN:A;B\nEND:VCARD\n");
         lst::MakeDirs(t.InProfile("mapi_Listara0.dat"));
       },
       "The MAPI contacts could not be handed over to the address book."},
      {"reader missing", [](MapiBookTest& t) { ::unlink(t.InCommon("lstmapird.so").c_str()); },
       "The MAPI reader module could not be loaded."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange(*this);
    BoxRecorder rec;
    EXPECT_EQ(Import(kMapiBook), 0);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, c.text);
    EXPECT_EQ(rec.boxes[0].caption, "Address Book");
    EXPECT_TRUE(rec.boxes[0].flags & MB_ICONERROR);
    ::unlink(contacts_.c_str());
    std::system(("rm -rf '" + contacts_ + "' '" + InProfile("mapi_Listara0.dat") + "'").c_str());
  }
}

TEST_F(MapiBookTest, UnreadableFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  lst::MakeDirs(contacts_);
  ::chmod(contacts_.c_str(), 0);
  BoxRecorder rec;
  EXPECT_EQ(Import(kMapiBook), 0);
  ::chmod(contacts_.c_str(), 0755);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "The MAPI contacts folder could not be read.");
}

// A Thunderbird profile whose abook.sqlite holds the given SQL.
class WabBookTest : public lst::test::ManagerTest {
 public:
  std::string Profile() const { return InProfile(".thunderbird/k3x.default-release"); }
  void WriteProfilesIni() {
    WriteFile(InProfile(".thunderbird/profiles.ini"),
              "[Profile1]\nName=old\nIsRelative=1\nPath=zz.old\nDefault=1\n\n"
              "[Profile0]\nName=default-release\nIsRelative=1\nPath=k3x.default-release\n\n"
              "[General]\nStartWithLastProfile=1\nVersion=2\n\n"
              // The installation's default wins over the profile marked Default=1.
              "[Install4F96D1932A9F858E]\nDefault=k3x.default-release\nLocked=1\n");
  }
  void WriteBook(const std::string& sql) {
    lst::MakeDirs(Profile());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(JoinPath(Profile(), "abook.sqlite").c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db,
                           ("CREATE TABLE cards (uid TEXT PRIMARY KEY, localId INTEGER);"
                            "CREATE TABLE properties (card TEXT, name TEXT, value TEXT);" +
                            sql)
                               .c_str(),
                           nullptr, nullptr, &err),
              SQLITE_OK)
        << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
  }
};

TEST_F(WabBookTest, DefaultProfileBookLandsInTheOutlookBook) {
  WriteProfilesIni();
  WriteBook(
      "INSERT INTO properties VALUES"
      "('c1','_vCard','BEGIN:VCARD\r\nVERSION:4.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nORG:Acme\r\n"
      "TEL;TYPE=fax:+1 555 "
      "0100\r\nEMAIL;PREF=1:ann@example.org\r\nNOTE:first\\nsecond\r\nEND:VCARD\r\n'),"
      "('c1','DisplayName','Ann Lee'),"
      "('c2','FirstName','Bob'),('c2','LastName','Roe'),('c2','PrimaryEmail','bob@example.org'),"
      "('c2','FaxNumber','+1 555 0200'),('c2','Company','Roe & Co'),('c2','Notes','one' || "
      "char(10) || 'two'),"
      "('c3','DisplayName','Nameless'),('c3','PopularityIndex',3);");
  BoxRecorder rec;
  EXPECT_EQ(Import(kWabBook), 1);
  EXPECT_TRUE(rec.boxes.empty()) << (rec.boxes.empty() ? "" : rec.boxes[0].text);
  StoreView store(common_);
  auto contacts = store.Contacts("OutlookConDB", false);
  ASSERT_EQ(contacts.size(), 2u);
  const ContactRecord* ann = ByDisplayName(contacts, "Ann Lee");
  ASSERT_NE(ann, nullptr);
  EXPECT_STREQ(ann->FirstFaxNumber, "+1 555 0100");
  EXPECT_STREQ(ann->EmailAddress, "ann@example.org");
  EXPECT_STREQ(ann->CompanyName, "Acme");
  EXPECT_STREQ(ann->Notes, "first\r\nsecond");
  const ContactRecord* bob = ByDisplayName(contacts, "Bob Roe");
  ASSERT_NE(bob, nullptr);
  EXPECT_STREQ(bob->FirstFaxNumber, "+1 555 0200");
  EXPECT_STREQ(bob->CompanyName, "Roe & Co");
  EXPECT_STREQ(bob->Notes, "one\r\ntwo");
  EXPECT_FALSE(lst::FileExists(InProfile("WAB_Listara.dat")));
}

TEST_F(WabBookTest, ReaderFailuresShowTheirMessage) {
  struct {
    const char* what;
    void (*arrange)(WabBookTest&);
    const char* book;
    const char* winver;
    const char* text;
  } cases[] = {
      {"no profiles.ini", [](WabBookTest&) {}, kWabBook, nullptr,
       "The Windows Contacts could not be read."},
      {"no address book", [](WabBookTest& t) { t.WriteProfilesIni(); }, kWabBook, nullptr,
       "The Windows Contacts could not be read."},
      {"damaged address book",
       [](WabBookTest& t) {
         t.WriteProfilesIni();
         WriteFile(JoinPath(t.Profile(), "abook.sqlite"), std::string(4096, 'x'));
       },
       kWabBook, nullptr, "The Windows Contacts could not be read."},
      {"before NT 6", [](WabBookTest&) {}, "Windows Address Book", "5.1",
       "The Windows address book could not be read."},
      {"reader missing", [](WabBookTest& t) { ::unlink(t.InCommon("lstwabrd.so").c_str()); },
       kWabBook, nullptr, "The Windows address book reader module could not be loaded."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange(*this);
    if (c.winver) setenv("LISTARA_WINVER", c.winver, 1);
    BoxRecorder rec;
    EXPECT_EQ(Import(c.book), 0);
    unsetenv("LISTARA_WINVER");
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, c.text);
    EXPECT_FALSE(lst::FileExists(InProfile("WAB_Listara.dat")));
    std::system(("rm -rf '" + InProfile(".thunderbird") + "'").c_str());
  }
}

TEST_F(MapiBookTest, UnknownBookNullBookAndMissingInstallKey) {
  BoxRecorder rec;
  EXPECT_EQ(Import("Some other book"), 0);
  EXPECT_TRUE(rec.boxes.empty()) << (rec.boxes.empty() ? "" : rec.boxes[0].text);
  EXPECT_EQ(Import(nullptr), 0);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "An internal error occurred.");

  rec.boxes.clear();
  ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\KANDRELDATA\\VQ\\Listara\\Info"),
            ERROR_SUCCESS);
  EXPECT_EQ(Import(kMapiBook), 0);
  ASSERT_FALSE(rec.boxes.empty());
  for (const auto& b : rec.boxes) {
    EXPECT_EQ(b.text, "Unable to load language dll");
    EXPECT_EQ(b.caption, "Address Book");
  }
}
}  // namespace
