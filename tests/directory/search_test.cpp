// GetLDAPData against a real slapd: binds, TLS, every result code, the result
// file byte for byte, the mapping under several code pages, the legacy
// character sets, the stop event and the log.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/dynlib.h"
#include "platform/kobjects.h"
#include "platform/registry.h"
#include "tests/harness/harness.h"
#include "tests/peers/ldap/ldap_peer.h"

namespace fs = std::filesystem;
using lst::test::LdapPeer;
using lst::test::ReadFile;

namespace {

using GetLdapDataFn = int (*)(const char*, const char*, const char*, const char*, const char*, int,
                              unsigned char, int, int, unsigned char, const char*);

constexpr const char* kSettingsKey = "Software\\KANDRELDATA\\Listara\\Settings";
constexpr const char* kMapping = "ou=mapping,dc=example,dc=com";

struct Query {
  std::string host = "127.0.0.1";
  std::string user;
  std::string password;
  std::string base = kMapping;
  std::string filter = "(uid=m1)";
  int port = 389;
  bool ssl = false;
  int timeLimit = 1;
  int maxEntries = 100;
  bool secure = false;
  std::string charset = "UTF-8";
};

// libldap reads LDAPTLS_CACERT once per process: each test runs in a process of
// its own under ctest.
bool g_ldapUsed = false;

class DirectorySearchTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    peer_ = std::make_unique<LdapPeer>(root_ + "/slapd");
    std::string error;
    if (!peer_->Start(directory_, &error, kerberos_)) GTEST_SKIP() << error;
    if (!g_ldapUsed) {
      setenv("LDAPTLS_CACERT", peer_->CaFile().c_str(), 1);
      setenv("LDAPSASL_NOCANON", "on", 1);
    }
    lib_ = LoadLibrary((common_ + "/lstdir.so").c_str());
    ASSERT_NE(lib_, nullptr);
    fn_ = GetProc<GetLdapDataFn>(lib_, "GetLDAPData");
    ASSERT_NE(fn_, nullptr);
  }
  void TearDown() override {
    if (lib_) FreeLibrary(lib_);
    peer_.reset();
    ListaraTest::TearDown();
  }
  int Search(const Query& q) {
    g_ldapUsed = true;
    return fn_(q.host.c_str(), q.user.c_str(), q.password.c_str(), q.base.c_str(), q.filter.c_str(),
               q.port, q.ssl, q.timeLimit, q.maxEntries, q.secure, q.charset.c_str());
  }
  std::string ResultPath(const std::string& name = "ldap_127.0.0.1.dat") {
    return profile_ + "/" + name;
  }
  // One key of one section of the result file, as written (blanks kept).
  std::string Value(int entry, const char* key, const std::string& file = "ldap_127.0.0.1.dat") {
    std::string text = ReadFile(ResultPath(file));
    size_t section = text.find("[Entry" + std::to_string(entry) + "]\r\n");
    if (section == std::string::npos) return "<none>";
    size_t at = text.find(std::string("\n") + key + "=", section);
    if (at == std::string::npos) return "<none>";
    at += std::strlen(key) + 2;
    return text.substr(at, text.find("\r\n", at) - at);
  }
  void SetEnableLog(DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, "EnableLog", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }

  LdapPeer::Directory directory_ = LdapPeer::Directory::Main;
  bool kerberos_ = false;
  std::unique_ptr<LdapPeer> peer_;
  HMODULE lib_ = nullptr;
  GetLdapDataFn fn_ = nullptr;
};

const char kAnnaFile[] =
    "[Entry1]\r\nFirstName=Anna\r\nLastName=Berg\r\nCompany=Acme\r\nDepartment=Sales\r\n"
    "Fax1=+1 555 0101\r\nFax2=+1 555 0102\r\nEmail=anna@example.com\r\nNotes=\r\n"
    "Prefix=Dr.\r\nSuffix=Jr.\r\nDisplayName=Anna Berg\r\nOneTouchID=\r\n";

TEST_F(DirectorySearchTest, AnonymousSearchWritesTheResultFileByteForByte) {
  lst::test::CodePageScope cp(1252);
  EXPECT_EQ(Search({}), 1);
  EXPECT_EQ(ReadFile(ResultPath()), kAnnaFile);

  Query v6;
  v6.host = "::1";
  EXPECT_EQ(Search(v6), 1);
  EXPECT_EQ(ReadFile(ResultPath("ldap_IPV6.dat")), kAnnaFile);
}

TEST_F(DirectorySearchTest, MapsEntriesUnderCodePages932And1252) {
  struct Case {
    int codePage;
    const char* uid;
    const char* key;
    std::string value;
  } cases[] = {
      {932, "m1", "DisplayName", "Berg Anna"},
      {1252, "m2", "DisplayName", "Bo "},  // givenName and no sn
      {932, "m2", "DisplayName", " Bo"},
      {1252, "m3", "DisplayName", "Cy "},  // sn after givenName
      {1252, "m3", "Email", "three@example.com"},
      {1252, "m3", "Fax1", std::string(128, '1')},
      {1252, "m3", "Fax2", ""},
      {1252, "m4", "Company", "Comp Inc"},
      {1252, "m4", "Department", "Dept A"},
      {1252, "m4", "Email", "line  break@example.com"},
      {1252, "m5", "Company", "CoName Ltd"},
      {1252, "m5", "FirstName", std::string(32, '\xe9')},  // 300 bytes cut, not refused
      {65001, "m5", "FirstName",
       [] {
         std::string s;
         for (int i = 0; i < 16; ++i) s += "\xc3\xa9";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    lst::test::CodePageScope cp(c.codePage);
    Query q;
    q.filter = std::string("(uid=") + c.uid + ")";
    ASSERT_EQ(Search(q), 1) << c.uid;
    EXPECT_EQ(Value(1, c.key), c.value) << c.codePage << " " << c.uid << " " << c.key;
  }
}

TEST_F(DirectorySearchTest, BindsSimpleAndOverSaslWithTheAccount) {
  Query simple;
  simple.user = LdapPeer::kSimpleDn;
  simple.password = LdapPeer::kSimplePassword;
  EXPECT_EQ(Search(simple), 1);

  // No Kerberos ticket: the logon bind gives way to SASL with the account.
  Query sasl;
  sasl.secure = true;
  sasl.user = LdapPeer::kSaslUser;
  sasl.password = LdapPeer::kSaslPassword;
  EXPECT_EQ(Search(sasl), 1);

  // Refused passwords: the simple bind, its SASL retry, and the SASL bind itself.
  Query wrong = simple;
  wrong.password = "nope";
  EXPECT_EQ(Search(wrong), -402);
  sasl.password = "nope";
  EXPECT_EQ(Search(sasl), -402);
  EXPECT_FALSE(fs::exists(ResultPath()) && ReadFile(ResultPath()) != kAnnaFile);
}

// The find dialog loads and frees the library around every search.
TEST_F(DirectorySearchTest, SearchesAcrossLoadsAndUnloads) {
  for (int round = 0; round < 3; ++round) {
    Query plain;
    EXPECT_EQ(Search(plain), 1) << round;
    Query tls = plain;
    tls.ssl = true;
    tls.port = 636;
    EXPECT_EQ(Search(tls), 1) << round;
    Query sasl = plain;
    sasl.secure = true;
    sasl.user = LdapPeer::kSaslUser;
    sasl.password = LdapPeer::kSaslPassword;
    EXPECT_EQ(Search(sasl), 1) << round;
    FreeLibrary(lib_);
    lib_ = LoadLibrary((common_ + "/lstdir.so").c_str());
    ASSERT_NE(lib_, nullptr);
    fn_ = GetProc<GetLdapDataFn>(lib_, "GetLDAPData");
    ASSERT_NE(fn_, nullptr);
  }
}

TEST_F(DirectorySearchTest, LdapsChecksTheCertificateAndFailsWith401) {
  Query q;
  q.ssl = true;
  q.port = 636;
  EXPECT_EQ(Search(q), 1);
  q.user = LdapPeer::kSimpleDn;
  q.password = LdapPeer::kSimplePassword;
  EXPECT_EQ(Search(q), 1);
  q.password = "nope";
  EXPECT_EQ(Search(q), -401);  // no retry over TLS
  q.password = LdapPeer::kSimplePassword;
  q.port = 637;  // nothing listens there
  EXPECT_EQ(Search(q), -401);
  Query secure;
  secure.ssl = true;
  secure.port = 636;
  secure.secure = true;  // logon bind without a ticket
  EXPECT_EQ(Search(secure), -401);
}

TEST_F(DirectorySearchTest, UntrustedCertificateFailsWith401) {
  if (g_ldapUsed) GTEST_SKIP() << "needs a process of its own (as ctest runs it)";
  setenv("LDAPTLS_CACERT", "/etc/ssl/certs/ca-certificates.crt", 1);
  Query q;
  q.ssl = true;
  q.port = 636;
  EXPECT_EQ(Search(q), -401);
  EXPECT_FALSE(fs::exists(ResultPath()));
}

TEST_F(DirectorySearchTest, FailuresGiveTheirResultCodes) {
  lst::test::BoxRecorder boxes;
  Query q;
  q.host = "../evil";
  EXPECT_EQ(Search(q), -401);
  for (const auto& f : fs::directory_iterator(profile_))
    EXPECT_NE(f.path().filename().string().substr(0, 5), "ldap_");
  EXPECT_FALSE(fs::exists(root_ + "/evil.dat"));
  q.host = "127.0.0.1";
  q.port = 390;  // nothing listens: server down
  EXPECT_EQ(Search(q), -402);
  q.port = 389;
  q.filter = "(uid=m1";
  EXPECT_EQ(Search(q), -405);
  q.filter = "(uid=m1)";
  q.base = "ou=missing,dc=example,dc=com";
  EXPECT_EQ(Search(q), -405);
  q.base = kMapping;
  fs::create_directory(ResultPath());  // the file cannot be created
  EXPECT_EQ(Search(q), -404);
  fs::remove(ResultPath());
  EXPECT_TRUE(boxes.boxes.empty());

  // No language module at all: the box and 0.
  fs::remove(common_ + "/lstres6.so");
  EXPECT_EQ(Search(q), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Unable to load Language dll");
  EXPECT_EQ(boxes.boxes[0].caption, "Address Book");
}

// An established connection to the port on loopback (this namespace holds no other).
bool ConnectedTo(int port) {
  char want[8];
  std::snprintf(want, sizeof want, ":%04X", port);
  std::string tcp = ReadFile("/proc/net/tcp") + ReadFile("/proc/net/tcp6");
  for (size_t at = tcp.find(want); at != std::string::npos; at = tcp.find(want, at + 1)) {
    // local_address rem_address st: the remote column holds the port, state 01.
    size_t lineStart = tcp.rfind('\n', at) + 1;
    std::string line = tcp.substr(lineStart, tcp.find('\n', at) - lineStart);
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (remote.ends_with(want) && state == "01") return true;
  }
  return false;
}

TEST_F(DirectorySearchTest, LanguageModuleGoneDuringTheSearchGives406) {
  // The server is held while the search binds; the module goes meanwhile.
  peer_->Pause();
  auto result = std::async(std::launch::async, [&] { return Search({}); });
  // Connected means the library has read its start-up texts.
  for (int i = 0; i < 500 && !ConnectedTo(389); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  fs::remove(common_ + "/lstres6.so");
  peer_->Resume();
  EXPECT_EQ(result.get(), -406);
  EXPECT_FALSE(fs::exists(ResultPath()));
}

TEST_F(DirectorySearchTest, SizeLimitKeepsExactlyMaxEntries) {
  Query q;
  q.base = "ou=bulk,dc=example,dc=com";
  q.filter = "(objectClass=inetOrgPerson)";
  q.maxEntries = 10;
  EXPECT_EQ(Search(q), 10);
  EXPECT_EQ(Value(10, "Email").substr(0, 6), "person");
  EXPECT_EQ(Value(11, "Email"), "<none>");
  q.maxEntries = 1000;
  EXPECT_EQ(Search(q), 1000);
  EXPECT_EQ(Value(1000, "Fax1").substr(0, 7), "+1 555 ");
}

TEST_F(DirectorySearchTest, ReferralIsNoFailure) {
  fs::create_directories(profile_ + "/Listara");
  SetEnableLog(1);
  Query q;
  q.base = "ou=elsewhere,dc=example,dc=com";
  EXPECT_EQ(Search(q), 0);
  EXPECT_EQ(ReadFile(ResultPath()), "");
  EXPECT_NE(ReadFile(profile_ + "/Listara/LSTLDAPLog.dat")
                .find("\tldap_search_st \t \tLDAP_ERROR \tError Code:0xa \r\n"),
            std::string::npos);
}

TEST_F(DirectorySearchTest, StopEventSetBeforehandGivesAnEmptyFile) {
  HANDLE stop = CreateEvent(nullptr, TRUE, TRUE, "LDAPFindStopEvent");
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(Search({}), 0);
  EXPECT_TRUE(fs::exists(ResultPath()));
  EXPECT_EQ(ReadFile(ResultPath()), "");
  CloseHandle(stop);
}

TEST_F(DirectorySearchTest, LogFollowsEnableLog) {
  std::string log = profile_ + "/Listara/LSTLDAPLog.dat";
  fs::create_directories(profile_ + "/Listara");
  // Absent, then 0: the log is neither created nor changed.
  EXPECT_EQ(Search({}), 1);
  EXPECT_FALSE(fs::exists(log));
  lst::test::WriteFile(log, "old");
  SetEnableLog(0);
  EXPECT_EQ(Search({}), 1);
  EXPECT_EQ(ReadFile(log), "old");

  SetEnableLog(1);
  Query q;
  q.user = LdapPeer::kSimpleDn;
  q.password = LdapPeer::kSimplePassword;
  EXPECT_EQ(Search(q), 1);
  std::string text = ReadFile(log);
  EXPECT_EQ(text.find("old"), std::string::npos);
  for (const char* line : {"\tldap_init \t \tLDAP_SUCCESS \tError Code:0x0 \r\n",
                           "\tldap_simple_bind_s \t \tLDAP_SUCCESS \tError Code:0x0 \r\n",
                           "\tldap_search_st \t \tLDAP_SUCCESS \tError Code:0x0 \r\n",
                           "\tldap_first_entry \t \tLDAP_SUCCESS", "\tldap_value_free \t \t",
                           "\tldap_unbind \t \tLDAP_SUCCESS"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find(LdapPeer::kSimplePassword), std::string::npos);

  q.password = "nope";
  EXPECT_EQ(Search(q), -402);
  text = ReadFile(log);
  EXPECT_NE(text.find("\tldap_simple_bind_s \t \tLDAP_INVALID_CREDENTIALS \tError Code:0x31 \r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\tldap_bind_s \t \t"), std::string::npos);  // the SASL retry
}

// A KDC beside the server: "Secure Password" binds with the user's ticket.
class KerberosSearchTest : public DirectorySearchTest {
 protected:
  void SetUp() override {
    kerberos_ = true;
    DirectorySearchTest::SetUp();
  }
};

TEST_F(KerberosSearchTest, SecurePasswordBindsWithTheUsersTicket) {
  std::string error;
  ASSERT_TRUE(peer_->KerberosLogon(&error)) << error;
  fs::create_directories(profile_ + "/Listara");
  SetEnableLog(1);
  Query q;
  q.secure = true;
  EXPECT_EQ(Search(q), 1);
  q.ssl = true;
  q.port = 636;
  EXPECT_EQ(Search(q), 1);
  // The logon bind alone: no retry was needed.
  std::string log = ReadFile(profile_ + "/Listara/LSTLDAPLog.dat");
  EXPECT_NE(log.find("\tldap_bind_s \t \tLDAP_SUCCESS"), std::string::npos) << log;
}

// The legacy server keeps names as bytes of older character sets.
class LegacyCharsetTest : public DirectorySearchTest {
 protected:
  void SetUp() override {
    directory_ = LdapPeer::Directory::Legacy;
    DirectorySearchTest::SetUp();
  }
};

TEST_F(LegacyCharsetTest, ConvertsEverySetToTheCodePage) {
  struct Case {
    const char* lid;
    const char* charset;
    int codePage;
    std::string last, first;
  } cases[] = {
      {"sjis", "Shift_JIS", 932, "\x8e\x52\x93\x63", "\x91\xbe\x98\x59\xb1"},
      {"eucjp", "EUC-JP", 932, "\x8e\x52\x93\x63", "\x91\xbe\x98\x59\xb1"},
      {"sjis", "Shift_JIS", 936, "\xc9\xbd\xcc\xef", "\xcc\xab\xc0\xc9?"},  // no half-width kana
      {"gb2312", "GB2312", 936, "\xd5\xc5", "\xce\xb0"},
      {"big5", "Big5", 950, "\xb3\xaf", "\xa4\x6a\xa4\xe5"},
      {"cp949", "CP949", 949, "\xb1\xe8", "\xc3\xb6\xbc\xf6"},
      {"sjis", "Shift_JIS", 65001, "\xe5\xb1\xb1\xe7\x94\xb0",
       "\xe5\xa4\xaa\xe9\x83\x8e\xef\xbd\xb1"},
      {"eucjp", "EUC-JP", 65001, "\xe5\xb1\xb1\xe7\x94\xb0",
       "\xe5\xa4\xaa\xe9\x83\x8e\xef\xbd\xb1"},
      {"gb2312", "GB2312", 65001, "\xe5\xbc\xa0", "\xe4\xbc\x9f"},
      {"big5", "Big5", 65001, "\xe9\x99\xb3", "\xe5\xa4\xa7\xe6\x96\x87"},
      {"cp949", "CP949", 65001, "\xea\xb9\x80", "\xec\xb2\xa0\xec\x88\x98"},
      {"big5", "Latin-9", 1252, "", ""},  // unknown set: empty texts
  };
  for (const Case& c : cases) {
    lst::test::CodePageScope cp(c.codePage);
    Query q;
    q.base = "lid=legacy";
    q.filter = std::string("(lid=") + c.lid + ")";
    q.charset = c.charset;
    ASSERT_EQ(Search(q), 1) << c.lid;
    EXPECT_EQ(Value(1, "LastName"), c.last) << c.lid << " " << c.codePage;
    EXPECT_EQ(Value(1, "FirstName"), c.first) << c.lid << " " << c.codePage;
  }
}

}  // namespace
