// The viewer's box download against the box peer and the device simulator, with a
// scripted user-authentication module and a manager library that records the book.
#include <filesystem>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/window/box_download.h"
#include "box/engine.h"
#include "modules/lstcrypt/lstcrypt.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/box/box_fixture.h"

namespace fs = std::filesystem;

namespace lst::test {
namespace {

using lst::core::CBoxDownloadContext;

constexpr const char* kDeviceKey = "Software\\KANDRELDATA\\Discovery\\Listara";
constexpr const char* kSettingsKey = "Software\\KANDRELDATA\\Listara\\Settings";
constexpr const char* kBook = "<AddressBook><Contact>Ann</Contact></AddressBook>";
constexpr const char* kKeyNotKept =
    "The device presented a security key other than the one kept for it, so the connection "
    "was refused. If you trust the new key (for example after the device was reset), delete "
    "the line that starts with the device's address from the file .listara/box-tls-keys in "
    "your home folder and try again.";

class TestHost : public lst::core::BoxDownloadHost {
 public:
  std::string folder, domain, user = "pcuser";
  std::string ModuleFolder() override { return folder; }
  bool UserDnsDomain(std::string& d) override {
    d = domain;
    return !domain.empty();
  }
  bool UserName(std::string& u) override {
    u = user;
    return true;
  }
};

void SetText(HKEY root, const char* key, const char* name, const std::string& value, DWORD type = REG_SZ) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            (LONG)ERROR_SUCCESS);
  RegSetValueEx(k, name, 0, type, reinterpret_cast<const BYTE*>(value.data()),
                static_cast<DWORD>(value.size() + (type == REG_SZ ? 1 : 0)));
  RegCloseKey(k);
}

std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

class BoxDownload : public BoxPeerTest {
 protected:
  void SetUp() override {
    BoxPeerTest::SetUp();
    if (IsSkipped()) return;
    for (auto [file, fixture] : {std::pair{"lstuserauth.so", "scripted_userauth.so"},
                                 std::pair{"lstmngr.so", "fixture_manager.so"}}) {
      fs::remove(common_ + "/" + file);
      fs::create_symlink(std::string(BOX_TEST_MODULES) + "/" + fixture, common_ + "/" + file);
    }
    setenv("LISTARA_TEST_AUTH_SCRIPT", (root_ + "/auth-script").c_str(), 1);
    setenv("LISTARA_TEST_AUTH_LOG", (root_ + "/auth.log").c_str(), 1);
    setenv("LISTARA_TEST_MANAGER_LOG", (root_ + "/manager.log").c_str(), 1);
    host_.folder = common_;
    ctx_ = std::make_unique<CBoxDownloadContext>(&host_);
    ctx_->SetDevice(3, "127.0.0.1");
  }
  void Script(const std::string& text) { WriteFile(root_ + "/auth-script", text); }
  std::vector<std::string> AuthCalls(const std::string& prefix = "") {
    std::vector<std::string> out;
    std::istringstream in(ReadFile(root_ + "/auth.log"));
    for (std::string l; std::getline(in, l);)
      if (l.rfind(prefix, 0) == 0 && l.rfind("SetLangDllPath", 0) != 0) out.push_back(l);
    return out;
  }
  std::vector<std::string> AuthLines() {
    std::vector<std::string> out;
    for (const auto& l : peer_->Requests())
      if (l.rfind("AUTH ", 0) == 0) out.push_back(l);
    return out;
  }
  std::string Imported() { return ReadFile(root_ + "/manager.log"); }
  bool Sent(const std::string& path) {
    for (const auto& l : RequestLines())
      if (l.find(path) != std::string::npos) return true;
    return false;
  }

  TestHost host_;
  std::unique_ptr<CBoxDownloadContext> ctx_;
};

std::string ImportOf(const char* book) {
  return "GetAddressBookFTP 3 " + std::to_string(std::strlen(book)) + "\n" + book + "\n";
}

// Anonymous download over HTTP and HTTPS, with SNMP v1 and v3.
TEST_F(BoxDownload, AnonymousOverEveryTransport) {
  HMODULE crypto = LoadLibrary((common_ + "/lstcrypt.so").c_str());
  auto encrypt = GetProc<EncryptIDFileFn>(crypto, "EncryptIDFile");
  ASSERT_TRUE(encrypt);
  int auth = 2, priv = 4;
  std::string idFile = profile_ + "/device.id";
  ASSERT_TRUE(encrypt(idFile.c_str(), "LST", DeviceSim::kUserSha, DeviceSim::kAuthPassword,
                      DeviceSim::kPrivPassword, &auth, &priv, nullptr));
  FreeLibrary(crypto);
  StartPeer(std::string(R"({"book": ")") + kBook + "\"}");
  // The simulator starts again for each: SNMPv3 learns its new engine each time.
  for (auto [v3, tls] : {std::pair{false, 0}, std::pair{false, 1}, std::pair{true, 0},
                         std::pair{true, 1}}) {
    {
      SCOPED_TRACE(std::string(v3 ? "v3" : "v1") + (tls ? " https" : " http"));
      SetText(HKEY_CURRENT_USER, kDeviceKey, "Last Selected SNMP Version", v3 ? "V3" : "V1");
      SetText(HKEY_CURRENT_USER, kDeviceKey, "SNMPCommunityName", v3 ? "stale" : "public");
      SetText(HKEY_CURRENT_USER, kDeviceKey, "IDFilePath", idFile);
      StartDevice({{kOidTlsSwitch, IntObject(tls)}});
      fs::remove(root_ + "/manager.log");
      BoxRecorder boxes;
      EXPECT_TRUE(ctx_->Download());
      EXPECT_TRUE(boxes.boxes.empty());
      EXPECT_EQ(Imported(), ImportOf(kBook));
      EXPECT_EQ(ctx_->transfer.Block, 0u);  // freed after the import
      EXPECT_EQ(ctx_->session.Tls, tls);
      EXPECT_EQ(ctx_->session.Port, tls ? 443 : 80);
      EXPECT_EQ(std::string(ctx_->snmp.Community), v3 ? "" : "public");
      EXPECT_EQ(std::string(ctx_->snmp.UserName), v3 ? DeviceSim::kUserSha : "");
      EXPECT_TRUE(AuthCalls().empty());  // no dialog, no credential file
      EXPECT_EQ(LastRequestLine(), "GET /StowlyBox/boxnwDisconnect?SID=00004711 HTTP/1.0");
      EXPECT_FALSE(lst::box::HasConnection(&ctx_->session));
    }
  }
  EXPECT_TRUE(Sent("/StowlyBox/boxnwReleaseAddressBook?SID=00004711"));
  EXPECT_EQ(AuthLines().back(), "AUTH UID=Anonymous PWD= DOMAIN=None ENC=0");
}

TEST_F(BoxDownload, StoredCredentialsThenDialog) {
  StartDevice({{kOidAutoAuth, IntObject(1)}});
  StartPeer(R"({"settings": {"AuthenticationEnable": 1, "AuthenticationMethod": 0},
    "accounts": [{"user": "kim", "password": "right"}], "book": "<b/>"})");
  // The file's credentials fit the mode: logged in without the dialog.
  Script("est ok kim\tright\t\t2\n");
  BoxRecorder boxes;
  EXPECT_TRUE(ctx_->Download());
  EXPECT_TRUE(boxes.boxes.empty());
  std::string est = profile_ + "/Listara/00-1B-A9-12-34-56.est";
  EXPECT_EQ(AuthCalls(), std::vector<std::string>{"ReadEstFile " + est});
  EXPECT_EQ(AuthLines().back(), "AUTH UID=kim PWD=right DOMAIN=None ENC=0");
  EXPECT_EQ(Imported(), ImportOf("<b/>"));

  // Stale credentials: one error box, then the dialog; the good login is kept.
  fs::remove(root_ + "/auth.log");
  Script("est ok kim\told\t\t2\ndialog ok kim\tright\t\n");
  EXPECT_TRUE(ctx_->Download());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Device Login");
  EXPECT_EQ(boxes.boxes[0].flags, MB_ICONERROR | MB_TASKMODAL);
  auto calls = AuthCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1], "OpenUserAuthDlg flags=12 user= domain= est=" + est);
  EXPECT_EQ(calls[2], "CreateEstFile spare= user=kim pwd=right domain= mode=2 est=" + est + " flag=1");
  // The plain password is not kept after the download.
  EXPECT_EQ(ctx_->keptPassword[0], '\0');
}

// Devices that report no MAC address: each keeps its credentials in a file of
// its own, named by its address.
TEST_F(BoxDownload, DevicesWithoutMacAddressKeepTheirOwnCredentials) {
  StartDevice({{kOidAutoAuth, IntObject(1)}},
              {"1.3.6.1.2.1.2.2.1.6.1", "1.3.6.1.2.1.2.2.1.6.2", "1.3.6.1.2.1.2.2.1.6.3",
               "1.3.6.1.2.1.2.2.1.6.4"});
  StartPeer(R"({"settings": {"AuthenticationEnable": 1, "AuthenticationMethod": 0},
    "accounts": [{"user": "kim", "password": "right"}], "book": "<b/>"})");
  Script("est fail\ndialog ok kim\tright\t\n");
  struct Device {
    const char* address;
    std::string est;
  } devices[] = {{"127.0.0.1", profile_ + "/Listara/127.0.0.1.est"},
                 {"::1", profile_ + "/Listara/--1.est"}};
  for (const auto& d : devices) {
    SCOPED_TRACE(d.address);
    fs::remove(root_ + "/auth.log");
    ctx_->SetDevice(3, d.address);
    EXPECT_TRUE(ctx_->Download());
    auto calls = AuthCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "ReadEstFile " + d.est);
    EXPECT_EQ(calls[2], "CreateEstFile spare= user=kim pwd=right domain= mode=2 est=" + d.est +
                            " flag=1");
  }
}

// A device whose key is not the one kept for it: the box says so and how to
// trust the new key; done as it says, the next download keeps the new key.
TEST_F(BoxDownload, KeyNotKeptIsToldWithHowToTrustTheNewOne) {
  StartDevice({{kOidTlsSwitch, IntObject(1)}});
  StartPeer(R"({"book": "<b/>"})");
  BoxRecorder boxes;
  EXPECT_TRUE(ctx_->Download());
  std::string store = profile_ + "/.listara/box-tls-keys";
  std::string kept = ReadFile(store);
  ASSERT_EQ(kept.rfind("127.0.0.1 443 sha256//", 0), 0u) << kept;
  const std::string other = "192.0.2.7 443 sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\n";
  WriteFile(store, kept + other);

  ASSERT_TRUE(peer_->NewKey());
  StartPeer(R"({"book": "<b/>"})");
  fs::remove(root_ + "/manager.log");
  EXPECT_FALSE(ctx_->Download());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, kKeyNotKept);
  EXPECT_EQ(boxes.boxes[0].caption, "Address Book");
  EXPECT_TRUE(Imported().empty());
  EXPECT_EQ(ReadFile(store), kept + other);

  // The device's line deleted, as the box says: the new key is kept.
  WriteFile(store, other);
  EXPECT_TRUE(ctx_->Download());
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(Imported(), ImportOf("<b/>"));
  std::string now = ReadFile(store);
  EXPECT_EQ(now.rfind(other + "127.0.0.1 443 sha256//", 0), 0u) << now;
  EXPECT_NE(now, other + kept);
}

TEST_F(BoxDownload, CancelledDialogEndsTheSequence) {
  StartDevice();
  StartPeer(R"({"settings": {"AuthenticationEnable": 1, "AuthenticationMethod": 2}})");
  Script("dialog cancel\n");
  BoxRecorder boxes;
  EXPECT_TRUE(ctx_->Download());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(AuthCalls("OpenUserAuthDlg").size(), 1u);
  EXPECT_TRUE(AuthLines().empty());
  EXPECT_TRUE(Imported().empty());
  EXPECT_FALSE(lst::box::HasConnection(&ctx_->session));  // closed all the same
}

TEST_F(BoxDownload, DomainLoginWithAutomaticLogin) {
  StartDevice({{kOidAutoAuth, IntObject(1)}});
  StartPeer(R"({"settings": {"AuthenticationEnable": 1, "AuthenticationMethod": 1,
    "AuthenticationDomainName": "DEVICE.DOM"}, "accounts": [
    {"user": "pcuser", "password": "pw", "domain": "CORP.EXAMPLE"},
    {"user": "kim", "password": "pw", "domain": "DEVICE.DOM"}], "book": "<b/>"})");
  // In a domain: the PC's user and domain, flags 188; the file is written.
  host_.domain = "CORP.EXAMPLE";
  Script("est fail\ndialog ok pcuser\tpw\tCORP.EXAMPLE\n");
  BoxRecorder boxes;
  EXPECT_TRUE(ctx_->Download());
  auto calls = AuthCalls("OpenUserAuthDlg");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("OpenUserAuthDlg flags=188 user=pcuser domain=CORP.EXAMPLE est=", 0), 0u)
      << calls[0];
  EXPECT_EQ(AuthCalls("CreateEstFile").size(), 1u);
  EXPECT_EQ(Imported(), ImportOf("<b/>"));

  // Outside a domain: the device's domain, flags 28, and no file after the login.
  fs::remove(root_ + "/auth.log");
  host_.domain.clear();
  Script("est fail\ndialog ok kim\tpw\tDEVICE.DOM\n");
  EXPECT_TRUE(ctx_->Download());
  calls = AuthCalls("OpenUserAuthDlg");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("OpenUserAuthDlg flags=28 user= domain=DEVICE.DOM est=", 0), 0u)
      << calls[0];
  EXPECT_TRUE(AuthCalls("CreateEstFile").empty());
  EXPECT_EQ(AuthLines().back(), "AUTH UID=kim PWD=pw DOMAIN=DEVICE.DOM ENC=0");
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(BoxDownload, ServiceClosedOrFailing) {
  StartDevice();
  StartPeer(R"({"access_status": "0"})");
  BoxRecorder boxes;
  EXPECT_TRUE(ctx_->Download());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(AuthLines().empty());

  StartPeer(R"({"reset": {"/StowlyBox/boxnwGetServiceStatus": 7}})");
  EXPECT_TRUE(ctx_->Download());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "The device could not be reached. Check that it is switched on and connected to "
            "the network.");
  EXPECT_EQ(boxes.boxes[0].caption, "Address Book");
  EXPECT_TRUE(AuthLines().empty());
}

TEST_F(BoxDownload, NoSessionOrNoModulePath) {
  StartDevice();
  BoxRecorder boxes;
  // No service on the device: 4319.
  EXPECT_FALSE(ctx_->Download());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "The device's document-box service did not answer.");
  host_.folder.clear();
  EXPECT_FALSE(ctx_->Download());
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(BoxDownload, FailedAnonymousLoginEndsAfterItsBox) {
  StartDevice();
  StartPeer(R"({"anonymous": false})");
  BoxRecorder boxes;
  EXPECT_TRUE(ctx_->Download());
  // The first try and the credentials loop's one try; no dialog.
  EXPECT_EQ(AuthLines().size(), 2u);
  EXPECT_EQ(boxes.boxes.size(), 2u);
  EXPECT_TRUE(AuthCalls().empty());
}

TEST_F(BoxDownload, BoxTimeoutAndMissingImport) {
  StartDevice();
  StartPeer(R"({"book": "<b/>"})");
  BoxRecorder boxes;
  EXPECT_TRUE(ctx_->Download());
  EXPECT_EQ(ctx_->boxTimeout, -1);
  SetText(HKEY_CURRENT_USER, kSettingsKey, "BoxTimeOut", std::string("\x1e\0\0\0", 4), REG_DWORD);
  // A manager library without GetAddressBookFTP: nothing imported, still released.
  fs::remove(common_ + "/lstmngr.so");
  fs::create_symlink(common_ + "/lsthash.so", common_ + "/lstmngr.so");
  peer_->ClearRequests();
  EXPECT_TRUE(ctx_->Download());
  EXPECT_EQ(ctx_->boxTimeout, 30);
  EXPECT_EQ(Imported(), ImportOf("<b/>"));  // only the first download's
  EXPECT_TRUE(Sent("/StowlyBox/boxnwReleaseAddressBook"));
  EXPECT_EQ(ctx_->transfer.Block, 0u);
  // No manager library at all: its box.
  fs::remove(common_ + "/lstmngr.so");
  EXPECT_TRUE(ctx_->Download());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "The address book manager library could not be loaded.");
}

// With the device's key installed the password goes encrypted (ENC 1).
TEST_F(BoxDownload, PasswordEncryptedWithTheDeviceKey) {
  StartDevice();
  StartPeer(std::string(R"({"settings": {"AuthenticationEnable": 1, "AuthenticationMethod": 0},
    "accounts": [{"user": "kim", "password": "p+w/d%="}], "box_key": ")") +
            BoxPeer::kBoxKeyHex + "\"}");
  Script("dialog ok kim\tp+w/d%=\t\n");
  BoxRecorder boxes;
  EXPECT_TRUE(ctx_->Download());
  EXPECT_EQ(AuthLines().back(), "AUTH UID=kim PWD=p+w/d%= DOMAIN=None ENC=0");
  SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\KANDRELDATA\\VQ\\Listara\\Info", "BoxPasswordKey",
          Unhex(BoxPeer::kBoxKeyHex), REG_BINARY);
  fs::remove(root_ + "/auth.log");
  EXPECT_TRUE(ctx_->Download());
  EXPECT_EQ(AuthLines().back(), "AUTH UID=kim PWD=p+w/d%= DOMAIN=None ENC=1");
  EXPECT_TRUE(boxes.boxes.empty());
}

// The SNMP block: only the selected version's fields stay.
TEST_F(BoxDownload, SnmpSettingsFromTheRegistry) {
  ctx_->GetUserAuthModulePath();
  ctx_->LoadSnmpSettings();
  EXPECT_STREQ(ctx_->snmp.Community, "public");  // no device key
  std::strcpy(ctx_->snmp.UserName, "stale");
  SetText(HKEY_CURRENT_USER, kDeviceKey, "Last Selected SNMP Version", "V1");
  ctx_->LoadSnmpSettings();
  EXPECT_STREQ(ctx_->snmp.Community, "");
  EXPECT_STREQ(ctx_->snmp.UserName, "");
  SetText(HKEY_CURRENT_USER, kDeviceKey, "SNMPCommunityName", "private");
  ctx_->LoadSnmpSettings();
  EXPECT_STREQ(ctx_->snmp.Community, "private");
  // V3 with a file that cannot be read: no community, no credentials.
  SetText(HKEY_CURRENT_USER, kDeviceKey, "Last Selected SNMP Version", "V3");
  SetText(HKEY_CURRENT_USER, kDeviceKey, "IDFilePath", profile_ + "/missing.id");
  ctx_->LoadSnmpSettings();
  EXPECT_STREQ(ctx_->snmp.Community, "");
  EXPECT_STREQ(ctx_->idFilePath, (profile_ + "/missing.id").c_str());
}

TEST_F(BoxDownload, ErrorBoxes) {
  ctx_->GetUserAuthModulePath();
  std::strcpy(ctx_->session.Host, "127.0.0.1");
  const std::string unreachable =
      "The device could not be reached. Check that it is switched on and connected to the "
      "network.";
  const std::string noService = "The device's document-box service did not answer.";
  struct Case {
    DWORD code;
    const char* host;
    std::string text;  // "" for no box
  } connection[] = {
      {3, "127.0.0.1", "An internal error occurred."},
      {10, "127.0.0.1", "The device did not answer in time."},
      {12002, "127.0.0.1", unreachable},
      {12029, "127.0.0.1", unreachable},
      {12004, "127.0.0.1", unreachable},
      {12004, "0000000a:0000c0a80001", noService},  // 21 characters (IPX length)
      {4319, "127.0.0.1", noService},
      {12045, "127.0.0.1", kKeyNotKept},
      {2, "127.0.0.1", ""},
  };
  for (const auto& c : connection) {
    SCOPED_TRACE(c.code);
    std::strcpy(ctx_->session.Host, c.host);
    BoxRecorder boxes;
    ctx_->ShowConnectionError(c.code);
    if (c.text.empty()) {
      EXPECT_TRUE(boxes.boxes.empty());
    } else {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].text, c.text);
      EXPECT_EQ(boxes.boxes[0].caption, "Address Book");
      EXPECT_EQ(boxes.boxes[0].owner, nullptr);
    }
  }
  struct AuthCase {
    DWORD code;
    std::string text;
  } auth[] = {
      {1325, "The password does not meet the device's password rules."},
      {1330, "The password has expired. Change it on the device."},
      {1907, "The password must be changed before you can log in. Change it on the device."},
      {1909, "The account is locked. Ask the device's administrator."},
      {12004, unreachable},
      {12029, unreachable},
      {12045, kKeyNotKept},
      {1244, "The device refused the login. Check the user name and password."},
  };
  for (const auto& c : auth) {
    SCOPED_TRACE(c.code);
    BoxRecorder boxes;
    ctx_->ShowAuthError(c.code);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, c.text);
    EXPECT_EQ(boxes.boxes[0].caption, "Device Login");
  }
}

}  // namespace
}  // namespace lst::test
