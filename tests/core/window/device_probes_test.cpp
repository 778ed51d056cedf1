// The window's device probes against the device simulator (SNMPv1 and v3), and
// their pure rules headless.
#include "core/window/device_probes.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/langmodule.h"
#include "modules/lstcrypt/lstcrypt.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/harness/harness.h"
#include "tests/peers/device/device_sim.h"

namespace fs = std::filesystem;
using namespace lst::core;
using lst::test::DeviceSim;

namespace {

TEST(ProbeRules, FamiliesCapabilitiesAndAddressForms) {
  struct Case {
    const char* id;
    int family;
    int kind;
  } cases[] = {
      {"1.3.6.1.4.1.32473.2.3.21.1", 1, 0},
      {"1.3.6.1.4.1.32473.2.3.210", 1, 0},  // a longer arc matches too
      {"1.3.6.1.4.1.32473.2.3.50.7", 2, 0},
      {"1.3.6.1.4.1.32473.2.3.140", 0, 1},
      {"1.3.6.1.4.1.32473.2.3.16.2", 0, 2},
      {"1.3.6.1.4.1.8072.3.2.10", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceFamilyOf(c.id), c.family) << c.id;
    EXPECT_EQ(CapabilityKindOf(c.id), c.kind) << c.id;
  }
  EXPECT_TRUE(IsIpv6AddressText("fe80::1"));
  EXPECT_TRUE(IsIpv6AddressText("a:b:c"));
  EXPECT_FALSE(IsIpv6AddressText("host:161"));
  std::string a;
  EXPECT_TRUE(ResolveHostToIpv4("127.0.0.1", &a));
  EXPECT_EQ(a, "127.0.0.1");
  EXPECT_TRUE(ResolveHostToIpv4("localhost", &a));
  EXPECT_EQ(a, "127.0.0.1");
  EXPECT_FALSE(ResolveHostToIpv4("", &a));
}

TEST(ProbeRules, LogLineAtAFixedClock) {
  std::tm t{};
  t.tm_mday = 3;
  t.tm_mon = 1;
  t.tm_year = 124;
  t.tm_hour = 5;
  t.tm_min = 7;
  t.tm_sec = 9;
  EXPECT_EQ(SnmpLogLineAt(t, 42, kOidDeviceDescr, -5),
            "3-2-2024 \t5:7:9:42 \tsnmp.get \t1.3.6.1.2.1.25.3.2.1.3.1 \tError Code:-5 \r\n");
}

class PrinterAddressTest : public lst::test::ListaraTest {};

TEST_F(PrinterAddressTest, ResolvedFromFixturePrinters) {
  std::string file = temp_ + "/printers.txt";
  std::ofstream(file) << "Socket\tAcme\tsocket://192.0.2.5:9100\n"
                      << "Lpd\tAcme\tlpd://localhost/q\n"
                      << "Ipps\tAcme\tipps://printhost:631/ipp/print\n"
                      << "Smb\tAcme\tsmb://localhost/Laser\n"
                      << "SmbUnknown\tAcme\tsmb://no-such-host.invalid/Laser\n"
                      << "Unc\tAcme\t\\\\localhost\\LaserQ\n"
                      << "PlainIp\tAcme\t192.0.2.77\n"
                      << "Usb\tAcme\tusb://Acme/MF?serial=1\n";
  setenv("LISTARA_PRINTERS", file.c_str(), 1);
  struct Case {
    const char* printer;
    bool found;
    const char* address;
  } cases[] = {
      {"Socket", true, "192.0.2.5"},   {"Lpd", true, "localhost"},
      {"Ipps", true, "printhost"},     {"Smb", true, "127.0.0.1"},
      {"SmbUnknown", false, ""},       {"Unc", true, "127.0.0.1"},
      {"PlainIp", true, "192.0.2.77"}, {"Usb", false, ""},
      {"Missing", false, ""},          {"\\\\srv\\http://webhost:80/printers/x", true, "webhost"},
  };
  for (const Case& c : cases) {
    std::string address;
    EXPECT_EQ(ResolvePrinterDeviceAddress(c.printer, &address), c.found) << c.printer;
    if (c.found) {
      EXPECT_EQ(address, c.address) << c.printer;
    }
  }
  unsetenv("LISTARA_PRINTERS");
}

// One simulator for the suite; each case starts it with its own device.
class DeviceProbesTest : public lst::test::ListaraTest {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::path("/tmp") / ("probes-sim-" + std::to_string(getpid()));
    sim_ = new DeviceSim(dir_);
  }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
    fs::remove_all(dir_);
  }

  void SetUp() override {
    ListaraTest::SetUp();
    lang_ = lst::LoadLanguageModule(common_);
    ASSERT_NE(lang_, nullptr);
    std::strcpy(core_.m_szModuleFolder, common_.c_str());
    std::strcpy(core_.m_szModuleFolderV3, common_.c_str());
    ASSERT_EQ(core_.PrepareDataFolder(), 0);
    SetText(Str(515), "Address0", "127.0.0.1");
    probes_.m_nCurrentDevice = 0;
  }
  void TearDown() override {
    FreeLibrary(lang_);
    ListaraTest::TearDown();
  }

  void Device(const std::string& json) {
    std::string why;
    ASSERT_TRUE(sim_->StartWithJson(json, &why)) << why;
  }
  std::string Str(unsigned id) { return lst::ReadLangString(lang_, id); }
  static HKEY Key(const std::string& path) {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                   nullptr);
    return key;
  }
  static void SetText(const std::string& path, const char* name, const std::string& value) {
    HKEY key = Key(path);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
  }
  static void SetDword(const std::string& path, const char* name, DWORD value) {
    HKEY key = Key(path);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  static DWORD GetDword(const std::string& path, const char* name) {
    HKEY key = Key(path);
    DWORD v = 0xFFFFFFFF, type = 0, size = sizeof v;
    RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(key);
    return v;
  }
  std::string Log() const {
    std::ifstream in(core_.m_strDataFolder + "/LSTFaxSNMPLog.dat");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  size_t Gets(const std::string& oid) const {
    size_t n = 0;
    for (const auto& r : sim_->Requests()) n += r == "get " + oid;
    return n;
  }
  void UseV3() {
    HMODULE crypto = LoadLibrary((common_ + "/lstcrypt.so").c_str());
    ASSERT_NE(crypto, nullptr);
    auto encrypt = GetProc<EncryptIDFileSizedFn>(crypto, "EncryptIDFileSized");
    int auth = 2, priv = 4;
    std::string path = profile_ + "/device.id";
    ASSERT_NE(encrypt(path.c_str(), "TAG", DeviceSim::kUserSha, DeviceSim::kAuthPassword,
                      DeviceSim::kPrivPassword, &auth, &priv, kIdFileTextSize),
              0);
    FreeLibrary(crypto);
    SetText(Str(515), "Last Selected SNMP Version", "V3");
    SetText(Str(515), "IDFilePath", path);
  }

  // A device answering the three reachability objects, plus extra JSON members.
  static std::string Reachable(const std::string& id, const std::string& extra) {
    return R"({"sysName": "dev", "sysObjectID": ")" + id +
           R"(", "objects": {"1.3.6.1.2.1.43.5.1.1.16.1": {"type": "string", "value": "P"},
              "1.3.6.1.2.1.25.3.2.1.3.1": {"type": "string", "value": "D"})" +
           extra + "}}";
  }

  static inline std::string dir_;
  static inline DeviceSim* sim_ = nullptr;
  CLSTDialogCore core_;
  DeviceProbes probes_{core_};
  HMODULE lang_ = nullptr;
};

TEST_F(DeviceProbesTest, ReachabilityChainStopsAtTheFirstSilentObjectWithOneLogLine) {
  Device(R"({"sysName": "dev", "sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1",
      "objects": {"1.3.6.1.2.1.43.5.1.1.16.1": {"type": "string", "value": "P"}}})");
  uint8_t reachable = 9;
  probes_.m_bFtpPath = 1;
  EXPECT_FALSE(probes_.ProbeDeviceBook("127.0.0.1", &reachable));
  EXPECT_EQ(reachable, 0);
  EXPECT_EQ(probes_.m_bFtpPath, 1);
  std::string log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find(std::string("snmp.get \t") + kOidDeviceDescr + " \tError Code:"),
            std::string::npos)
      << log;

  // "EnableLog" 0 keeps the log quiet; the refresh variant answers 0.
  SetDword(Str(517), "EnableLog", 0);
  EXPECT_EQ(probes_.ProbeDeviceBookOnRefresh("127.0.0.1", &reachable), 0);
  EXPECT_EQ(Log(), log);
}

TEST_F(DeviceProbesTest, TimeOutFollowsTheMarkerAndTheFamily) {
  struct Case {
    const char* id;
    bool marker;
    DWORD stored;
    int seconds;
  } cases[] = {
      {"1.3.6.1.4.1.32473.2.3.21.1", false, 100, 1},
      {"1.3.6.1.4.1.32473.2.3.21.1", true, 30, 0},
      {"1.3.6.1.4.1.32473.2.3.14.1", false, 30, 0},
  };
  for (const Case& c : cases) {
    std::string marker = c.marker ? std::string(R"(, ")") + kOidTimeoutMarker +
                                        R"(": {"type": "string", "value": "M"})"
                                  : "";
    Device(Reachable(c.id, marker));
    uint8_t reachable = 0;
    EXPECT_TRUE(probes_.ProbeDeviceBook("127.0.0.1", &reachable)) << c.id;
    EXPECT_EQ(reachable, 1);
    EXPECT_EQ(GetDword(Str(517), "TimeOut"), c.stored) << c.id << c.marker;
    EXPECT_EQ(probes_.lastTimeoutSeconds(), c.seconds) << c.id << c.marker;
  }
}

TEST_F(DeviceProbesTest, FtpPathByBookCounts) {
  struct Case {
    std::string counts;
    int ftp;
  } cases[] = {
      {R"("contact_count": 150, "group_count": 250)", 1},
      {R"("contact_count": 300, "group_count": 100)", 1},
      {R"("contact_count": 399, "group_count": 0)", 0},
      // the contact count fails: it stays 0; 200 groups still choose FTP
      {R"("group_count": 200, "absent": [")" + std::string(kOidContactCount) + R"("])", 1},
      {R"("contact_count": 150, "group_count": 250, "absent": [")" + std::string(kOidBackup) +
           R"("])",
       0},
  };
  for (const Case& c : cases) {
    std::string backup =
        std::string(R"(, ")") + kOidBackup + R"(": {"type": "integer", "value": 1})";
    std::string json = Reachable("1.3.6.1.4.1.32473.2.3.14.1", backup);
    json.insert(json.size() - 1, ", " + std::string(c.counts));
    Device(json);
    uint8_t reachable = 0;
    probes_.m_bFtpPath = 7;
    EXPECT_TRUE(probes_.ProbeDeviceBook("127.0.0.1", &reachable)) << c.counts;
    EXPECT_EQ(probes_.m_bFtpPath, c.ftp) << c.counts;
  }
  EXPECT_EQ(GetDword(Str(517), "FTPContact"), 400u);
  EXPECT_EQ(GetDword(Str(517), "FTPGroup"), 200u);

  // A box-service device never takes the FTP path.
  std::string json =
      Reachable("1.3.6.1.4.1.32473.2.3.50.9",
                std::string(R"(, ")") + kOidBackup + R"(": {"type": "integer", "value": 1})");
  json.insert(json.size() - 1, R"(, "contact_count": 900)");
  Device(json);
  uint8_t reachable = 0;
  EXPECT_TRUE(probes_.ProbeDeviceBook("127.0.0.1", &reachable));
  EXPECT_EQ(probes_.m_bFtpPath, 0);
  EXPECT_EQ(probes_.ProbeDeviceFamily(), 2);
}

TEST_F(DeviceProbesTest, CapacityIsAskedOncePerDevice) {
  for (auto [value, capacity] : {std::pair{4, 3000}, std::pair{5, 400}, std::pair{7, 1000}}) {
    Device(R"({"objects": {")" + std::string(kOidCapacity) + R"(": {"type": "integer", "value": )" +
           std::to_string(value) + "}}}");
    EXPECT_EQ(probes_.QueryDeviceBookCapacity(), capacity);
  }
  sim_->ClearRequests();
  probes_.ForgetDeviceBookCapacity();
  EXPECT_EQ(probes_.CachedDeviceBookCapacity(), 1000);
  EXPECT_EQ(probes_.CachedDeviceBookCapacity(), 1000);
  EXPECT_EQ(Gets(kOidCapacity), 1u);

  // No "Address" value for the current device: 3000 without a request.
  probes_.m_nCurrentDevice = 5;
  EXPECT_EQ(probes_.CachedDeviceBookCapacity(), 3000);
  EXPECT_EQ(Gets(kOidCapacity), 1u);
}

TEST_F(DeviceProbesTest, CapabilitiesOfTheCallersPrinter) {
  std::string file = temp_ + "/printers.txt";
  std::ofstream(file) << "MF\tAcme 570\tsocket://127.0.0.1:9100\n"
                      << "Usb\tAcme 570\tusb://Acme/MF\n";
  setenv("LISTARA_PRINTERS", file.c_str(), 1);
  auto obj = [](const char* oid, int v) {
    return std::string(R"(")") + oid + R"(": {"type": "integer", "value": )" + std::to_string(v) +
           "}";
  };
  struct Case {
    std::string json;
    int fax, mail;
    const char* logged;  // OID of the one log line, or null
  } cases[] = {
      {R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.14.2", "objects": {)" + obj(kOidFax, 3) + "}}", 1,
       1, nullptr},
      {R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.14.2"})", 0, 1, kOidFax},
      {R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.15.1", "objects": {)" + obj(kOidMailA, 0) + "," +
           obj(kOidMailB, 0) + "," + obj(kOidFax, 3) + "}}",
       1, 0, nullptr},
      {R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.16.1", "objects": {)" + obj(kOidMailA, 0) + "," +
           obj(kOidMailB, 2) + "," + obj(kOidMailC, 1) + "," + obj(kOidMailD, 0) + "," +
           obj(kOidFax, 2) + "}}",
       0, 0, nullptr},
      {R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.16.1", "objects": {)" + obj(kOidMailA, 3) + "," +
           obj(kOidMailC, 3) + "," + obj(kOidFax, 3) + "}}",
       1, 1, nullptr},
      {R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.16.1", "objects": {)" + obj(kOidMailA, 3) + "}}",
       0, 0, kOidMailC},
      {R"({"sysName": "no sysObjectID"})", 0, 0, kOidSysObjectId},
      {R"({"sysObjectID": "1.3.6.1.4.1.8072.3.2.10"})", 1, 1, nullptr},
  };
  for (const Case& c : cases) {
    Device(c.json);
    std::ofstream(core_.m_strDataFolder + "/LSTFaxSNMPLog.dat", std::ios::trunc);
    core_.m_bFaxCapable = core_.m_bMailCapable = 1;
    EXPECT_TRUE(probes_.ProbeDeviceCapabilities("MF")) << c.json;
    EXPECT_EQ(core_.m_bFaxCapable, c.fax) << c.json;
    EXPECT_EQ(core_.m_bMailCapable, c.mail) << c.json;
    std::string log = Log();
    if (c.logged == nullptr) {
      EXPECT_EQ(log, "") << c.json;
    } else {
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    EXPECT_EQ(GetDword(Str(517), "TimeOut"), 30u);
    EXPECT_EQ(probes_.lastTimeoutSeconds(), 0);  // "TimeOut" 30 hundredths
  }
  // A printer without a device address leaves both flags on, with no request.
  sim_->ClearRequests();
  core_.m_bFaxCapable = core_.m_bMailCapable = 1;
  EXPECT_TRUE(probes_.ProbeDeviceCapabilities("Usb"));
  EXPECT_TRUE(probes_.ProbeDeviceCapabilities("Unknown"));
  EXPECT_EQ(core_.m_bFaxCapable + core_.m_bMailCapable, 2);
  EXPECT_TRUE(sim_->Requests().empty());
  unsetenv("LISTARA_PRINTERS");
}

TEST_F(DeviceProbesTest, Version3AndAMissingCryptoModule) {
  UseV3();
  Device(Reachable("1.3.6.1.4.1.32473.2.3.14.1", ""));
  uint8_t reachable = 0;
  EXPECT_TRUE(probes_.ProbeDeviceBook("127.0.0.1", &reachable));
  EXPECT_EQ(reachable, 1);
  EXPECT_EQ(probes_.ProbeDeviceFamily(), 0);
  EXPECT_EQ(Gets(kOidDeviceDescr), 1u);

  fs::remove(common_ + "/lstcrypt.so");
  sim_->ClearRequests();
  EXPECT_FALSE(probes_.ProbeDeviceBook("127.0.0.1", &reachable));
  EXPECT_EQ(probes_.ProbeDeviceBookOnRefresh("127.0.0.1", &reachable), -100);
  EXPECT_EQ(probes_.ProbeDeviceFamily(), 0);
  EXPECT_EQ(probes_.QueryDeviceBookCapacity(), 3000);
  std::string file = temp_ + "/printers.txt";
  std::ofstream(file) << "MF\tAcme\tsocket://127.0.0.1\n";
  setenv("LISTARA_PRINTERS", file.c_str(), 1);
  core_.m_bFaxCapable = 0;
  core_.m_bMailCapable = 1;
  EXPECT_FALSE(probes_.ProbeDeviceCapabilities("MF"));
  EXPECT_EQ(core_.m_bFaxCapable, 0);
  EXPECT_EQ(core_.m_bMailCapable, 1);
  EXPECT_TRUE(sim_->Requests().empty());
  unsetenv("LISTARA_PRINTERS");
}

TEST_F(DeviceProbesTest, IpxAddressIsProbedAsIpxAndLogged) {
  uint8_t reachable = 9;
  EXPECT_FALSE(probes_.ProbeDeviceBook("00000001:0000c0a80114", &reachable));
  EXPECT_EQ(reachable, 0);
  EXPECT_NE(Log().find(kOidSysName), std::string::npos);
  // An address nothing accepts is no decision to refuse: reachable 0, true.
  EXPECT_TRUE(probes_.ProbeDeviceBook("no-such-host.invalid", &reachable));
  EXPECT_EQ(reachable, 0);
}

}  // namespace
