// lstbox against the box peer and the device simulator.
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "box/engine.h"
#include "platform/kobjects.h"
#include "platform/lasterror.h"
#include "platform/memblock.h"
#include "tests/box/box_fixture.h"

namespace lst::test {
namespace {

std::string BookOf(const BoxTransfer& t) {
  auto* block = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(t.Block));
  if (!block) return {};
  return std::string(static_cast<const char*>(block), GlobalSize(block));
}

void FreeBook(BoxTransfer& t) {
  if (t.Block) GlobalFree(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(t.Block)));
  t.Block = 0;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

using BoxPorts = BoxPeerTest;

// The ports the device reports over SNMP decide where the service is reached.
TEST_F(BoxPorts, PortsAndTlsFromTheDevice) {
  struct Case {
    const char* name;
    DeviceObjects changes;
    std::vector<std::string> absent;
    DWORD result;
    int port;
    int tls;
  } cases[] = {
      {"plain", {}, {}, 0, 80, 0},
      {"tls on", {{kOidTlsSwitch, IntObject(1)}}, {}, 0, 443, 1},
      {"tls on, no tls port", {{kOidTlsSwitch, IntObject(1)}}, {kOidTlsPort}, 0, 80, 0},
      {"tls switch 2", {{kOidTlsSwitch, IntObject(2)}}, {}, 0, 80, 0},
      // No HTTP port (or one out of range): 8080, where nothing answers.
      {"no http port", {}, {kOidHttpPort}, 4319, 8080, 0},
      {"http port out of range", {{kOidHttpPort, IntObject(70000)}}, {}, 4319, 8080, 0},
  };
  StartPeer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartDevice(c.changes, c.absent);
    NewSession();
    EXPECT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), c.result);
    EXPECT_EQ(GetLastError(), c.result);
    EXPECT_EQ(s_.Port, c.port);
    EXPECT_EQ(s_.Tls, c.tls);
    if (c.result == 0) {
      EXPECT_EQ(qzBoxCloseConnectionEx(&s_), 87u);  // no session id
    }
  }
}

// The community wins over SNMPv3 credentials; v3 alone is used when there is no
// community; with neither, the session classes' defaults ("public") reach it.
TEST_F(BoxPorts, SnmpVersionChosenFromTheBlock) {
  StartDevice();
  StartPeer();
  auto v3 = [&](const char* user, const char* auth) {
    NewSession();
    snmp_.Community[0] = '\0';
    std::strcpy(snmp_.UserName, user);
    std::strcpy(snmp_.AuthPassword, auth);
    std::strcpy(snmp_.PrivPassword, DeviceSim::kPrivPassword);
    std::strcpy(snmp_.IdText, "LST");
    snmp_.AuthProtocol = 2;
    snmp_.PrivProtocol = 4;
  };
  v3(DeviceSim::kUserSha, DeviceSim::kAuthPassword);
  EXPECT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), 0u);
  EXPECT_EQ(s_.Port, 80);

  v3(DeviceSim::kUserSha, "wrong-pass-1");  // v3 fails: 8080
  EXPECT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), 4319u);
  EXPECT_EQ(s_.Port, 8080);

  v3(DeviceSim::kUserSha, "wrong-pass-1");
  std::strcpy(snmp_.Community, "public");  // the community wins over broken v3
  EXPECT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), 0u);
  EXPECT_EQ(s_.Port, 80);

  NewSession();
  snmp_.Community[0] = '\0';
  EXPECT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), 0u);
  EXPECT_EQ(s_.Port, 80);
}

using BoxSecurity = BoxPeerTest;

TEST_F(BoxSecurity, SettingsRead) {
  StartDevice();
  struct Case {
    const char* settings;
    DWORD result;
    int mode;
  } cases[] = {
      {R"("AuthenticationEnable": 1, "AuthenticationMethod": 0)", 0, 2},
      {R"("AuthenticationEnable": 1, "AuthenticationMethod": 1)", 0, 4},
      {R"("AuthenticationEnable": 1, "AuthenticationMethod": 2)", 0, 3},
      {R"("AuthenticationEnable": 1, "AuthenticationMethod": 3)", 0, 0},
      {R"("AuthenticationEnable": 0, "AuthenticationMethod": 1)", 0, 0},
      {R"("AuthenticationEnable": 1, "AuthenticationMethod": 4)", 13, 0},
      {R"("SecurityMode": 3)", 13, 0},
      {R"("AuthenticationEnable": 2)", 13, 0},
      {R"("HashAlgorithm": 4)", 13, 0},
      {R"("HashAlgorithm": null)", 11, 0},
      {R"("AuthenticationDomainName": null)", 11, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    StartPeer(std::string(R"({"settings": {)") + c.settings + "}}");
    NewSession();
    EXPECT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), c.result);
    if (c.result == 0) {
      EXPECT_EQ(qzBoxGetAuthMode(&s_), c.mode);
    }
    // A reply that cannot be read leaves the connection open.
    EXPECT_EQ(lst::box::HasConnection(&s_), true);
    lst::box::CloseHandles(&s_);
  }
}

TEST_F(BoxSecurity, DomainVersionAndRefresh) {
  StartDevice();
  StartPeer(R"({"settings": {"SecurityMode": 2, "AuthenticationEnable": 1,
    "AuthenticationMethod": 1, "HashAlgorithm": 3, "AuthenticationDomainName": "CORP.EXAMPLE"}})");
  ASSERT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), 0u);
  EXPECT_EQ(s_.SecurityMode, 2);
  EXPECT_EQ(s_.HashAlgorithm, 3);
  EXPECT_STREQ(s_.Domain, "CORP.EXAMPLE");
  std::strcpy(s_.Domain, "other");
  EXPECT_EQ(qzBoxGetSecuritySettings(&s_), 0u);
  EXPECT_STREQ(s_.Domain, "CORP.EXAMPLE");
  {
    // A domain the code page cannot spell is read with its characters replaced.
    lst::test::CodePageScope cp(1252);
    StartPeer(R"({"settings": {"AuthenticationDomainName": "\u6771\u4eac.EXAMPLE"}})");
    std::strcpy(s_.Domain, "other");
    EXPECT_EQ(qzBoxGetSecuritySettings(&s_), 0u);
    EXPECT_STREQ(s_.Domain, "??.EXAMPLE");
  }

  // No header version: the reply is refused before anything else is read.
  StartPeer(R"({"replies": {"/StowlyBox/boxnwGetSecuritySetting":
    "<BoxNwLib><Message><Result>0</Result></Message></BoxNwLib>"}})");
  EXPECT_EQ(qzBoxGetSecuritySettings(&s_), 11u);
  // A reply that is no XML at all, or brings a DTD.
  StartPeer(R"({"replies": {"/StowlyBox/boxnwGetSecuritySetting": "<BoxNwLib><Header>"}})");
  EXPECT_EQ(qzBoxGetSecuritySettings(&s_), 13u);
  StartPeer(R"({"replies": {"/StowlyBox/boxnwGetSecuritySetting":
    "<!DOCTYPE BoxNwLib [<!ENTITY a \"x\">]><BoxNwLib/>"}})");
  EXPECT_EQ(qzBoxGetSecuritySettings(&s_), 13u);
  // The peer gone: a service GET cannot connect (12029); the refresh closes the
  // session (4319).
  peer_->Stop();
  EXPECT_EQ(qzBoxGetServiceStatus(&s_), 12029u);
  EXPECT_EQ(qzBoxGetSecuritySettings(&s_), 4319u);
  EXPECT_FALSE(lst::box::HasConnection(&s_));
}

using BoxLogin = BoxPeerTest;

TEST_F(BoxLogin, AnonymousWhenAuthenticationIsOff) {
  StartDevice();
  StartPeer(R"({"settings": {"AuthenticationEnable": 0, "AuthenticationMethod": 1}})");
  ASSERT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), 0u);
  std::strcpy(s_.UserName, "someone");
  s_.Enc = 1;
  EXPECT_EQ(qzBoxAuthenticate(&s_), 0u);
  EXPECT_EQ(s_.SessionId, 4711u);
  EXPECT_EQ(LastRequestLine(),
            "GET /StowlyBox/boxnwAuthenticate?UID=Anonymous&PWD=&APL=LST&ENC=0 HTTP/1.0");
}

// Query values go as they are, so a device that compares them as sent logs the user
// in; only "&", "#", blanks and control characters, which would cut the value or the
// request line short, go as "%XX".
TEST_F(BoxLogin, QueryValuesAsTheyAre) {
  StartDevice();
  StartPeer(R"({"settings": {"AuthenticationEnable": 1, "AuthenticationMethod": 1,
    "AuthenticationDomainName": "D"}, "accounts": [{"user": "k.im+1/x~",
    "password": "q+/Zx9AB=%2B%", "domain": "D=1?/\u00e9"}]})");
  ASSERT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), 0u);
  std::strcpy(s_.UserName, "k.im+1/x~");
  std::strcpy(s_.Password, "q+/Zx9AB=%2B%");
  std::strcpy(s_.Domain, "D=1?/\xE9");
  EXPECT_EQ(qzBoxAuthenticate(&s_), 0u);
  EXPECT_EQ(s_.SessionId, 4711u);
  // The peer's log is UTF-8: the request's byte 0xE9 shows as "\xC3\xA9".
  EXPECT_EQ(LastRequestLine(),
            "GET /StowlyBox/boxnwAuthenticate?UID=k.im+1/x~&PWD=q+/Zx9AB=%2B%"
            "&DOMAIN=D=1?/\xC3\xA9&APL=LST&ENC=0 HTTP/1.0");

  std::strcpy(s_.UserName, "a&b c");
  std::strcpy(s_.Password, "p&w d#\t\x7F");
  std::strcpy(s_.Domain, "D#1");
  std::string trace = temp_ + "/trace.txt";
  setenv("LISTARA_TRACE", trace.c_str(), 1);
  EXPECT_EQ(qzBoxAuthenticate(&s_), 1244u);
  unsetenv("LISTARA_TRACE");
  EXPECT_EQ(LastRequestLine(),
            "GET /StowlyBox/boxnwAuthenticate?UID=a%26b%20c&PWD=p%26w%20d%23%09%7F"
            "&DOMAIN=D%231&APL=LST&ENC=0 HTTP/1.0");
  // The trace shows the password as "X"s only.
  std::string shown = ReadFile(trace);
  EXPECT_TRUE(Contains(shown, "&PWD=XXXXXXXXXXXXXXXXXX&DOMAIN=")) << shown;
}

TEST_F(BoxLogin, RefusalsAndMissingFields) {
  StartDevice();
  StartPeer(R"({"settings": {"AuthenticationEnable": 1, "AuthenticationMethod": 2},
    "accounts": [{"user": "u", "password": "right"}]})");
  ASSERT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), 0u);
  ASSERT_EQ(s_.AuthMode, 3);
  peer_->ClearRequests();
  // No user name: nothing is sent.
  EXPECT_EQ(qzBoxAuthenticate(&s_), 1359u);
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_TRUE(peer_->Requests().empty());
  // Mode 4 without a domain.
  std::strcpy(s_.UserName, "u");
  s_.AuthMode = 4;
  EXPECT_EQ(qzBoxAuthenticate(&s_), 1359u);
  s_.AuthMode = 3;
  // Refused: 1244, no session id, not logged.
  std::strcpy(s_.Password, "wrong");
  s_.SessionId = 99;
  EXPECT_EQ(qzBoxAuthenticate(&s_), 1244u);
  EXPECT_EQ(GetLastError(), 1244u);
  EXPECT_EQ(s_.SessionId, 0u);
  EXPECT_FALSE(Contains(ReadFile(temp_ + "/Log_LST.txt"), "qzBoxAuthenticate Failed With ERROR - 1244"));
  std::strcpy(s_.Password, "right");
  EXPECT_EQ(qzBoxAuthenticate(&s_), 0u);
}

// The service's result codes, as the login sees them.
TEST_F(BoxLogin, ServiceResultsMapped) {
  StartDevice();
  struct Case {
    const char* result;
    DWORD code;
  } cases[] = {{"604", 1325}, {"603", 1330}, {"602", 1907}, {"605", 1909}, {"203", 170},
               {"212", 1359}, {"-1", 1359},  {"1", 8},      {"214", 1260}, {"", 0},
               {"abc", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    StartPeer(std::string(R"({"result": {"/StowlyBox/boxnwAuthenticate": ")") + c.result +
              "\"}}");
    NewSession();
    ASSERT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), 0u);
    EXPECT_EQ(qzBoxAuthenticate(&s_), c.code);
    EXPECT_EQ(GetLastError(), c.code);
    if (c.code) {
      EXPECT_EQ(s_.SessionId, 0u);
    }
    lst::box::CloseHandles(&s_);
  }
  std::string log = ReadFile(temp_ + "/Log_LST.txt");
  EXPECT_TRUE(Contains(log, "\n==> BOX XML RESULT Failed With ERROR - 604"));
  EXPECT_TRUE(Contains(log, "\n==> qzBoxAuthenticate Failed With ERROR - 1325 : "));
  struct stat st {};
  ASSERT_EQ(stat((temp_ + "/Log_LST.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

using BoxService = BoxPeerTest;

TEST_F(BoxService, AccessModeStatus) {
  StartDevice();
  struct Case {
    const char* status;
    DWORD lastError;
  } cases[] = {{"1", 0}, {"2", 0}, {"0", 1260}, {"", 1260}, {"abc", 1260}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    StartPeer(std::string(R"({"access_status": ")") + c.status + "\"}");
    NewSession();
    ASSERT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), 0u);
    EXPECT_EQ(qzBoxGetServiceStatus(&s_), 0u);
    EXPECT_EQ(GetLastError(), c.lastError);
    EXPECT_EQ(LastRequestLine(), "GET /StowlyBox/boxnwGetServiceStatus?APL=LST HTTP/1.0");
    lst::box::CloseHandles(&s_);
  }
}

TEST_F(BoxService, HttpStatusMapped) {
  StartDevice();
  struct Case {
    int status;
    DWORD code;
  } cases[] = {{404, 2}, {503, 1058}, {302, 12}, {600, 12004}, {400, 87},
               {405, 50}, {500, 58},  {501, 58}, {204, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    StartPeer(R"({"status": {"/StowlyBox/boxnwGetServiceStatus": )" + std::to_string(c.status) +
              "}}");
    NewSession();
    ASSERT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), 0u);
    DWORD rc = qzBoxGetServiceStatus(&s_);
    // 204 has no body: the reply does not load.
    EXPECT_EQ(rc, c.status == 204 ? 13u : c.code);
    lst::box::CloseHandles(&s_);
  }
}

using BoxBook = BoxPeerTest;

TEST_F(BoxBook, WholeDownloadOverHttpAndHttps) {
  std::string book = "<?xml version=\"1.0\"?><AddressBook><Contact>A &amp; B</Contact></AddressBook>";
  for (int tls : {0, 1}) {
    SCOPED_TRACE(tls);
    StartDevice({{kOidTlsSwitch, IntObject(tls)}});
    StartPeer(R"({"book": ")" + std::string("<?xml version=\\\"1.0\\\"?><AddressBook>"
                                            "<Contact>A &amp; B</Contact></AddressBook>") +
              R"(", "session_id": 1234})");
    peer_->ClearRequests();
    NewSession();
    OpenAndLogIn();
    EXPECT_EQ(s_.Tls, tls);
    EXPECT_EQ(qzBoxCreateAddressBook(&s_, 0), 0u);
    EXPECT_EQ(LastRequestLine(), "GET /StowlyBox/boxnwCreateAddressBook?SID=00001234 HTTP/1.0");
    EXPECT_EQ(qzBoxCheckStatus(&s_, &t_), 0u);
    EXPECT_STREQ(t_.FilePath, "/StowlyBox/book/abook.xml");
    EXPECT_EQ(qzBoxGetAddressBook(&s_, &t_, nullptr, nullptr, nullptr, 0), 0u);
    EXPECT_EQ(BookOf(t_), book);
    EXPECT_EQ(qzBoxReleaseAddressBook(&s_), 0u);
    EXPECT_EQ(qzBoxCloseConnectionEx(&s_), 0u);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(s_.SessionId, 0u);
    EXPECT_FALSE(lst::box::HasConnection(&s_));
    EXPECT_EQ(LastRequestLine(), "GET /StowlyBox/boxnwDisconnect?SID=00001234 HTTP/1.0");
    FreeBook(t_);
  }
}

TEST_F(BoxBook, SizesAndProgress) {
  StartDevice();
  // Larger than the first 1 MiB block, with no Content-Length.
  StartPeer(R"({"book_size": 3000000, "no_content_length": true})");
  OpenAndLogIn();
  ASSERT_EQ(qzBoxCheckStatus(&s_, &t_), 0u);
  HANDLE progressEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  unsigned progress = 77;
  ASSERT_EQ(qzBoxGetAddressBook(&s_, &t_, nullptr, progressEvent, &progress, 0), 0u);
  std::string got = BookOf(t_);
  EXPECT_EQ(got.size(), 3000000u);
  EXPECT_EQ(got.substr(got.size() - 15), "</AddressBook>\n");
  EXPECT_EQ(progress, 100u);
  FreeBook(t_);
  CloseHandle(progressEvent);

  // Content-Length 0 is bad data; nothing at all without one is a failure.
  StartPeer(R"({"book": ""})");
  EXPECT_EQ(qzBoxGetAddressBook(&s_, &t_, nullptr, nullptr, nullptr, 0), 13u);
  StartPeer(R"({"book": "", "no_content_length": true})");
  EXPECT_EQ(qzBoxGetAddressBook(&s_, &t_, nullptr, nullptr, nullptr, 0), 12004u);
  EXPECT_EQ(t_.Block, 0u);
  // A set cancel event ends the download with 995 and no block.
  StartPeer(R"({"book_size": 200000})");
  HANDLE cancel = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(qzBoxGetAddressBook(&s_, &t_, cancel, nullptr, nullptr, 0), 995u);
  EXPECT_EQ(t_.Block, 0u);
  CloseHandle(cancel);
}

TEST_F(BoxBook, FilePathsChecked) {
  StartDevice();
  std::string longPath = "/" + std::string(262, 'p');  // 263 characters: the field's limit
  StartPeer(R"({"file_path": ")" + longPath + R"(", "book": "<b/>"})");
  OpenAndLogIn();
  ASSERT_EQ(qzBoxCheckStatus(&s_, &t_), 0u);
  EXPECT_EQ(std::string(t_.FilePath), longPath);
  EXPECT_EQ(qzBoxGetAddressBook(&s_, &t_, nullptr, nullptr, nullptr, 0), 0u);
  EXPECT_EQ(BookOf(t_), "<b/>");
  FreeBook(t_);

  peer_->ClearRequests();
  for (const char* bad : {"relative/book.xml", "/a b.xml", "/a@b.xml", "/a#b.xml", "/a\\b.xml",
                          "/a\tb.xml", ""}) {
    SCOPED_TRACE(bad);
    std::strcpy(t_.FilePath, bad);
    EXPECT_EQ(qzBoxGetAddressBook(&s_, &t_, nullptr, nullptr, nullptr, 0), 13u);
  }
  EXPECT_TRUE(peer_->Requests().empty());

  // A path one longer than the field: the node does not fit.
  StartPeer(R"({"file_path": "/)" + std::string(263, 'p') + R"("})");
  std::memset(t_.FilePath, 0, sizeof t_.FilePath);
  EXPECT_EQ(qzBoxCheckStatus(&s_, &t_), 11u);
  EXPECT_EQ(t_.FilePath[0], '\0');
}

using BoxCalls = BoxPeerTest;

// What each export needs before it sends anything.
TEST_F(BoxCalls, Preconditions) {
  StartDevice();
  StartPeer();
  struct Case {
    const char* name;
    std::function<DWORD()> call;
    DWORD result;
    DWORD lastError;
  } closed[] = {
      {"open, no session", [] { return qzBoxOpenConnectionEx(nullptr, nullptr); }, 87, 87},
      {"security", [&] { return qzBoxGetSecuritySettings(&s_); }, 1359, 87},
      {"service", [&] { return qzBoxGetServiceStatus(&s_); }, 1359, 87},
      {"release", [&] { return qzBoxReleaseAddressBook(&s_); }, 1359, 87},
      {"authenticate", [&] { return qzBoxAuthenticate(&s_); }, 1359, 87},
      {"create", [&] { return qzBoxCreateAddressBook(&s_, 0); }, 1359, 87},
      {"check", [&] { return qzBoxCheckStatus(&s_, &t_); }, 1359, 87},
      {"get", [&] { return qzBoxGetAddressBook(&s_, &t_, nullptr, nullptr, nullptr, 0); }, 1359, 87},
      {"close", [&] { return qzBoxCloseConnectionEx(&s_); }, 87, 87},
      {"auto auth, no host", [&] { int st; return GetAutoAuthModeStatus(nullptr, &snmp_, &st); }, 1359, 1359},
      {"mac, no host", [&] { char m[260]; return GetMacAddress(nullptr, &snmp_, m); }, 1359, 1359},
  };
  for (const auto& c : closed) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(GetLastError(), c.lastError);
  }
  EXPECT_TRUE(peer_->Requests().empty());
  // The close of a closed session left its mutex free.
  HANDLE m = CreateMutex(nullptr, FALSE, "0");
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  ReleaseMutex(m);
  CloseHandle(m);

  // Open, without a session id.
  ASSERT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), 0u);
  EXPECT_EQ(qzBoxGetAddressBook(&s_, &t_, nullptr, nullptr, nullptr, 0), 1359u);
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_EQ(qzBoxGetAddressBook(&s_, nullptr, nullptr, nullptr, nullptr, 0), 1359u);
  // The release goes out all the same, with the id 0.
  EXPECT_EQ(qzBoxReleaseAddressBook(&s_), 0u);
  EXPECT_EQ(LastRequestLine(), "GET /StowlyBox/boxnwReleaseAddressBook?SID=00000000 HTTP/1.0");
  EXPECT_EQ(qzBoxGetDomainInfo(&s_), 0u);
  // Handles without a session id are closed too.
  EXPECT_EQ(qzBoxCloseConnectionEx(&s_), 87u);
  EXPECT_FALSE(lst::box::HasConnection(&s_));
}

TEST_F(BoxCalls, NamesAndIpv6) {
  StartDevice();
  StartPeer();
  NewSession("localhost");  // no name lookups: unresolvable
  EXPECT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), 12004u);
  EXPECT_FALSE(lst::box::HasConnection(&s_));
  NewSession("::1");
  OpenAndLogIn();
  EXPECT_EQ(qzBoxCloseConnectionEx(&s_), 0u);
}

using BoxNetwork = BoxPeerTest;

TEST_F(BoxNetwork, TimeOutAndResets) {
  StartDevice();
  StartPeer(R"({"delay": {"/StowlyBox/boxnwCreateAddressBook": 3},
    "reset": {"/StowlyBox/boxnwCheckAddressBookStatus": 6,
              "/StowlyBox/boxnwReleaseAddressBook": 7}})");
  OpenAndLogIn();
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(qzBoxCreateAddressBook(&s_, 1), 12002u);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2900));
  // Six resets, then an answer on the seventh try; seven resets fail.
  EXPECT_EQ(qzBoxCheckStatus(&s_, &t_), 0u);
  EXPECT_EQ(qzBoxReleaseAddressBook(&s_), 12004u);
  int checks = 0;
  for (const auto& l : RequestLines()) checks += Contains(l, "CheckAddressBookStatus");
  EXPECT_EQ(checks, 7);
}

TEST_F(BoxNetwork, RetryPauseBetweenResets) {
  lst::box::EngineTimings().retryPauseMs = 200;
  StartDevice();
  StartPeer(R"({"reset": {"/StowlyBox/boxnwGetServiceStatus": 3}})");
  ASSERT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), 0u);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(qzBoxGetServiceStatus(&s_), 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(600));
}

// The device leaves the network during a long request: the next check notices.
TEST_F(BoxNetwork, DeviceDropsOff) {
  StartDevice();
  StartPeer(R"({"dropoff": ["/StowlyBox/boxnwCreateAddressBook"], "dropoff_seconds": 8})");
  OpenAndLogIn();
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(qzBoxCreateAddressBook(&s_, 0), 12004u);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_EQ(std::system("ip addr add 127.0.0.1/8 dev lo"), 0);
}

using BoxTls = BoxPeerTest;

// The device's key is kept at first contact and must match afterwards.
TEST_F(BoxTls, KeyPinnedOnFirstUse) {
  StartDevice({{kOidTlsSwitch, IntObject(1)}});
  StartPeer(R"({"book": "<b/>"})");
  std::string store = profile_ + "/.listara/box-tls-keys";
  OpenAndLogIn();
  std::string kept = ReadFile(store);
  EXPECT_EQ(kept.rfind("127.0.0.1 443 sha256//", 0), 0u) << kept;
  struct stat st {};
  ASSERT_EQ(stat(store.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Same key: fine, nothing changes.
  EXPECT_EQ(qzBoxCheckStatus(&s_, &t_), 0u);
  EXPECT_EQ(ReadFile(store), kept);

  // Another key: the download and the service GETs fail with 12045.
  ASSERT_TRUE(peer_->NewKey());
  StartPeer(R"({"book": "<b/>"})");
  EXPECT_EQ(qzBoxGetAddressBook(&s_, &t_, nullptr, nullptr, nullptr, 0), 12045u);
  EXPECT_EQ(qzBoxReleaseAddressBook(&s_), 12045u);
  NewSession();
  EXPECT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), 12045u);
  EXPECT_EQ(ReadFile(store), kept);
}

using BoxSnmp = BoxPeerTest;

TEST_F(BoxSnmp, AutoAuthStatus) {
  struct Case {
    const char* name;
    DeviceObjects changes;
    std::vector<std::string> absent;
    int status;
  } cases[] = {
      {"0", {{kOidAutoAuth, IntObject(0)}}, {}, 0},
      {"1", {{kOidAutoAuth, IntObject(1)}}, {}, 1},
      {"5", {{kOidAutoAuth, IntObject(5)}}, {}, 2},
      {"text", {{kOidAutoAuth, TextObject("1x")}}, {}, 2},
      {"absent", {}, {kOidAutoAuth}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartDevice(c.changes, c.absent);
    int status = -1;
    EXPECT_EQ(GetAutoAuthModeStatus("127.0.0.1", &snmp_, &status), 0u);
    EXPECT_EQ(status, c.status);
  }
}

TEST_F(BoxSnmp, MacAddressOfTheFirstEthernetInterface) {
  auto type = [](int i) { return "1.3.6.1.2.1.2.2.1.3." + std::to_string(i); };
  auto phys = [](int i) { return "1.3.6.1.2.1.2.2.1.6." + std::to_string(i); };
  struct Case {
    const char* name;
    DeviceObjects changes;
    std::vector<std::string> absent;
    const char* mac;  // null: left as it was
  } cases[] = {
      {"interface 2", {}, {}, "00:1B:A9:12:34:56"},
      {"interface 1", {{type(1), IntObject(6)}}, {}, "00:00:00:00:00:01"},
      {"none of 1-3: interface 4",
       {{type(2), IntObject(24)}, {type(3), IntObject(1)}}, {}, "00:1B:A9:00:00:04"},
      {"printable bytes", {{phys(2), TextObject("ABCDEF")}}, {}, nullptr},
      {"long text, not hex", {{phys(2), TextObject("xx0g 1B A9 12 34 56")}}, {}, nullptr},
      {"absent", {}, {phys(2)}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartDevice(c.changes, c.absent);
    char mac[260];
    std::memset(mac, 0, sizeof mac);
    std::strcpy(mac, "unchanged");
    EXPECT_EQ(GetMacAddress("127.0.0.1", &snmp_, mac), 0u);
    EXPECT_STREQ(mac, c.mac ? c.mac : "unchanged");
  }
}

}  // namespace
}  // namespace lst::test
