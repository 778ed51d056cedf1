// The device book from the backup file: the device simulator answers the SNMP
// questions, the FTP peer serves the file; and from a box reply.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/testing.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "manager/app.h"
#include "manager/import/ftp_book.h"
#include "platform/memblock.h"
#include "platform/netif.h"
#include "tests/manager/book_fixture.h"
#include "tests/manager/peer_settings.h"
#include "tests/manager/store_view.h"
#include "tests/peers/device/device_sim.h"
#include "tests/peers/ftp/ftp_peer.h"
#include "tests/ui/ui_test_support.h"

namespace {
using lst::test::BoxRecorder;
using lst::test::ByDisplayName;
using lst::test::DeviceSim;
using lst::test::FtpPeer;
using lst::test::kDeviceKey;
using lst::test::kSettingsKey;
using lst::test::ReadFile;
using lst::test::SetText;
using lst::test::StoreView;

// This is the account the FTP peer accepts. Device() gives the simulator the same pair, and the
// logins the peer records show the fetch uses the account it gets from the device.
constexpr const char* kUser = "lstftp";
constexpr const char* kPassword = "ftp-pass-1";
// Texts of language strings 409, 486 and 405.
constexpr const char* kNoLogin = "The device's file service could not be reached, or refused the login.";
constexpr const char* kNotParsed = "The configuration file could not be read.";
constexpr const char* kNoAnswer = "The device did not answer the request for its address book settings.";
// kNotFetched is shown when the login works but the backup folder is gone.
constexpr const char* kNotFetched = "The address book file could not be fetched from the device.";

std::string Fixture(const std::string& name) {
  return lst::JoinPath(lst::test::SourceDir(), "tests/manager/fixtures/" + name);
}

// A device answering the backup flag and the FTP account.
std::string Device(int noBackup, const std::string& user, const std::string& password) {
  // Builds the simulator's answers: an integer backup flag, the account user and password as
  // strings, and one contact. That contact is the book used when no FTP user is set.
  return R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1", "objects": {
    "1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.39.1.1": {"type": "integer", "value": )" +
         std::to_string(noBackup) + R"(},
    "1.3.6.1.4.1.32473.2.3.50.1.6.1.4.15.1.1.2.1.1": {"type": "string", "value": ")" + user +
         R"("},
    "1.3.6.1.4.1.32473.2.3.50.1.6.1.4.15.1.1.3.1.1": {"type": "string", "value": ")" +
         password + R"("}}, "contacts": [{"3": "Sim One", "10": "One", "11": "Sim"}]})";
}

// Answers the no-backup dialog with OK, or with its launch button.
class ExpectPanelight : public wxExpectModalBase<wxDialog, ExpectPanelight> {
 public:
  explicit ExpectPanelight(bool launch = false) : launch_(launch) {}

 protected:
  int OnInvoked(wxDialog* d) const override {
    // The dialog must hold control 1213. With launch_ set, a click on it goes through the dialog's
    // own event handling and the resulting return code is used; otherwise the dialog ends as with
    // OK.
    wxWindow* launch = d->FindWindow(1213);
    EXPECT_NE(launch, nullptr);
    if (launch_ && launch != nullptr) {
      wxCommandEvent click(wxEVT_BUTTON, 1213);
      click.SetEventObject(launch);
      d->ProcessWindowEvent(click);
      return d->GetReturnCode();
    }
    return wxID_OK;
  }

 private:
  bool launch_;
};

class FtpBookTest : public lst::test::ManagerTest {
 protected:
  // The simulator and the FTP peer start with a working setup, and the failure tests break one
  // part of it per case.
  void SetUp() override {
    ManagerTest::SetUp();
    lst::test::StartWxForTest();
    sim_ = std::make_unique<DeviceSim>(temp_ + "/device");
    std::string why;
    ASSERT_TRUE(sim_->Start(DeviceSim::Fixture("full"), &why)) << why;
    ftp_ = std::make_unique<FtpPeer>(temp_ + "/ftp");
    ASSERT_TRUE(ftp_->Start(kUser, kPassword, &why)) << why;
    ftp_->SetBackupFile(ReadFile(Fixture("backup.xbk")));
    Choose("127.0.0.1");
    SetText(kSettingsKey, "Last Retrieved", "");  // the viewer makes the key at its start
  }
  void TearDown() override {
    ftp_.reset();
    sim_.reset();
    ManagerTest::TearDown();
  }
  // Device entry 0 is the one fetched. Its address and name come back as Last Retrieved and Last
  // RetName.
  void Choose(const std::string& address) {
    SetText(kDeviceKey, "Address0", address);
    SetText(kDeviceKey, "Name0", "Sim device");
  }
  void Restart(const std::string& json) {
    std::string why;
    ASSERT_TRUE(sim_->StartWithJson(json, &why)) << why;
  }
  using GetAddressBookFtpFn = char (*)(int, HGLOBAL);
  // Calls GetAddressBookFTP from the manager library in the common folder, and returns 0 if the
  // library or the export is missing. Without a block the book is fetched over SNMP and FTP; a
  // block holding XML is taken as a box reply instead.
  char Fetch(HGLOBAL block = nullptr) {
    HMODULE m = LoadLibrary(InCommon("lstmngr.so").c_str());
    EXPECT_NE(m, nullptr);
    auto fn = m ? GetProc<GetAddressBookFtpFn>(m, "GetAddressBookFTP") : nullptr;
    EXPECT_NE(fn, nullptr);
    char rc = fn ? fn(0, block) : 0;
    if (m) FreeLibrary(m);
    return rc;
  }
  // The downloaded file and the list files are gone.
  void ExpectNoFilesLeft() {
    // These files must be gone after a successful fetch and after every failure.
    for (const char* f : {"BACKUP_ADDR.xbk", "FTPLST.dat", "FTPGRPLST.dat"})
      EXPECT_FALSE(lst::FileExists(InProfile(f))) << f;
  }
  std::unique_ptr<DeviceSim> sim_;
  std::unique_ptr<FtpPeer> ftp_;
};

// Runs once over IPv4 loopback and once over IPv6 loopback, the IPv6 case with the v3 setup. Each
// case starts from a fresh data folder with the FTP peer restarted.
TEST_F(FtpBookTest, BackupFileFillsTheDeviceBook) {
  struct {
    const char* address;
    bool v3;
  } cases[] = {{"127.0.0.1", false}, {"::1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    FreshDataFolder();
    Choose(c.address);
    if (c.v3) lst::test::UseV3(InCommon("lstcrypt.so"), InProfile("device.id"));
    ftp_->Start(kUser, kPassword);

    BoxRecorder rec;
    // Success means a return of 1, no box, exactly one login under the configured account, and the
    // device recorded as the last one retrieved.
    EXPECT_EQ(Fetch(), 1);
    EXPECT_TRUE(rec.boxes.empty()) << (rec.boxes.empty() ? "" : rec.boxes[0].text);
    ExpectNoFilesLeft();
    EXPECT_EQ(ftp_->Logins(), std::vector<std::string>{"login lstftp"});
    EXPECT_EQ(lst::test::GetText(kSettingsKey, "Last Retrieved"), c.address);
    EXPECT_EQ(lst::test::GetText(kSettingsKey, "Last RetName"), "Sim device");

    ContactRecord annRecord{};
    lst::test::ExpectSalesAndMusicBook(common_, "3", "30", 4u, &annRecord);
    const ContactRecord* ann = &annRecord;
    EXPECT_STREQ(ann->OneTouchId, "12");
    EXPECT_STREQ(ann->CompanyName, "Kandrel /*/ Ltd");
    EXPECT_STREQ(ann->Notes, "line1 line2");
    EXPECT_EQ(ann->TransmissionType, 1);  // options as stored
    EXPECT_EQ(ann->Resolution, 1);
    EXPECT_EQ(ann->PageWidth, 1);
  }
}

// Each case first restores the working setup (peer running, backup file present, backup allowed,
// right account) and then breaks one thing. The cases therefore do not depend on one another.
TEST_F(FtpBookTest, FailuresOfTheDownload) {
  struct {
    const char* name;
    std::function<void()> arrange;
    bool panelight;
    std::vector<std::string> boxes;  // language-string texts of the boxes shown
    std::vector<std::string> logins;
  } cases[] = {
      {"no backup file on the device", [&] { Restart(Device(1, kUser, kPassword)); }, true, {},
       {}},
      {"file not found", [&] { ftp_->RemoveBackupFile(); }, true, {}, {"login lstftp"}},
      {"wrong password", [&] { Restart(Device(0, kUser, "not-it")); }, false, {kNoLogin},
       {"failed lstftp"}},
      {"no FTP service", [&] { ftp_->Stop(); }, false, {kNoLogin}, {}},
      {"no backup folder", [&] { std::filesystem::remove_all(ftp_->Root() + "/QRV"); }, false,
       {kNotFetched}, {"login lstftp"}},
      {"not XML", [&] { ftp_->SetBackupFile("not xml"); }, false, {kNotParsed}, {"login lstftp"}},
      {"no account object", [&] {
         // This device has only the backup flag, so no login is tried and the no-answer box is
         // shown.
         Restart(R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1", "objects": {
           "1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.39.1.1": {"type": "integer", "value": 0}}})");
       }, false, {kNoAnswer}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ftp_->Start(kUser, kPassword));
    ftp_->SetBackupFile(ReadFile(Fixture("backup.xbk")));
    Restart(Device(0, kUser, kPassword));
    c.arrange();
    BoxRecorder rec;
    char rc = 0;
    // When the device reports no backup, or the file is missing after login, the no-backup dialog
    // appears instead of a box; wxTEST_DIALOG fails the test if it does not.
    if (c.panelight) {
      wxTEST_DIALOG(rc = Fetch(), ExpectPanelight());
    } else {
      rc = Fetch();
    }
    // Every failure returns 0.
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Texts(rec), c.boxes);
    EXPECT_EQ(ftp_->Logins(), c.logins);
    ExpectNoFilesLeft();
  }
}

// An empty FTP user skips FTP entirely: there is no login, and the public book holds just the
// simulator's one contact.
TEST_F(FtpBookTest, EmptyUserFallsBackToTheSnmpBook) {
  Restart(Device(0, "", kPassword));
  BoxRecorder rec;
  EXPECT_EQ(Fetch(), 1);
  EXPECT_TRUE(ftp_->Logins().empty());
  StoreView store(common_);
  auto contacts = store.Contacts("PublicConDB", true);
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_STREQ(contacts[0].DisplayName, "Sim One");
}

// A reply handed in as a block builds both public stores with no SNMP request and no login. The
// stores are created even when the reply has neither list.
TEST_F(FtpBookTest, BoxReplyNeedsNoSnmpAndNoFtp) {
  struct {
    const char* name;
    std::string xml;
    size_t contacts;
  } cases[] = {{"box reply", ReadFile(Fixture("box.xml")), 2},
               {"neither list", "<R><ContactList/></R>", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDataFolder();
    sim_->ClearRequests();
    // The block holds exactly the XML bytes, with no terminator added.
    HGLOBAL block = GlobalAlloc(GHND, c.xml.size());
    std::memcpy(GlobalLock(block), c.xml.data(), c.xml.size());
    GlobalUnlock(block);
    BoxRecorder rec;
    EXPECT_EQ(Fetch(block), 1);
    GlobalFree(block);
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_TRUE(sim_->Requests().empty());
    EXPECT_TRUE(ftp_->Logins().empty());
    ExpectNoFilesLeft();
    StoreView store(common_);
    EXPECT_TRUE(store.Exists(profile_, "PublicConDB"));
    EXPECT_TRUE(store.Exists(profile_, "PublicGrpDB"));
    auto contacts = store.Contacts("PublicConDB", true);
    ASSERT_EQ(contacts.size(), c.contacts);
    if (c.contacts == 0) continue;
    const ContactRecord* ann = ByDisplayName(contacts, "Ann Lee");
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->GroupDestinationKinds[0], 5);
    EXPECT_STREQ(ann->OneTouchId, "7");
    auto groups = store.Groups("PublicGrpDB");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].name, "Team");
    EXPECT_EQ(groups[0].members.size(), 2u);
  }
}
// A link-local address gets the local interface's scope before the connection.
TEST_F(FtpBookTest, LinkLocalAddressGetsTheScope) {
  // The test needs the rights to create a veth pair and is skipped without them. The link-local
  // address is added with nodad so it is usable at once.
  if (std::system("ip link add lst0 type veth peer name lst1 2>/dev/null") != 0)
    GTEST_SKIP() << "no veth interfaces here";
  ASSERT_EQ(std::system("ip -6 addr add fe80::5/64 dev lst0 nodad && ip link set lst0 up"), 0);
  unsigned scope = lst::GetIpv6ScopeId();
  ASSERT_NE(scope, 0u);
  // DownloadBackupFileFtp is called directly here, so the app object is marked loaded and
  // constructed first.
  lst::mngr::App().MarkLoaded();
  lst::mngr::App().EnsureConstructed();
  struct {
    const char* given;
    std::string used;
  } cases[] = {{"fe80::5", "fe80::5%" + std::to_string(scope)},
               {"FE80::5%7", "FE80::5%7"},  // a scope given stays
               {"::1", "::1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    // address is rewritten in place, so it is a writable buffer with room for an appended scope.
    // local receives the path of the downloaded file, which is removed after each case.
    char address[257] = {}, local[260] = {};
    std::strcpy(address, c.given);
    BoxRecorder rec;
    bool fetched = lst::mngr::DownloadBackupFileFtp(kUser, kPassword, address, local);
    // A bare link-local address gets "%" plus the interface's scope id; an address that already
    // has a scope, or a loopback address, is kept as given.
    EXPECT_EQ(address, c.used);
    // The peer listens on loopback only.
    EXPECT_EQ(fetched, c.used == "::1");
    EXPECT_EQ(Texts(rec), fetched ? std::vector<std::string>{} : std::vector<std::string>{kNoLogin});
    if (fetched) {
      EXPECT_EQ(ReadFile(local), ReadFile(Fixture("backup.xbk")));
    }
    std::remove(local);
  }
  // Deleting lst0 also removes its veth peer lst1.
  std::system("ip link del lst0 2>/dev/null");
}
}  // namespace
