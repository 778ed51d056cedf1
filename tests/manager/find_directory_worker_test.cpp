// The directory search worker against the slapd peer: listed entries over IPv4
// and "::1", the result codes and their messages, nothing found, stopping, and
// the result file deleted after reading.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <thread>

#include "manager/find/find_search.h"
#include "platform/env.h"
#include "platform/kobjects.h"
#include "tests/harness/harness.h"
#include "tests/manager/find_host.h"
#include "tests/peers/ldap/ldap_peer.h"

namespace {

using namespace lst::mngr;
using lst::test::LdapPeer;
using lst::test::RecordingFindHost;

const char kMapping[] = "ou=mapping,dc=example,dc=com";

class FindDirectoryWorkerTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    peer_ = std::make_unique<LdapPeer>(root_ + "/slapd");
    std::string error;
    if (!peer_->Start(LdapPeer::Directory::Main, &error)) GTEST_SKIP() << error;
  }
  void TearDown() override {
    peer_.reset();
    ListaraTest::TearDown();
  }
  DirectorySearchRequest* Request(const char* host, const std::vector<Criterion>& criteria,
                                  const char* base = kMapping) {
    auto* req = new DirectorySearchRequest;
    std::strcpy(req->server, host);
    std::strcpy(req->searchBase, base);
    std::strcpy(req->charset, "UTF-8");
    std::strcpy(req->filter, BuildDirectoryFilter(criteria)->c_str());
    req->port = 389;
    req->timeout = 5;
    req->matches = 100;
    req->dialog = &host_;
    req->commonFolder = common_;
    req->profileFolder = profile_;
    return req;
  }
  void Run(DirectorySearchRequest* req) { std::thread(FindInDirectoryThreadProc, req).join(); }
  std::set<std::string> Names() {
    std::set<std::string> names;
    for (auto& r : host_.rows) names.insert(r->LastName);
    return names;
  }

  std::unique_ptr<LdapPeer> peer_;
  RecordingFindHost host_;
};

TEST_F(FindDirectoryWorkerTest, ListsEntriesOverIpv4AndIpv6AndDeletesTheFile) {
  lst::test::CodePageScope cp(1252);
  for (const char* host : {"127.0.0.1", "::1"}) {
    host_.rows.clear();
    Run(Request(host, {}));
    // m2 has neither fax nor mail and m5 no way to reach it: the filter keeps them out.
    EXPECT_EQ(Names(), (std::set<std::string>{"Berg", "Dahl", "Fox"})) << host;
    EXPECT_TRUE(host_.messages.empty());
    EXPECT_FALSE(lst::FileExists(profile_ + "/" + LdapResultFileName(host)));
  }
  const FindResultRow* anna = nullptr;
  for (auto& r : host_.rows)
    if (std::strcmp(r->Name, "Anna Berg") == 0) anna = r.get();
  ASSERT_NE(anna, nullptr);
  EXPECT_STREQ(anna->FirstName, "Anna");
  EXPECT_STREQ(anna->LastName, "Berg");
  EXPECT_STREQ(anna->FaxNumber, "+1 555 0101");
  EXPECT_STREQ(anna->SecondFaxNumber, "+1 555 0102");
  EXPECT_STREQ(anna->Company, "Acme");
  EXPECT_STREQ(anna->Prefix, "Dr.");
  EXPECT_STREQ(anna->GroupName, "");
  EXPECT_STREQ(anna->Furigana, "");
  EXPECT_EQ(anna->ContactKey, 0);
  EXPECT_STREQ(anna->StoreFile, "LSTResults.cnt");
  EXPECT_EQ(host_.finished.back(), std::make_pair(true, true));
  EXPECT_EQ(host_.stopStates.back(), false);
}

TEST_F(FindDirectoryWorkerTest, CriteriaReachTheServer) {
  lst::test::CodePageScope cp(1252);
  Run(Request("127.0.0.1", {{kAttrCompany, "acm", kMatchBeginsWith}}));
  EXPECT_EQ(Names(), std::set<std::string>{"Berg"});
  host_.rows.clear();
  Run(Request("127.0.0.1", {{kAttrDepartment, "Dept A", kMatchEquals}}));
  EXPECT_EQ(Names(), std::set<std::string>{"Fox"});
}

// Names in scripts that code page 1252 cannot hold are listed with a "?" for
// each character, so a name wholly in such a script is no empty name.
TEST_F(FindDirectoryWorkerTest, NamesOfOtherScriptsAreListedWithQuestionMarks) {
  lst::test::CodePageScope cp(1252);
  Run(Request("127.0.0.1", {}, "ou=scripts,dc=example,dc=com"));
  std::set<std::string> rows;
  for (auto& r : host_.rows)
    rows.insert(std::string(r->FirstName) + "|" + r->LastName + "|" + r->Name + "|" +
                r->EmailAddress);
  EXPECT_EQ(rows, (std::set<std::string>{
                      "????????|????????????|???????? ????????????|s1@example.com",
                      "????|??????|???? ??????|s2@example.com",
                      "??|??|?? ??|s3@example.com",
                      "Zofia|?\xf3" "d?|Zofia ?\xf3" "d?|s4@example.com",
                  }));
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(FindDirectoryWorkerTest, EachResultCodeShowsItsMessage) {
  lst::test::CodePageScope cp(1252);
  struct Case {
    const char* what;
    std::function<void(DirectorySearchRequest&)> change;
    unsigned message;
  } cases[] = {
      {"no server", [](DirectorySearchRequest& r) {
         r.port = 1;
         r.ssl = 1;
       },
       146},
      {"bad logon",
       [](DirectorySearchRequest& r) {
         std::strcpy(r.account, LdapPeer::kSimpleDn);
         std::strcpy(r.password, "wrong");
       },
       147},
      {"bad base", [](DirectorySearchRequest& r) { std::strcpy(r.searchBase, "dc=nowhere"); }, 347},
      {"nothing", [](DirectorySearchRequest& r) { std::strcpy(r.filter, "(uid=nobody)"); }, 212},
      {"no profile", [](DirectorySearchRequest& r) { r.profileFolder = "/nonexistent/x"; }, 343},
  };
  for (const auto& c : cases) {
    host_.messages.clear();
    host_.rows.clear();
    DirectorySearchRequest* req = Request("127.0.0.1", {});
    c.change(*req);
    if (c.message == 343) setenv("USERPROFILE", "/nonexistent/x", 1);
    Run(req);
    if (c.message == 343) setenv("USERPROFILE", profile_.c_str(), 1);
    EXPECT_EQ(host_.messages, std::vector<unsigned>{c.message}) << c.what;
    EXPECT_TRUE(host_.rows.empty()) << c.what;
    EXPECT_EQ(host_.finished.back().first, true);
  }
}

TEST_F(FindDirectoryWorkerTest, StopKeepsTheFailureBoxAway) {
  lst::test::CodePageScope cp(1252);
  HANDLE ev = PrepareStopEvent(true);
  ASSERT_NE(ev, nullptr);
  SignalStop(true);
  DirectorySearchRequest* req = Request("127.0.0.1", {});
  req->port = 1;
  Run(req);
  EXPECT_TRUE(host_.messages.empty());
  CloseHandle(ev);
}

}  // namespace
