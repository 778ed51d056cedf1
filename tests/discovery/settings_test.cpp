// SNMP settings and discovery settings: where they are stored, the dialogs'
// rules and the address checks (no windows, no network).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "common/langmodule.h"
#include "discovery/controller.h"
#include "discovery/discovery_settings.h"
#include "discovery/frame.h"
#include "discovery/snmp_settings.h"
#include "modules/lstcrypt/lstcrypt.h"
#include "platform/dynlib.h"
#include "platform/printerdata.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/discovery/seek_fixture.h"
#include "tests/harness/harness.h"

namespace {

using namespace lst::seek;

class SeekSettingsTest : public lst::test::SeekModuleTest {
 protected:
  static std::string ViewerText(unsigned id) {
    HMODULE lang = lst::LoadLanguageModule(lst::test::StageDir() + "/Common");
    std::string text = lst::ReadLangString(lang, id);
    FreeLibrary(lang);
    return text;
  }
  static bool ReadDword(const std::string& key, const char* name, DWORD& v) {
    RegKey k;
    DWORD size = sizeof v, type = 0;
    return RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k.h) == ERROR_SUCCESS &&
           RegQueryValueEx(k.h, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) ==
               ERROR_SUCCESS;
  }
  static std::string RawValue(const std::string& key, const char* name) {
    RegKey k;
    char buf[600];
    DWORD size = sizeof buf, type = 0;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k.h) != ERROR_SUCCESS ||
        RegQueryValueEx(k.h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS)
      return "<none>";
    return std::string(buf, size);
  }
};

TEST_F(SeekSettingsTest, ProductPathsMeetTheViewersKeys) {
  ToolPaths p = BuildToolPaths(kModuleMode, PathsFor::Dialog);
  EXPECT_EQ(p.communityKey, ViewerText(515));  // where the viewer reads the community
  EXPECT_EQ(GetToolRegistryPath(), p.communityKey);
  EXPECT_EQ(p.settingsKey, "Software\\KANDRELDATA\\SNMP Settings\\Listara");
  EXPECT_NE(p.settingsKey.rfind(ViewerText(515) + "\\", 0), 0u);  // not below the device key
  EXPECT_EQ(p.idFile, profile_ + "/.listara/.listara.id");
  EXPECT_EQ(p.backupIdFile, profile_ + "/.listara/.listaraLastselectedIDfile.id");
  EXPECT_TRUE(p.communityHandling);
  EXPECT_FALSE(p.useIni);
  EXPECT_EQ(GetLanguageModulePath(129), common_ + "/lstseekres6.so");

  struct Case {
    const char* key;
    PathsFor use;
    const char* settings;
    const char* community;
  } cases[] = {
      {"VIGIL", PathsFor::Dialog, "SNMP Settings\\RM-Vigil", "Discovery\\RM-Vigil\\PrinterDiscovery"},
      {"Installer", PathsFor::Store, "SNMP Settings", "Discovery\\Installer"},
      {"FAX", PathsFor::Dialog, "SNMP Settings/.listara", ""},
      {"PD", PathsFor::Store, "SNMP Settings", ""},
      {"OTHER", PathsFor::Dialog, "SNMP Settings", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    LDDM::GetDiscoveryModule()->Key = c.key;
    ToolPaths q = BuildToolPaths(kModuleMode, c.use);
    EXPECT_EQ(q.settingsKey, std::string("Software\\KANDRELDATA\\") + c.settings);
    EXPECT_EQ(q.communityKey, *c.community ? std::string("Software\\KANDRELDATA\\") + c.community : "");
  }
  // Numeric callers.
  EXPECT_EQ(BuildToolPaths(146, PathsFor::Dialog).settingsKey, "Software\\KANDRELDATA\\SNMP Settings\\Listara");
  ToolPaths fax = BuildToolPaths(141, PathsFor::Dialog);
  EXPECT_TRUE(fax.useIni);
  EXPECT_EQ(fax.idFile, profile_ + "/.listara-fax/.listara-fax.id");
}

TEST_F(SeekSettingsTest, EveryVersionStoredAndReadBackInBothForms) {
  ToolPaths p = BuildToolPaths(kModuleMode, PathsFor::Dialog);
  CSNMPRegistry store(kModuleMode);
  DWORD version = 0;
  std::string path, last;
  EXPECT_FALSE(store.ReadVersionAndIdFile(version, path));  // nothing stored: defaults
  for (DWORD v : kVersionCodes) {
    SCOPED_TRACE(v);
    ASSERT_TRUE(WriteVersionAndPaths(p, v, p.idFile, "/chosen/file.id"));
    ASSERT_TRUE(store.ReadVersionAndIdFile(version, path));
    ASSERT_TRUE(store.ReadLastSelectedIdFile(last));
    EXPECT_EQ(version, v);
    if (v != 1) {
      EXPECT_EQ(path, p.idFile);
      EXPECT_EQ(last, "/chosen/file.id");
      EXPECT_EQ(RawValue(p.settingsKey, kIdFilePathValue), p.idFile);  // no terminating zero
    }
  }

  // Profile INI form (module key "FAX"): the user's own file.
  LDDM::GetDiscoveryModule()->Key = "FAX";
  ToolPaths fax = BuildToolPaths(kModuleMode, PathsFor::Dialog);
  CSNMPRegistry faxStore(kModuleMode);
  EXPECT_FALSE(faxStore.ReadIniSettings(version, path));
  for (DWORD v : kVersionCodes) {
    ASSERT_TRUE(WriteIniSettings(fax, v, v == 1 ? "" : fax.idFile));
    ASSERT_TRUE(faxStore.ReadIniSettings(version, path));
    EXPECT_EQ(version, v);
    EXPECT_EQ(path, v == 1 ? "" : fax.idFile);
  }
  struct stat st{};
  ASSERT_EQ(stat(fax.iniFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SeekSettingsTest, CommunityInTheDeviceKeyAndInPrinterData) {
  ToolPaths p = BuildToolPaths(kModuleMode, PathsFor::Dialog);
  EXPECT_EQ(ReadCommName(p, nullptr), "public");  // no key
  EXPECT_EQ(WriteCommName(p, "", nullptr), 0);
  EXPECT_EQ(ReadCommName(p, nullptr), "");  // present but empty
  EXPECT_EQ(WriteCommName(p, "secret-ro", nullptr), 0);
  EXPECT_EQ(RawValue(ViewerText(515), kCommunityValue), std::string("secret-ro", 10));

  LDDM::GetDiscoveryModule()->Key = "PD";
  ToolPaths pd = BuildToolPaths(kModuleMode, PathsFor::Dialog);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinter("office", &printer, nullptr));
  EXPECT_EQ(ReadCommName(pd, printer), "public");
  EXPECT_EQ(WriteCommName(pd, "printer-ro", printer), 1);
  EXPECT_EQ(ReadCommName(pd, printer), "printer-ro");
  std::string big(261, 'x');
  SetPrinterData(printer, "SNMP Community", REG_SZ, reinterpret_cast<const BYTE*>(big.c_str()), 261);
  EXPECT_EQ(ReadCommName(pd, printer), "public");  // over 260 bytes: not read
  LDDM::GetDiscoveryModule()->Checks.SetValue("COMMUNITY_NAME", "Community2");
  EXPECT_EQ(WriteCommName(pd, "other", printer), 1);
  EXPECT_EQ(ReadCommName(pd, printer), "other");
  ClosePrinter(printer);
  EXPECT_EQ(ReadCommName(pd, printer), "public");  // closed handle
}

TEST_F(SeekSettingsTest, IdFileBackupCopies) {
  ToolPaths p = BuildToolPaths(kModuleMode, PathsFor::Dialog);
  lst::test::WriteFile(p.idFile, "first");
  CopyLastSelectedIdFile(3);
  EXPECT_EQ(lst::test::ReadFile(p.backupIdFile), "first");
  lst::test::WriteFile(p.idFile, "second");
  CopyLastSelectedIdFile(3);  // a backup exists: kept
  EXPECT_EQ(lst::test::ReadFile(p.backupIdFile), "first");
  CopyLastSelectedIdFile(1);
  EXPECT_EQ(lst::test::ReadFile(p.idFile), "first");
  lst::test::WriteFile(p.idFile, "third");
  CopyLastSelectedIdFile(2);
  EXPECT_EQ(lst::test::ReadFile(p.backupIdFile), "third");
  struct stat st{};
  ASSERT_EQ(stat(p.backupIdFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SeekSettingsTest, SnmpDialogEnablingRules) {
  using S = SnmpDialogState;
  using E = SnmpDialogEnables;
  // version, option, privacy entry, community handling, community, browsed, user, auth, priv
  struct Case {
    const char* what;
    S s;
    E e;  // community, v3 radios, IdFile, user, auth, auth list, privacy list, privacy, empty privacy, OK
  } cases[] = {
      {"v1 with community", {0, 0, 0, true, true}, {true, false, false, false, false, false, false, false, false, true}},
      {"v1 empty community", {0, 0, 0, true, false}, {true, false, false, false, false, false, false, false, false, false}},
      {"v1 no community handling", {0, 0, 0, false, false}, {true, false, false, false, false, false, false, false, false, true}},
      {"v3 file, none browsed", {1, 0, 0, true, false, false}, {false, true, true, false, false, false, false, false, false, false}},
      {"v3 file browsed", {1, 0, 0, true, false, true}, {false, true, true, false, false, false, false, false, false, true}},
      {"v3 user, no privacy", {1, 1, 0, true, false, false, true, true}, {false, true, false, true, true, true, true, false, true, true}},
      {"v3 user, privacy missing", {1, 1, 1, true, false, false, true, true, false}, {false, true, false, true, true, true, true, true, false, false}},
      {"v3 user, AES with privacy", {1, 1, 2, true, false, false, true, true, true}, {false, true, false, true, true, true, true, true, false, true}},
      {"both, file, no community", {2, 0, 0, true, false, true}, {true, true, true, false, false, false, false, false, false, false}},
      {"both, file, community", {2, 0, 0, true, true, true}, {true, true, true, false, false, false, false, false, false, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(EnablingRules(c.s), c.e) << c.what;

  bool clear = false;
  EXPECT_EQ(RadioOfStoredVersion(3, false, &clear), 1);
  EXPECT_EQ(RadioOfStoredVersion(13, true, &clear), 2);
  EXPECT_FALSE(clear);
  EXPECT_EQ(RadioOfStoredVersion(13, false, &clear), 0);
  EXPECT_TRUE(clear);
  EXPECT_EQ(RadioOfStoredVersion(7, true, &clear), 0);

  std::string typed = "us\xC3\xA9r\x82";
  EXPECT_TRUE(DropNonAscii(typed));
  EXPECT_EQ(typed, "usr");
}

TEST_F(SeekSettingsTest, DiscoverySettingsTableDefaultsAndStore) {
  EXPECT_EQ(SettingsTable()[kSettingRows - 1].id, 125);
  struct Row {
    int id;
    const char* name;
    int32_t def;
  } rows[] = {{1, "VigilRefresh", 30000}, {27, "PrinterInfoPosX", -1}, {44, "CurrentJobsCol9", -1},
              {91, "BoxJobsCol7", -1},    {97, "DoIpxDiscovery", 1},   {101, "DoIpDiscoveryUseSubnet", 1},
              {109, "SNMPNoConnnectTimeoutInHundredthOfASecond", 1000}, {125, "BoxJobsCol9Dogwood", -1}};
  for (const Row& r : rows) {
    EXPECT_STREQ(GetSettingName(r.id), r.name);
    EXPECT_EQ(GetSettingDefault(r.id), r.def);
  }
  EXPECT_EQ(GetSettingName(99), nullptr);
  EXPECT_EQ(GetSettingDefault(99), 0);

  int type = SettingsType(kModuleMode);
  EXPECT_EQ(type, 3);  // Family of the Priority-0 product
  EXPECT_EQ(SettingsType(2), 1);
  EXPECT_EQ(SettingsType(10), 2);
  EXPECT_EQ(SettingsType(152), 4);
  EXPECT_EQ(SettingsType(5), 3);
  EXPECT_EQ(ReadSettingDword(kDoIpDiscovery, type), 1u);
  char text[64] = "junk";
  ReadSettingString(kDoIpDiscoveryRangeFrom, text, sizeof text, type);
  EXPECT_STREQ(text, "");
  // The key is made by the first write.
  WriteSettingDword(kDoIpDiscoveryUseSubnet, 0, type);
  WriteSettingString(kDoIpDiscoveryRangeFrom, "10.0.0.1", type);
  EXPECT_EQ(ReadSettingDword(kDoIpDiscoveryUseSubnet, type), 0u);
  ReadSettingString(kDoIpDiscoveryRangeFrom, text, sizeof text, type);
  EXPECT_STREQ(text, "10.0.0.1");
  EXPECT_EQ(RawValue(SettingsKeyOf(type), "DoIpDiscoveryRangeFrom"), std::string("10.0.0.1", 9));
  // Type 1 reads texts from the type-3 key while its own key is missing.
  ReadSettingString(kDoIpDiscoveryRangeFrom, text, sizeof text, 1);
  EXPECT_STREQ(text, "10.0.0.1");

  // Without the language module: the message and nothing read.
  lst::test::BoxRecorder boxes;
  LDDM::GetDiscoveryModule()->m_strLangDLLPath64 = "missing.so";
  EXPECT_EQ(ReadSettingDword(kDoIpDiscovery, type), 0u);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Could not Load Language Library");
}

TEST_F(SeekSettingsTest, SubnetRangeAndIpv6Forms) {
  struct Subnet {
    Ipv4 mask, address;
    const char* first;
    const char* last;
  } subnets[] = {{{255, 255, 255, 0}, {10, 1, 2, 3}, "10.1.2.0", "10.1.2.255"},
                 {{255, 255, 240, 0}, {10, 1, 37, 3}, "10.1.32.0", "10.1.47.255"},
                 {{255, 0, 0, 0}, {10, 1, 2, 3}, "10.0.0.0", "10.255.255.255"},
                 {{255, 255, 255, 252}, {192, 168, 1, 7}, "192.168.1.4", "192.168.1.7"},
                 {{0, 0, 0, 0}, {10, 1, 2, 3}, "0.0.0.0", "0.0.0.0"}};
  for (const Subnet& s : subnets) {
    std::string first, last;
    ComputeSubnetRange(s.mask, s.address, first, last);
    EXPECT_EQ(first, s.first);
    EXPECT_EQ(last, s.last);
  }

  struct V6 {
    const char* text;
    const char* full;  // "" when refused by ExpandIPv6Address
    bool valid;        // the dialog's check
  } v6[] = {
      {"::1", "0000:0000:0000:0000:0000:0000:0000:0001", true},
      {"FE80::A:b", "fe80:0000:0000:0000:0000:0000:000a:000b", true},
      {"1:2:3:4:5:6:7:8", "0001:0002:0003:0004:0005:0006:0007:0008", true},
      {"1::2::3", "", false},
      {"1:: 2", "0001:0000:0000:0000:0000:0000:0000:0000", false},  // cut at the blank
      {"12345::1", "", false},
      {"g::1", "", false},
      {"::ffff:10.1.2.3", "", true},
      {"::ffff:10.1.2.300", "", false},
      {"1:2:3:4:5:6:7", "", false},
      {"1:2:3:4:5:6:7:8:9", "", false},
      {"", "", false},
      {"0000:0000:0000:0000:0000:0000:0000:0000:0", "", false},
  };
  for (const V6& c : v6) {
    SCOPED_TRACE(c.text);
    std::string full;
    EXPECT_EQ(ExpandIPv6Address(c.text, full), *c.full != 0);
    if (*c.full) {
      EXPECT_EQ(full, c.full);
    }
    EXPECT_EQ(IsValidIPv6(c.text), c.valid);
  }
}

TEST_F(SeekSettingsTest, DiscoveryChoiceChecks) {
  auto range = [](Ipv4 from, Ipv4 to) {
    DiscoveryChoice c;
    c.range = true;
    c.from = from;
    c.to = to;
    return c;
  };
  auto v6 = [](const char* from, const char* to) {
    DiscoveryChoice c;
    c.range = true;
    c.ipv4 = false;
    c.ipv6 = true;
    c.ipv6Allowed = true;
    c.v6From = from;
    c.v6To = to;
    return c;
  };
  DiscoveryChoice noProtocol;
  noProtocol.tcp = false;
  DiscoveryChoice ipxOnly;
  ipxOnly.tcpPresent = false;
  ipxOnly.tcp = false;
  ipxOnly.ipxPresent = true;
  DiscoveryChoice nothingChecked;
  nothingChecked.anyChecked = false;
  DiscoveryChoice noIpVersion;
  noIpVersion.ipv4 = false;
  struct Case {
    const char* what;
    DiscoveryChoice c;
    int message, caption;
    Focus focus;
  } cases[] = {
      {"subnet", DiscoveryChoice{}, 0, 46, Focus::None},
      {"no protocol", noProtocol, 98, 46, Focus::OkButton},
      {"IPX off without TCP/IP", ipxOnly, 98, 46, Focus::OkButton},
      {"no device", nothingChecked, 111, 46, Focus::DevicesList},
      {"neither IPv4 nor IPv6", noIpVersion, 136, 46, Focus::OkButton},
      {"all ones", range({255, 255, 255, 255}, {255, 255, 255, 255}), 24, 46, Focus::Ipv4From},
      {"all zeros", range({0, 0, 0, 0}, {0, 0, 0, 0}), 54, 46, Focus::Ipv4From},
      {"numeric order", range({10, 0, 0, 9}, {10, 0, 0, 10}), 0, 46, Focus::None},
      {"end before start", range({10, 0, 0, 10}, {10, 0, 0, 9}), 24, 26, Focus::Ipv4From},
      {"v6 short and full forms", v6("fe80::1", "FE80:0000:0000:0000:0000:0000:0000:0001"), 0, 46, Focus::None},
      {"v6 blank, one filled", v6("fe80:: 1", ""), 137, 46, Focus::Ipv6From},
      {"v6 :: twice, both filled", v6("1::2", "1::2::3"), 138, 26, Focus::Ipv6To},
      {"v6 end before start", v6("::2", "::1"), 138, 26, Focus::Ipv6To},
      {"v6 zeros", v6("::", "0::0"), 137, 46, Focus::Ipv6From},
      {"v6 all f", v6("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "FFFF:ffff:ffff:ffff:ffff:ffff:ffff:ffff"), 138, 26, Focus::Ipv6From},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheckResult r = CheckDiscoveryChoice(c.c);
    EXPECT_EQ(r.message, c.message);
    if (c.message) {
      EXPECT_EQ(r.caption, c.caption);
    }
    EXPECT_EQ(r.focus, c.focus);
  }
  EXPECT_EQ(CheckDiscoveryChoice(v6("fe80::1", "fe80::2")).v6To, "fe80:0000:0000:0000:0000:0000:0000:0002");
}

}  // namespace

namespace {

TEST_F(SeekSettingsTest, ControllerModelTypes) {
  struct Case {
    const char* reply;
    const char* model;
    int type;
  } cases[] = {{nullptr, "", 1},
               {"1.3.6.1.4.1.32473.2.3.14.1", "", 1},
               {"1.3.6.1.4.1.32473.2.3.14.10", "", 25},  // not the whole text
               {"1.3.6.1.4.1.8072.3.2.10", "", 2},
               {"1.3.6.1.4.1.311.1.1.3.1.2", "tx-7731", 3},
               {"1.3.6.1.4.1.311.1.1.3.1.2", "TX-7742", 4},
               {"1.3.6.1.4.1.32473.2.3.43.1", "", 22},
               {"1.3.6.1.4.1.32473.2.3.24.5", "", 12},
               {"1.3.6.1.4.1.32473.2.3.25.1", "", 16},
               {"1.3.6.1.4.1.32473.2.3.99", "", 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply ? c.reply : "no reply");
    EXPECT_EQ(ClassifyController(c.reply, [&] { return std::string(c.model); }), c.type);
  }
}

}  // namespace
