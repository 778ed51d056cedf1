// The book search worker on a store fixture: rows per group, composed names,
// nothing found, stopping, a store failure, and the server settings reader.
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "manager/editors/ldap_settings.h"
#include "manager/find/find_search.h"
#include "platform/kobjects.h"
#include "store/store_files.h"
#include "tests/manager/find_host.h"
#include "tests/manager/ldap_fixture.h"
#include "tests/manager/find_store_fixture.h"

namespace {

using namespace lst::mngr;
using lst::test::RecordingFindHost;

// Each Run hands a freshly built request to FindInStoreThreadProc on a new thread and joins it.
// Every report has therefore reached host_ before the checks read it.
class FindStoreWorkerTest : public lst::test::FindStoreTest {
 protected:
  // Runs one book search on a thread of its own, as Find Now starts it.
  void Run(std::vector<Criterion> criteria, const char* book = lst::test::kPrivate) {
    auto* req = new StoreSearchRequest;
    std::strcpy(req->storeFile, book);
    // The labels are the language strings, the same ones the dialog would supply.
    req->criteria = CriteriaList::Build(criteria, [this](unsigned id) { return LangString(id); });
    req->dialog = &host_;
    // The worker loads its libraries from commonFolder; later tests point it elsewhere to make
    // those loads fail.
    req->commonFolder = common_;
    std::thread(FindInStoreThreadProc, req).join();
  }
  RecordingFindHost host_;
};

// Contains matching ignores case, so "ann" hits Anna Berg and Bo Annason but not Cy Dahl. Anna
// yields one row for each of her three groups, with that group's name and key. Bo, in no group,
// yields one row with an empty group name and key 0.
TEST_F(FindStoreWorkerTest, OneRowPerGroupAndOneWithoutGroup) {
  ContactRecord anna = AnnaInThreeGroups();
  ContactRecord bo = Contact("Bo", "Annason", "", "bo@x");
  ASSERT_EQ(Add(bo), 1);
  AddNamed("Cy", "Dahl");

  Run({{kAttrName, "ann", kMatchContains}});
  ASSERT_EQ(host_.rows.size(), 4u);
  std::set<std::string> groups;
  for (auto& r : host_.rows) {
    if (r->ContactKey == anna.ContactKey) {
      groups.insert(std::string(r->GroupName) + "/" + std::to_string(r->GroupKey));
      EXPECT_STREQ(r->FaxNumber, "555");
    } else {
      EXPECT_EQ(r->ContactKey, bo.ContactKey);
      EXPECT_STREQ(r->GroupName, "");
      EXPECT_EQ(r->GroupKey, 0);
      EXPECT_STREQ(r->EmailAddress, "bo@x");
    }
    EXPECT_STREQ(r->StoreFile, lst::test::kPrivate);
  }
  EXPECT_EQ(groups, (std::set<std::string>{"Alpha/1", "Beta/2", "Gamma/3"}));
  EXPECT_TRUE(host_.messages.empty());
  ASSERT_EQ(host_.finished.size(), 1u);
  EXPECT_EQ(host_.finished[0], std::make_pair(false, true));
  EXPECT_EQ(host_.stopStates, std::vector<bool>{true});
}

TEST_F(FindStoreWorkerTest, NothingFoundStoppedAndStoreFailure) {
  AddNamed("Anna", "Berg");
  AddNamed("Anna", "Cole");
  AddNamed("Anna", "Dahl");
  // A search without a hit ends with 212.
  Run({{kAttrEmail, "nobody", kMatchContains}});
  EXPECT_EQ(host_.messages, std::vector<unsigned>{212});
  EXPECT_EQ(host_.flags[0] & 0xF0, MB_ICONINFORMATION);

  // Stop pressed at once: the first hit ends the scan, and no 212.
  host_.messages.clear();
  // The stop event is set before the run, so the worker ends after its first hit. Only one of the
  // three Annas is listed, and because something was found, message 212 is not shown.
  HANDLE ev = PrepareStopEvent(false);
  ASSERT_NE(ev, nullptr);
  SignalStop(false);
  Run({{kAttrName, "anna", kMatchContains}});
  EXPECT_EQ(host_.rows.size(), 1u);
  EXPECT_TRUE(host_.messages.empty());

  // A store that fails (the book is a folder: every read fails) says so, never 212.
  host_.rows.clear();
  // The event is cleared so the next run is not stopped at once.
  ResetEvent(ev);
  std::filesystem::remove(Path(lst::test::kPrivate));
  std::filesystem::create_directory(Path(lst::test::kPrivate));
  Run({{kAttrName, "anna", kMatchContains}});
  EXPECT_TRUE(host_.rows.empty());
  EXPECT_EQ(host_.messages, std::vector<unsigned>{kMsgStoreReadFailed});
  CloseHandle(ev);
}

// The missing book is created empty, so nothing is found. Then a common folder that does not exist
// makes the worker report a fixed text and finish with (false, false).
TEST_F(FindStoreWorkerTest, MissingBookAndMissingStoreLibrary) {
  Run({{kAttrName, "a", kMatchContains}}, "NoSuchBook");  // created empty by Open
  EXPECT_EQ(host_.messages, std::vector<unsigned>{212});
  host_.messages.clear();
  auto* req = new StoreSearchRequest;
  std::strcpy(req->storeFile, lst::test::kPrivate);
  req->dialog = &host_;
  req->commonFolder = root_ + "/nowhere";
  std::thread(FindInStoreThreadProc, req).join();
  EXPECT_EQ(host_.fixed, std::vector<std::string>{"Unable to load Language.dll"});
  EXPECT_EQ(host_.finished.back(), std::make_pair(false, false));
}

// Each case gets its own folder, named after its message, with only the language library linked
// in. No store library gives 334, and the language library linked in as the store gives 348. A
// book in a folder that does not exist, searched with the real common folder, gives 344.
TEST_F(FindStoreWorkerTest, StoreLibraryMissingOrWithoutExportsAndBookUnopenable) {
  namespace fs = std::filesystem;
  const std::string lang = common_ + "/lstres6.so";
  struct Case {
    const char* what;
    bool storeAsLang;  // a "store" without the store's exports
    const char* book;
    unsigned message;
  } cases[] = {{"no store", false, lst::test::kPrivate, 334},
               {"no exports", true, lst::test::kPrivate, 348},
               {"book in no folder", false, "no/such/folder/book", 344}};
  for (const auto& c : cases) {
    std::string folder = root_ + "/common-" + std::to_string(c.message);
    fs::create_directories(folder);
    fs::create_symlink(fs::canonical(lang), folder + "/lstres6.so");
    if (c.storeAsLang) fs::create_symlink(fs::canonical(lang), folder + "/lststore.so");
    // The real common folder lets both libraries load, so only opening the book can fail.
    if (c.message == 344) folder = common_;
    host_.messages.clear();
    auto* req = new StoreSearchRequest;
    std::strcpy(req->storeFile, c.book);
    req->criteria.Add("Name", "a", kMatchContains);
    req->dialog = &host_;
    req->commonFolder = folder;
    std::thread(FindInStoreThreadProc, req).join();
    EXPECT_EQ(host_.messages, std::vector<unsigned>{c.message}) << c.what;
    EXPECT_EQ(host_.finished.back(), std::make_pair(false, false)) << c.what;
  }
}

// The reader needs every stored value of the server. An index that was never appended fails, and
// so does server 1 once a single value is deleted, even a value the request never receives.
TEST_F(FindStoreWorkerTest, ServerSettingsReadWholeOrNotAtAll) {
  LdapServerSettings settings(LangString(513), LangString(502), LangString(512));
  ASSERT_TRUE(settings.EnsureList());
  LdapServer s;
  s.server = "ldap.example";
  s.logon = 1;
  s.account = "cn=me";
  s.password = "secret";
  s.secure = 1;
  s.ssl = 1;
  s.port = "636";
  s.timeout = 7;
  s.matches = 42;
  s.searchBase = "dc=example";
  s.charset = "UTF-8";
  ASSERT_EQ(settings.Append(s), LdapSettingsResult::Ok);
  DirectorySearchRequest req;
  ASSERT_TRUE(ReadLdapServerSettings(LangString(512), 1, req));
  EXPECT_STREQ(req.password, "secret");
  EXPECT_STREQ(req.account, "cn=me");
  EXPECT_STREQ(req.searchBase, "dc=example");
  EXPECT_STREQ(req.charset, "UTF-8");
  EXPECT_EQ(req.port, 636);
  EXPECT_EQ(req.ssl, 1);
  EXPECT_EQ(req.secure, 1);
  EXPECT_EQ(req.timeout, 7);
  EXPECT_EQ(req.matches, 42);
  DirectorySearchRequest missing;
  EXPECT_FALSE(ReadLdapServerSettings(LangString(512), 2, missing));
  ASSERT_TRUE(lst::test::DeleteServerValue(settings, 1, "Server Logon"));  // read, not used
  DirectorySearchRequest partial;
  EXPECT_FALSE(ReadLdapServerSettings(LangString(512), 1, partial));
}

}  // namespace
