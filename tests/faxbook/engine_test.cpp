// The fax book download against the device simulator: every result code, the
// files it leaves, retries, cancel and the failure log.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "faxbook/engine.h"
#include "faxbook/fax_files.h"
#include "modules/lstcrypt/lstcrypt.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/harness/harness.h"
#include "tests/peers/device/device_sim.h"

namespace fs = std::filesystem;
using namespace lst::faxbook;
using lst::test::DeviceSim;

namespace {

constexpr const char* kDeviceKey = "Software\\KANDRELDATA\\Discovery\\Listara";
constexpr const char* kSettingsKey = "Software\\KANDRELDATA\\Listara\\Settings";

// Full-layout device rows as written under code page 1252.
const std::string kAliceLine =
    "ARCHER/*/Alice/*/Archer/*/Kandrel Ltd/*/Sales/*/0311112222/*/0322223333/*/"
    "alice@example.com/*/First note/*//*//*/Alice Archer/*/1/*/12/*/34/*/sep1/*/pw1/*/"
    "0/*/1/*/1/*/0/*/0/*/0/*/1/*/0/*/1/*/0/*/1/*/2/*/0/*/sec1/*/secpw/*/f3/*/1/*/1/*/\n";
const std::string kBelaLine =
    "BARTOK/*/B\xe9la/*/Bart\xf3k/*/Zeneakad\xe9mia/*//*/0344445555/*//*/bela@example.com/*/"
    "/*//*//*/B\xe9la Bart\xf3k/*/2/*//*//*//*//*/"
    "0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/2/*/0/*/0/*//*//*//*/2/*/1/*/\n";
const std::string kCarolLine =
    "/*/Carol/*/Cole/*//*//*/0366667777/*//*//*//*//*//*/Carol Cole/*/3/*//*//*//*//*/"
    "0/*/1/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*//*//*//*/0/*/1/*/\n";
const std::string kGroupLines =
    "1/*/Sales team/*/2/*/sales@example.com/*/0300000000/*/0/*/0/*/1/*/SALES/*/\n"
    "2/*/Musicians/*/1/*//*//*/0/*/0/*/2/*/MUSIC/*/\n";

class NullProgress : public ProgressSink {
 public:
  void SetRange(int max) override { range = max; }
  void SetPos(int pos) override { positions.push_back(pos); }
  int range = -1;
  std::vector<int> positions;
};

// Cancels the download once the given progress position is reached.
class CancelAt : public NullProgress {
 public:
  CancelAt(std::atomic<bool>& cancel, int at) : cancel_(cancel), at_(at) {}
  void SetPos(int pos) override {
    NullProgress::SetPos(pos);
    if (pos >= at_) cancel_ = true;
  }

 private:
  std::atomic<bool>& cancel_;
  int at_;
};

// A relay on 127.0.0.2:161 in front of the simulator: a request whose bytes hold
// the given encoded OID gets itself back (a PDU that is no reply, which the SNMP
// module reports as a plain error); every other request goes on to 127.0.0.1.
class EchoingRelay {
 public:
  explicit EchoingRelay(std::string pattern) : pattern_(std::move(pattern)) {
    listen_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    upstream_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(161);
    inet_pton(AF_INET, "127.0.0.2", &at.sin_addr);
    sockaddr_in agent = at;
    inet_pton(AF_INET, "127.0.0.1", &agent.sin_addr);
    ok_ = pipe(stop_) == 0 &&
          bind(listen_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
          connect(upstream_, reinterpret_cast<sockaddr*>(&agent), sizeof agent) == 0;
    if (ok_) thread_ = std::thread([this] { Run(); });
  }
  ~EchoingRelay() {
    if (thread_.joinable()) {
      (void)!write(stop_[1], "x", 1);
      thread_.join();
    }
    for (int fd : {listen_, upstream_, stop_[0], stop_[1]})
      if (fd >= 0) close(fd);
  }
  bool ok() const { return ok_; }
  int echoed() const { return echoed_; }

 private:
  void Run() {
    sockaddr_in client{};
    socklen_t clientLen = sizeof client;
    char buf[4096];
    for (;;) {
      pollfd p[3] = {{listen_, POLLIN, 0}, {upstream_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(p, 3, -1) <= 0 || p[2].revents) return;
      if (p[0].revents) {
        clientLen = sizeof client;
        ssize_t n = recvfrom(listen_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&client),
                             &clientLen);
        if (n <= 0) continue;
        if (std::string(buf, n).find(pattern_) != std::string::npos) {
          ++echoed_;
          sendto(listen_, buf, n, 0, reinterpret_cast<sockaddr*>(&client), clientLen);
        } else {
          (void)!send(upstream_, buf, n, 0);
        }
      }
      if (p[1].revents) {
        ssize_t n = recv(upstream_, buf, sizeof buf, 0);
        if (n > 0) sendto(listen_, buf, n, 0, reinterpret_cast<sockaddr*>(&client), clientLen);
      }
    }
  }

  std::string pattern_;
  int listen_ = -1, upstream_ = -1, stop_[2] = {-1, -1};
  bool ok_ = false;
  std::atomic<int> echoed_{0};
  std::thread thread_;
};

class FaxEngineTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    fs::create_directories(profile_ + "/Listara");
    sim_ = std::make_unique<DeviceSim>(temp_ + "/device");
    // Quick re-reads for the fault cases.
    SetDword(kSettingsKey, "RetryInterval", 50);
  }
  void TearDown() override {
    sim_.reset();
    ListaraTest::TearDown();
  }

  void StartDevice(const std::string& fixture) {
    std::string why;
    ASSERT_TRUE(sim_->Start(DeviceSim::Fixture(fixture), &why)) << why;
  }
  void StartDeviceJson(const std::string& json) {
    std::string why;
    ASSERT_TRUE(sim_->StartWithJson(json, &why)) << why;
  }

  static HKEY Key(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
              (LONG)ERROR_SUCCESS);
    return key;
  }
  static void SetText(const char* path, const char* name, const std::string& value) {
    HKEY key = Key(path);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
  }
  static void SetDword(const char* path, const char* name, DWORD value) {
    HKEY key = Key(path);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  static DWORD GetDword(const char* path, const char* name) {
    HKEY key = Key(path);
    DWORD v = 0xFFFFFFFF, type = 0, size = sizeof v;
    RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(key);
    return v;
  }

  // SNMPv3 settings with an IdFile written by the crypto module.
  void UseV3(const char* user, int auth, int priv, const char* authPassword) {
    HMODULE crypto = LoadLibrary((common_ + "/lstcrypt.so").c_str());
    ASSERT_NE(crypto, nullptr);
    auto encrypt = GetProc<EncryptIDFileSizedFn>(crypto, "EncryptIDFileSized");
    ASSERT_NE(encrypt, nullptr);
    std::string path = profile_ + "/device.id";
    ASSERT_NE(encrypt(path.c_str(), "TAG", user, authPassword, DeviceSim::kPrivPassword, &auth,
                      &priv, kIdFileTextSize),
              0);
    FreeLibrary(crypto);
    SetText(kDeviceKey, "Last Selected SNMP Version", "V3");
    SetText(kDeviceKey, "IDFilePath", path);
  }

  int Run(const std::string& address, ProgressSink* sink = nullptr) {
    NullProgress none;
    return DownloadFaxBook(address, cancel_, sink ? *sink : none);
  }
  std::string Contacts() const { return lst::test::ReadFile(ContactFilePath()); }
  std::string Groups() const { return lst::test::ReadFile(GroupFilePath()); }
  std::string Log() const { return lst::test::ReadFile(profile_ + "/Listara/LSTFaxSNMPLog.dat"); }
  size_t Requests(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& r : sim_->Requests()) n += r.rfind(prefix, 0) == 0;
    return n;
  }

  std::unique_ptr<DeviceSim> sim_;
  std::atomic<bool> cancel_{false};
};

TEST_F(FaxEngineTest, FullLayoutOverV1) {
  StartDevice("full");
  // Files of an earlier download never survive a new one.
  lst::test::WriteFile(GroupFilePath(), "stale\n");
  NullProgress progress;
  EXPECT_EQ(Run("127.0.0.1", &progress), kResultFull);
  EXPECT_EQ(Contacts(), kAliceLine + kBelaLine + kCarolLine);
  EXPECT_EQ(Groups(), kGroupLines);
  EXPECT_EQ(progress.range, 5);
  EXPECT_EQ(progress.positions.back(), 5);
  EXPECT_EQ(GetDword(kSettingsKey, "TX7731"), 0u);
  EXPECT_EQ(GetDword(kSettingsKey, "Fir"), 0u);
  EXPECT_EQ(GetDword(kSettingsKey, "TimeOut"), 30u);
  EXPECT_EQ(GetDword(kSettingsKey, "Retry"), 5u);
  // One request per cell: 2 counts, the layout probe (2) and 31 + 9 cells a row.
  EXPECT_EQ(sim_->Requests().size(), 2u + 2u + 3u * 31u + 2u * 9u);
  EXPECT_EQ(Log(), "");
}

TEST_F(FaxEngineTest, FullLayoutOverV3AndIpv6) {
  StartDevice("full");
  for (auto [user, auth, priv] : {std::tuple{DeviceSim::kUserSha, 2, 4},
                                  std::tuple{DeviceSim::kUserMd5, 1, 2}}) {
    SCOPED_TRACE(user);
    UseV3(user, auth, priv, DeviceSim::kAuthPassword);
    // A long IPv6 text with a scope is an IPv6 address by its colons.
    EXPECT_EQ(Run("0000:0000:0000:0000:0000:0000:0000:0001%lo"), kResultFull);
    EXPECT_EQ(Contacts(), kAliceLine + kBelaLine + kCarolLine);
    EXPECT_EQ(Groups(), kGroupLines);
  }
}

TEST_F(FaxEngineTest, ReducedLayout) {
  StartDevice("reduced");
  lst::test::WriteFile(GroupFilePath(), "stale\n");
  NullProgress progress;
  EXPECT_EQ(Run("127.0.0.1", &progress), kResultReduced);
  EXPECT_EQ(Contacts(),
            "/*//*//*//*//*/0411112222/*//*//*//*//*//*/Dora Dane/*//*/1/*/2/*//*//*/"
            "0/*/1/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*//*//*//*/0/*/0/*/\n"
            "/*//*//*//*//*/0433334444/*//*//*//*//*//*/Emil Ek/*//*//*//*//*//*/"
            "0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*/0/*//*//*//*/0/*/0/*/\n");
  EXPECT_FALSE(fs::exists(GroupFilePath()));
  EXPECT_EQ(GetDword(kSettingsKey, "TX7731"), 1u);
  EXPECT_EQ(progress.range, 2);
  // Five columns, no group count.
  EXPECT_EQ(Requests("get 1.3.6.1.4.1.32473.2.3.50.1.3.22.2."), 0u);
  EXPECT_EQ(Requests("get 1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1."), 1u + 5u * 2u);
}

TEST_F(FaxEngineTest, ReducedLayoutLogsAPlainErrorAndEndsTheColumn) {
  StartDevice("reduced");
  // Every cell of column 3 (1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.3.1.*) fails with
  // the module's plain error code -1, which is no success.
  EchoingRelay relay(std::string("\x2b\x06\x01\x04\x01\x81\xfd\x59\x02\x03\x32\x01\x03\x16"
                                 "\x01\x01\x03\x01",
                                 18));
  ASSERT_TRUE(relay.ok());
  EXPECT_EQ(Run("127.0.0.2"), kResultReduced);
  EXPECT_EQ(relay.echoed(), 1);  // the first failing cell ends the column
  EXPECT_NE(Log().find("22.1.1.3.1.1 \tError Code:-1 \r\n"), std::string::npos) << Log();
  std::string contacts = Contacts();
  EXPECT_EQ(contacts.find("Dora"), std::string::npos);
  EXPECT_NE(contacts.find("/*/0411112222/*/"), std::string::npos);
  EXPECT_NE(contacts.find("/*/0433334444/*/"), std::string::npos);
}

TEST_F(FaxEngineTest, SingleNameDevice) {
  StartDevice("single_name");
  EXPECT_EQ(Run("127.0.0.1"), kResultFull);
  EXPECT_EQ(GetDword(kSettingsKey, "Fir"), 1u);
  std::string contacts = Contacts();
  EXPECT_EQ(contacts.substr(0, contacts.find('\n')).substr(0, 28), "/*/Front desk/*//*//*//*/051");
  // Columns 11 and 9 are never asked for.
  EXPECT_EQ(Requests("get 1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.11."), 0u);
  EXPECT_EQ(Requests("get 1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.9."), 0u);
}

TEST_F(FaxEngineTest, EmptyBook) {
  StartDevice("empty");
  EXPECT_EQ(Run("localhost"), kResultFull);
  ASSERT_TRUE(fs::exists(ContactFilePath()));
  EXPECT_EQ(fs::file_size(ContactFilePath()), 0u);
  EXPECT_EQ(fs::file_size(GroupFilePath()), 0u);
}

TEST_F(FaxEngineTest, MissingTablesAndUnknownDevices) {
  struct Case {
    const char* json;
    int result;
    bool contactFile, groupFile;
  } cases[] = {
      {R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1", "contact_table": false,
           "groups": [{"2": 1, "3": "G"}]})",
       kResultNoContacts, false, true},
      {R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1", "group_table": false,
           "contacts": [{"3": "C"}]})",
       kResultNoGroups, true, false},
      {R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1", "contact_table": false,
           "group_table": false})",
       kResultNoTables, false, false},
      {R"({"sysObjectID": "1.3.6.1.4.1.99999.1", "contacts": [{"3": "C"}]})", kResultNoTables,
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    StartDeviceJson(c.json);
    EXPECT_EQ(Run("127.0.0.1"), c.result);
    EXPECT_EQ(fs::exists(ContactFilePath()), c.contactFile);
    EXPECT_EQ(fs::exists(GroupFilePath()), c.groupFile);
  }
}

TEST_F(FaxEngineTest, AddressesThatCannotBeUsed) {
  // Texts the address classes refuse, and a name that does not resolve.
  for (const char* address : {"printer-in-the-hallway.example", "300.1.1.1", "", "not an ipx"}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(Run(address), kResultBadAddress);
  }
}

TEST_F(FaxEngineTest, CountFailures) {
  StartDevice("full");
  // An IPX device cannot be reached here: an SNMP error, not a time-out.
  EXPECT_EQ(Run("0000000a:00c0a8011400"), kResultCountError);
  // Wrong SNMPv3 credentials: refused at once.
  UseV3(DeviceSim::kUserSha, 2, 4, "wrong-password");
  EXPECT_EQ(Run("127.0.0.1"), kResultCountError);
  EXPECT_NE(Log().find("1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.2.1.1 \tError Code:"),
            std::string::npos);
}

TEST_F(FaxEngineTest, CountTimeOut) {
  StartDevice("full");
  SetText(kDeviceKey, "SNMPCommunityName", "not-the-community");
  EXPECT_EQ(Run("127.0.0.1"), kResultCountTimeout);
  EXPECT_NE(Log().find("22.1.1.2.1.1 \tError Code:-5 \r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(ContactFilePath()));
}

TEST_F(FaxEngineTest, ListFileThatCannotBeCreated) {
  StartDevice("full");
  fs::create_directory(ContactFilePath());
  EXPECT_EQ(Run("127.0.0.1"), kResultFileError);
  EXPECT_FALSE(fs::exists(GroupFilePath()));
}

TEST_F(FaxEngineTest, MissingModules) {
  StartDevice("full");
  {
    // SNMPv3 without the crypto module: 0, no box, no file, no request.
    UseV3(DeviceSim::kUserSha, 2, 4, DeviceSim::kAuthPassword);
    fs::remove(common_ + "/lstcrypt.so");
    lst::test::BoxRecorder boxes;
    EXPECT_EQ(Run("127.0.0.1"), kResultNoModule);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(fs::exists(ContactFilePath()));
    EXPECT_TRUE(sim_->Requests().empty());
  }
  {
    fs::remove(common_ + "/lstres6.so");
    lst::test::BoxRecorder boxes;
    EXPECT_EQ(Run("127.0.0.1"), kResultNoModule);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, "Unable to load Language dll");
    EXPECT_EQ(boxes.boxes.back().caption, "Address Book");
    EXPECT_EQ(boxes.boxes.front().caption, "ADDBK");  // the version reader's own box
  }
}

TEST_F(FaxEngineTest, TimedOutCellsAreReadAgain) {
  const char* json = R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1",
    "contacts": [{"3": "Ann", "4": "0311"}, {"3": "Ben", "4": "0322"}],
    "groups": [{"2": 1, "3": "G1"}, {"2": 2, "3": "G2"}],
    "faults": [{"oid": "1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.4.1.1", "kind": "drop", "times": 1},
               {"oid": "1.3.6.1.4.1.32473.2.3.50.1.3.22.2.1.3.1.1", "kind": "drop", "times": 1}]})";
  StartDeviceJson(json);
  SetDword(kSettingsKey, "Retry", 1);
  EXPECT_EQ(Run("127.0.0.1"), kResultFull);
  EXPECT_NE(Contacts().find("/*/0311/*/"), std::string::npos);
  EXPECT_NE(Groups().find("1/*/G1/*/"), std::string::npos);
  EXPECT_NE(Log().find("22.1.1.4.1.1 \tError Code:-5 \r\n"), std::string::npos);

  // Without re-reads a timed-out contact cell stays empty and the walk goes on;
  // a timed-out group cell ends the group walk.
  StartDeviceJson(json);
  SetDword(kSettingsKey, "Retry", 0);
  EXPECT_EQ(Run("127.0.0.1"), kResultFull);
  std::string contacts = Contacts();
  EXPECT_EQ(contacts.find("0311"), std::string::npos);
  EXPECT_NE(contacts.find("Ann"), std::string::npos);
  EXPECT_NE(contacts.find("0322"), std::string::npos);
  // Group 1 was answered in column 2 before the time-out; group 2 never read.
  EXPECT_EQ(Groups(), "1/*//*/0/*//*//*/0/*/0/*/0/*//*/\n");
}

TEST_F(FaxEngineTest, TablesShorterThanTheirCountsAndCancel) {
  StartDeviceJson(R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1", "contact_count": 4,
    "group_count": 3, "contacts": [{"3": "Ann"}, {"3": "Ben"}],
    "groups": [{"2": 1, "3": "G1"}, {"2": 2, "3": "G2"}]})");
  EXPECT_EQ(Run("127.0.0.1"), kResultFull);
  std::string contacts = Contacts();
  EXPECT_EQ(std::count(contacts.begin(), contacts.end(), '\n'), 2);
  std::string groups = Groups();
  EXPECT_EQ(std::count(groups.begin(), groups.end(), '\n'), 2) << groups;
  // The missing group row is asked for cell by cell, each failure logged.
  EXPECT_NE(Log().find("22.2.1.10.1.3 \tError Code:"), std::string::npos);
  EXPECT_EQ(Log().find("22.1.1.3.1.3 \tError"), std::string::npos);  // noSuchName not logged

  // Cancel after the first row: what was read is written, the rest is not.
  std::atomic<bool>& cancel = cancel_;
  CancelAt sink(cancel, 1);
  EXPECT_EQ(Run("127.0.0.1", &sink), kResultFull);
  contacts = Contacts();
  EXPECT_EQ(std::count(contacts.begin(), contacts.end(), '\n'), 1);
  EXPECT_NE(contacts.find("Ann"), std::string::npos);
  EXPECT_EQ(Groups(), "");
}

TEST_F(FaxEngineTest, DeviceTextsConvertToTheCodePage) {
  StartDeviceJson(R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1",
    "contacts": [{"3": "山田 é", "10": "山田", "11": "x/*/y", "31": "line1\nline2"}]})");
  {
    lst::test::CodePageScope cp(932);
    EXPECT_EQ(Run("127.0.0.1"), kResultFull);
    std::string line = Contacts();
    EXPECT_NE(line.find("/*/\x8e\x52\x93\x63/*/"), std::string::npos);  // last name
    EXPECT_NE(line.find("/*/x/ */y/*/"), std::string::npos);
    EXPECT_NE(line.find("/*/line1 line2/*/"), std::string::npos);
  }
  {
    lst::test::CodePageScope cp(1252);
    EXPECT_EQ(Run("127.0.0.1"), kResultFull);
    // Each unit the code page lacks is a "?"; the rest of the text stays.
    EXPECT_NE(Contacts().find("/*/?? \xe9/*/"), std::string::npos);
  }
  {
    lst::test::CodePageScope cp(65001);
    EXPECT_EQ(Run("127.0.0.1"), kResultFull);
    EXPECT_NE(Contacts().find("/*/山田 é/*/"), std::string::npos);
  }
}

}  // namespace

namespace {
// Without a display the dialog cannot be made: -105, and nothing is asked.
TEST_F(FaxEngineTest, NoDialogWithoutADisplay) {
  StartDevice("full");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  HMODULE lib = LoadLibrary((common_ + "/lstfaxmib.so").c_str());
  ASSERT_NE(lib, nullptr);
  auto create = GetProc<int (*)(const char*, HWND)>(lib, "CreateEngineAB");
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create("127.0.0.1", nullptr), kResultNoResource);
  EXPECT_TRUE(sim_->Requests().empty());
  FreeLibrary(lib);
}
}  // namespace
