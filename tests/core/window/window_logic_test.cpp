// The viewer window's logic without a window: loaders, settings, start-up and
// close steps, and the entry points' result table.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/langmodule.h"
#include "common/password_scramble.h"
#include "core/window/dialog_core.h"
#include "core/window/entry_logic.h"
#include "core/window/lang_strings.h"
#include "core/window/viewer_session.h"
#include "platform/dynlib.h"
#include "platform/kobjects.h"
#include "platform/protect.h"
#include "platform/registry.h"
#include "tests/harness/harness.h"

namespace fs = std::filesystem;
using namespace lst::core;
using lst::test::BoxRecorder;

namespace {

struct Value {
  bool found = false;
  DWORD type = 0;
  std::string bytes;
};

Value ReadValue(const std::string& path, const char* name) {
  Value v;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return v;
  DWORD size = 0;
  if (RegQueryValueEx(key, name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
    v.bytes.resize(size);
    RegQueryValueEx(key, name, nullptr, &v.type, reinterpret_cast<BYTE*>(v.bytes.data()), &size);
    v.found = true;
  }
  RegCloseKey(key);
  return v;
}

void WriteValue(const std::string& path, const char* name, DWORD type, const std::string& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr),
            (LONG)ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size())),
            (LONG)ERROR_SUCCESS);
  RegCloseKey(key);
}

std::string Dword(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string Sz(const std::string& text) { return text + '\0'; }
uint32_t AsDword(const Value& v) {
  uint32_t d = 0;
  if (v.bytes.size() == 4) std::memcpy(&d, v.bytes.data(), 4);
  return d;
}

class ViewerLogicTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    ResetModuleState();
    std::strcpy(core_.m_szModuleFolder, common_.c_str());
    std::strcpy(core_.m_szModuleFolderV3, common_.c_str());
    lang_ = lst::LoadLanguageModule(common_);
    ASSERT_NE(lang_, nullptr);
  }
  void TearDown() override {
    if (lang_ != nullptr) FreeLibrary(lang_);
    ListaraTest::TearDown();
  }
  std::string Str(unsigned id) { return lst::ReadLangString(lang_, id); }
  std::string Settings() { return Str(517); }
  std::string Sticky() { return Str(517) + "\\Stickiness"; }

  CLSTDialogCore core_;
  HMODULE lang_ = nullptr;
};

// ---------------------------------------------------------------- loaders

TEST_F(ViewerLogicTest, LoadersTrimTrailingWhiteSpaceAndReportMissingStrings) {
  HMODULE fixture = lst::LoadLanguageModule(VIEWER_LANG_FIXTURE_DIR);
  ASSERT_NE(fixture, nullptr);
  struct Case {
    unsigned id;
    const char* text;
  } cases[] = {{1, "Trailing blanks"}, {2, "Line end"}, {3, ""}, {4, " inner  kept"}};
  BoxRecorder rec;
  HWND owner = reinterpret_cast<HWND>(0x1234);
  for (const Case& c : cases) {
    char buf[64];
    EXPECT_EQ(LoadLangStringForWindow(owner, fixture, c.id, buf, sizeof buf),
              (int)std::strlen(c.text))
        << c.id;
    EXPECT_STREQ(buf, c.text);
  }
  EXPECT_TRUE(rec.boxes.empty());

  char buf[64] = "stale";
  EXPECT_EQ(LoadLangStringForWindow(owner, fixture, 99, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  std::strcpy(buf, "stale");
  EXPECT_EQ(LoadLangStringUnowned(fixture, 99, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  ASSERT_EQ(rec.boxes.size(), 2u);
  for (const auto& box : rec.boxes) {
    EXPECT_EQ(box.text, "Failed to load the string from the Language Dll");
    EXPECT_EQ(box.caption, "Address Book");
    EXPECT_EQ(box.flags, MB_ICONERROR);
  }
  EXPECT_EQ(rec.boxes[0].owner, owner);
  EXPECT_EQ(rec.boxes[1].owner, nullptr);
  FreeLibrary(fixture);
}

TEST_F(ViewerLogicTest, ShowLangMessageSuppressesHelpWhileTheBoxIsUp) {
  BoxRecorder rec;
  rec.answer = IDYES;
  int32_t flagDuringBox = -1;
  auto previous =
      lst::SetMessageBoxHandler([&](HWND owner, const char* text, const char* caption, UINT flags) {
        flagDuringBox = core_.m_bHelpSuppressed;
        rec.boxes.push_back({owner, text, caption, flags});
        return IDYES;
      });
  EXPECT_EQ(core_.ShowLangMessage(342, 574, MB_YESNO | MB_ICONEXCLAMATION), IDYES);
  lst::SetMessageBoxHandler(previous);
  EXPECT_EQ(flagDuringBox, 1);
  EXPECT_EQ(core_.m_bHelpSuppressed, 0);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, Str(342));
  EXPECT_EQ(rec.boxes[0].caption, Str(574));
  EXPECT_EQ(rec.boxes[0].flags, MB_YESNO | MB_ICONEXCLAMATION);
}

TEST_F(ViewerLogicTest, MissingLanguageModuleGivesTheFixedBoxes) {
  std::string empty = root_ + "/empty";
  fs::create_directories(empty);
  std::strcpy(core_.m_szModuleFolder, empty.c_str());
  BoxRecorder rec;
  EXPECT_EQ(core_.ShowLangMessage(342, 574, MB_OK), 0);
  EXPECT_EQ(core_.ReadStickyValue("ToolBar"), 0);
  int version = 7;
  char path[260] = "unchanged";
  core_.ReadSnmpVersion(version, path);
  EXPECT_EQ(version, 7);
  EXPECT_STREQ(path, "unchanged");
  ASSERT_EQ(rec.boxes.size(), 3u);
  EXPECT_EQ(rec.boxes[0].text, "Unable to load Language dll");
  EXPECT_EQ(rec.boxes[0].caption, "Address Book");
  EXPECT_EQ(rec.boxes[1].text, "Unable to load Language dll");
  EXPECT_EQ(rec.boxes[2].caption, "ADDBK");
  EXPECT_EQ(rec.boxes[2].owner, nullptr);
  for (const auto& box : rec.boxes) EXPECT_EQ(box.flags, MB_ICONERROR);
}

TEST_F(ViewerLogicTest, MissingKeyNameEndsTheOperation) {
  // The fixture module has text strings only: no key path 517.
  std::strcpy(core_.m_szModuleFolder, VIEWER_LANG_FIXTURE_DIR);
  BoxRecorder rec;
  core_.WriteStickyValue("2", "ToolBar");
  EXPECT_EQ(core_.ReadStickyValue("ToolBar"), 0);
  EXPECT_EQ(rec.boxes.size(), 2u);
  // Nothing was written under an empty key path.
  EXPECT_FALSE(ReadValue("Stickiness", "ToolBar").found);
  EXPECT_FALSE(ReadValue("\\Stickiness", "ToolBar").found);
}

// ---------------------------------------------------------------- scramble

TEST(ViewerScrambleTest, ScramblesAndUnscramblesByteByByte) {
  unsigned char abc[] = "abc";
  ScramblePassword(abc, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(abc)), "\xE9\xD9\xC9");
  ScramblePassword(abc, 0);
  EXPECT_STREQ(reinterpret_cast<char*>(abc), "abc");

  unsigned char ff[] = "\xFF";
  ScramblePassword(ff, 0x101);  // only the low byte counts: 1 scrambles
  EXPECT_EQ(ff[0], '#');
  ScramblePassword(ff, 0x100);  // low byte 0 unscrambles
  EXPECT_EQ(ff[0], 0xFF);

  unsigned char empty[] = "";
  ScramblePassword(empty, 1);
  EXPECT_EQ(empty[0], 0);
}

TEST_F(ViewerLogicTest, XpFamilyIsNtFiveOneAndFiveTwo) {
  struct Case {
    const char* version;
    int xp;
  } cases[] = {{"5.0", 0}, {"5.1", 1}, {"5.2", 1}, {"6.0", 0}, {"6.1", 0}};
  for (const Case& c : cases) {
    setenv("LISTARA_WINVER", c.version, 1);
    EXPECT_EQ(IsWindowsXpFamily(), c.xp) << c.version;
  }
  unsetenv("LISTARA_WINVER");
}

TEST_F(ViewerLogicTest, InstallFolderGetsATrailingSlash) {
  LoadInstallFolderPath(lang_);
  EXPECT_EQ(InstallFolder(), install_ + "/");
  RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE");
  LoadInstallFolderPath(lang_);
  EXPECT_EQ(InstallFolder(), "/");
}

// ---------------------------------------------------------------- settings

TEST_F(ViewerLogicTest, StickyValuesAreEightByteTexts) {
  core_.WriteStickyValue("1", "ToolBar");
  core_.WriteStickyValue("123456789", "LSTDialogLeft");
  Value short_ = ReadValue(Sticky(), "ToolBar");
  EXPECT_EQ(short_.type, REG_SZ);
  EXPECT_EQ(short_.bytes, std::string("1\0\0\0\0\0\0\0", 8));
  Value cut = ReadValue(Sticky(), "LSTDialogLeft");
  EXPECT_EQ(cut.bytes, "12345678");  // cut, no terminating zero
  EXPECT_EQ(core_.ReadStickyValue("ToolBar"), 1);
  EXPECT_EQ(core_.ReadStickyValue("LSTDialogLeft"), 12345678);
  EXPECT_EQ(core_.ReadStickyValue("Missing"), 0);
  WriteValue(Sticky(), "NotANumber", REG_SZ, Sz("abc"));
  EXPECT_EQ(core_.ReadStickyValue("NotANumber"), 0);
}

TEST(ViewerRectCheckTest, ComputesInSixtyFourBits) {
  EXPECT_EQ(WindowRectCheck(100, 50, 740, 530), (100 + 50 + 740 + 530) * 2 / 6);
  EXPECT_EQ(WindowRectCheck(-10, -10, 1, 1), -6);  // truncates towards zero
  // Sums that overflow 32 bits stay exact.
  EXPECT_EQ(WindowRectCheck(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX),
            int64_t{INT32_MAX} * 4 * 2 / 6);
}

TEST_F(ViewerLogicTest, WindowRectangleRoundTripAndItsChecks) {
  ScreenRect rect{0, 40, 700, 600};
  core_.SaveWindowRect(rect);
  EXPECT_EQ(ReadValue(Sticky(), "LSTDialogCheck").bytes, std::string("446\0\0\0\0\0", 8));
  RestorePlan plan = core_.PlanRestoreViewState();
  EXPECT_TRUE(plan.moveWindow);  // a left edge of 0 is restored
  EXPECT_EQ(plan.rect.left, 0);
  EXPECT_EQ(plan.rect.bottom, 600);

  core_.WriteStickyValue("41", "LSTDialogTop");  // edited by hand, check not matching
  EXPECT_FALSE(core_.PlanRestoreViewState().moveWindow);

  core_.SaveWindowRect(ScreenRect{10, 0, 700, 600});  // top 0 is never restored
  EXPECT_FALSE(core_.PlanRestoreViewState().moveWindow);
}

TEST(ViewerRestorePlaceTest, OutOfSightRectanglesAreCentredAllAtMostTheWorkArea) {
  const std::vector<ScreenRect> areas = {{0, 0, 1280, 1000}, {1280, 200, 2560, 1224}};
  struct Case {
    const char* what;
    ScreenRect stored, placed;
  } cases[] = {
      {"on the first monitor", {100, 100, 800, 640}, {100, 100, 800, 640}},
      {"title bar partly on the second", {2500, 300, 3200, 840}, {2500, 300, 3200, 840}},
      {"title bar just inside the bottom", {100, 990, 800, 1530}, {100, 990, 800, 1530}},
      {"only the title bar's last pixel row", {100, -23, 800, 517}, {100, -23, 800, 517}},
      {"wholly right of every monitor", {5000, 100, 5700, 640}, {290, 230, 990, 770}},
      {"wholly above", {100, -700, 800, -160}, {290, 230, 990, 770}},
      {"body on screen, title bar above it", {100, -30, 800, 510}, {290, 230, 990, 770}},
      {"in the gap above the second monitor", {1400, 0, 2000, 150}, {340, 425, 940, 575}},
      {"out of sight, bigger than the work area", {-5000, -5000, -3000, -3000}, {0, 0, 1280, 1000}},
      {"far larger than any monitor", {0, 1, 99999999, 99999999}, {0, 0, 1280, 1000}},
      {"too tall for the second monitor", {1500, 300, 2200, 9000}, {1500, 200, 2200, 1224}},
      {"as large as the first work area", {0, 0, 1280, 1000}, {0, 0, 1280, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenRect r = PlaceRestoredRect(c.stored, areas);
    EXPECT_EQ(std::vector<int32_t>({r.left, r.top, r.right, r.bottom}),
              std::vector<int32_t>({c.placed.left, c.placed.top, c.placed.right, c.placed.bottom}));
  }
  // With no monitor known the rectangle stays.
  ScreenRect far{5000, 5000, 5700, 5540};
  EXPECT_EQ(PlaceRestoredRect(far, {}).left, 5000);
}

TEST_F(ViewerLogicTest, SaveViewStateStoresBarsModeAndRectUnlessMaximised) {
  core_.m_bToolBarVisible = 0;
  core_.m_bStatusBarVisible = 1;
  core_.m_nViewCommand = kCmdViewSmallIcons;
  core_.SaveViewState(true, ScreenRect{1, 2, 3, 4});
  EXPECT_EQ(core_.ReadStickyValue("ToolBar"), 1);
  EXPECT_EQ(core_.ReadStickyValue("StatusBar"), 2);
  EXPECT_EQ(core_.ReadStickyValue("ListIconMenu"), 2);
  EXPECT_FALSE(ReadValue(Sticky(), "LSTDialogRight").found);
  EXPECT_EQ(core_.PlanRestoreViewState().viewCommand, kCmdViewSmallIcons);

  core_.SaveViewState(false, ScreenRect{1, 2, 3, 4});
  EXPECT_EQ(core_.ReadStickyValue("LSTDialogRight"), 3);

  // The bar members come from the stored texts: "1" only means the bar's member is 1.
  core_.ReadBarSettings();
  EXPECT_EQ(core_.m_bToolBarVisible, 1);
  EXPECT_EQ(core_.m_bStatusBarVisible, 0);
}

TEST(ViewerRulesTest, ViewModesAndCheckMarks) {
  for (int v = 1; v <= 4; ++v) EXPECT_EQ(ListIconMenuOf(ViewCommandOf(v)), v);
  EXPECT_EQ(ViewCommandOf(0), kCmdViewDetails);
  EXPECT_EQ(ViewCommandOf(9), kCmdViewDetails);
  EXPECT_EQ(DataSourceCheck(1), 32843);
  EXPECT_EQ(DataSourceCheck(4), 32846);
  EXPECT_EQ(DataSourceCheck(5), 0);
  EXPECT_EQ(SortFieldCommand(3), kCmdSortByFurigana);

  struct Case {
    int32_t value;
    bool fax, mail;
    int check;
  } cases[] = {
      {1, true, true, kCmdTypeMail},  {1, true, false, kCmdTypeFax}, {2, true, true, kCmdTypeFax},
      {2, false, true, kCmdTypeMail}, {3, true, true, kCmdTypeBoth}, {3, false, true, kCmdTypeMail},
      {3, true, false, kCmdTypeFax},  {3, false, false, 0},          {4, true, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TypeSelectionCheck(c.value, c.fax, c.mail), c.check)
        << c.value << " " << c.fax << c.mail;
}

TEST_F(ViewerLogicTest, SyncDwordSetting) {
  core_.SyncDwordSetting(kDataSourceValue, false);  // no settings key
  EXPECT_EQ(core_.m_nSettingValue, 0);

  WriteValue(Settings(), "Other", REG_DWORD, Dword(9));
  core_.SyncDwordSetting(kDataSourceValue, false);  // missing value: default written
  EXPECT_EQ(core_.m_nSettingValue, 2);
  EXPECT_EQ(AsDword(ReadValue(Settings(), kDataSourceValue)), 2u);
  core_.SyncDwordSetting(kDestinationSelection, false);
  EXPECT_EQ(core_.m_nSettingValue, 1);
  EXPECT_EQ(AsDword(ReadValue(Settings(), kDestinationSelection)), 1u);

  WriteValue(Settings(), kDataSourceValue, REG_DWORD, Dword(4));
  core_.SyncDwordSetting(kDataSourceValue, false);
  EXPECT_EQ(core_.m_nSettingValue, 4);
  core_.m_nSettingValue = 3;
  core_.SyncDwordSetting(kDataSourceValue, true);
  EXPECT_EQ(AsDword(ReadValue(Settings(), kDataSourceValue)), 3u);
}

TEST_F(ViewerLogicTest, DwordDefaultsFirFlagAndTimeouts) {
  core_.ReadFirFlag(false);  // no key: not created
  EXPECT_EQ(core_.m_nModelFlag, 0);
  EXPECT_FALSE(ReadValue(Settings(), "Fir").found);

  core_.m_nFtpThreshold = -1;
  core_.ReadDwordSettingDefault("FTPContact", 400, false);  // created, member untouched
  EXPECT_EQ(AsDword(ReadValue(Settings(), "FTPContact")), 400u);
  EXPECT_EQ(core_.m_nFtpThreshold, -1);
  WriteValue(Settings(), "FTPGroup", REG_DWORD, Dword(150));
  core_.ReadDwordSettingDefault("FTPGroup", 200, true);
  EXPECT_EQ(core_.m_nFtpThreshold, 150);

  core_.ReadFirFlag(false);  // missing value: written as 0
  EXPECT_EQ(AsDword(ReadValue(Settings(), "Fir")), 0u);
  WriteValue(Settings(), "Fir", REG_DWORD, Dword(1));
  core_.ReadFirFlag(false);
  EXPECT_EQ(core_.m_nModelFlag, 1);
  WriteValue(Settings(), "Fir", REG_DWORD, Dword(2));
  core_.ReadFirFlag(false);
  EXPECT_EQ(core_.m_nModelFlag, 0);
  WriteValue(Settings(), "Fir", REG_DWORD, Dword(1));
  core_.ReadFirFlag(true);
  EXPECT_EQ(core_.m_nModelFlag, 0);
  EXPECT_EQ(AsDword(ReadValue(Settings(), "Fir")), 0u);

  RegDeleteTree(HKEY_CURRENT_USER, Settings().c_str());
  EXPECT_EQ(core_.ReadSnmpTimeout(), 30u);  // key created with 30
  EXPECT_EQ(AsDword(ReadValue(Settings(), "TimeOut")), 30u);
  core_.WriteSnmpTimeout(1);
  EXPECT_EQ(core_.ReadSnmpTimeout(), 100u);
  core_.WriteSnmpTimeout(2);
  EXPECT_EQ(core_.ReadSnmpTimeout(), 30u);

  EXPECT_EQ(core_.WriteBoxTimeout(), BoxTimeoutResult::Written);
  EXPECT_EQ(AsDword(ReadValue(Settings(), Str(602).c_str())), 30u);
  EXPECT_EQ(CompareWabVersion(), 0);
}

TEST_F(ViewerLogicTest, CommunityAndSnmpVersion) {
  std::string device = Str(515);
  char community[260];
  core_.ReadCommunityName(community);
  EXPECT_STREQ(community, "public");
  WriteValue(device, "Other", REG_SZ, Sz("x"));
  core_.ReadCommunityName(community);
  EXPECT_STREQ(community, "public");
  WriteValue(device, "SNMPCommunityName", REG_SZ, Sz("private"));
  core_.ReadCommunityName(community);
  EXPECT_STREQ(community, "private");

  struct Case {
    const char* version;  // null: value absent
    const char* idFile;   // null: value absent
    int expected;
  } cases[] = {
      {nullptr, nullptr, 1}, {"V1/V2", "/x/id", 1}, {"V3", nullptr, 1}, {"V3", "/x/id", 3}};
  for (const Case& c : cases) {
    RegDeleteTree(HKEY_CURRENT_USER, device.c_str());
    WriteValue(device, "Other", REG_SZ, Sz("x"));
    if (c.version) WriteValue(device, "Last Selected SNMP Version", REG_SZ, Sz(c.version));
    // Discovery stores the path without its terminating zero.
    if (c.idFile) WriteValue(device, "IDFilePath", REG_SZ, c.idFile);
    int version = 0;
    char path[260] = {};
    core_.ReadSnmpVersion(version, path);
    EXPECT_EQ(version, c.expected) << (c.version ? c.version : "-");
    if (c.expected == 3) {
      EXPECT_STREQ(path, "/x/id");
    }
  }

  // Texts that fill their 260-byte buffer with the terminating zero are read whole.
  std::string longCommunity(259, 'c');
  WriteValue(device, "SNMPCommunityName", REG_SZ, Sz(longCommunity));
  core_.ReadCommunityName(community);
  EXPECT_EQ(std::string(community), longCommunity);
  std::string longPath = "/" + std::string(258, 'p');
  WriteValue(device, "Last Selected SNMP Version", REG_SZ, Sz("V3"));
  WriteValue(device, "IDFilePath", REG_SZ, Sz(longPath));
  int version = 0;
  char path[260] = {};
  core_.ReadSnmpVersion(version, path);
  EXPECT_EQ(version, 3);
  EXPECT_EQ(std::string(path), longPath);
  // A 260-byte path stored without its zero is cut to fit with one.
  WriteValue(device, "IDFilePath", REG_SZ, longPath + "q");
  core_.ReadSnmpVersion(version, path);
  EXPECT_EQ(version, 3);
  EXPECT_EQ(std::string(path), longPath);
}

TEST_F(ViewerLogicTest, SnmpV3ModuleCheck) {
  std::string device = Str(515);
  std::string crypto = Str(12001);
  fs::remove(fs::path(common_) / crypto);
  EXPECT_TRUE(core_.CheckSnmpV3Module(crypto.c_str()));  // no device key: version 1
  WriteValue(device, "Last Selected SNMP Version", REG_SZ, Sz("V3"));
  WriteValue(device, "IDFilePath", REG_SZ, Sz("/x/id"));
  EXPECT_FALSE(core_.CheckSnmpV3Module(crypto.c_str()));
  lst::test::WriteFile(common_ + "/" + crypto, "");
  EXPECT_TRUE(core_.CheckSnmpV3Module(crypto.c_str()));
}

TEST_F(ViewerLogicTest, LdapPasswordsMoveToTheProtectedForm) {
  std::string list = Str(513);
  std::string server = Str(512);
  WriteValue(list, "No of Servers", REG_DWORD, Dword(4));
  WriteValue(server + "1", "Password", REG_SZ, Sz("s3cret"));
  // server 2 has no key: the migration stops there
  WriteValue(server + "3", "Password", REG_SZ, Sz("untouched"));

  core_.MigrateLdapPasswords();
  Value one = ReadValue(server + "1", "Password");
  EXPECT_EQ(one.type, REG_BINARY);
  auto blob = reinterpret_cast<const uint8_t*>(one.bytes.data());
  ASSERT_TRUE(lst::IsProtectedBlob(blob, one.bytes.size()));
  std::vector<uint8_t> plain;
  ASSERT_TRUE(lst::UnprotectData(blob, one.bytes.size(), plain));
  EXPECT_EQ(std::string(plain.begin(), plain.end()), "s3cret");
  EXPECT_EQ(ReadValue(server + "3", "Password").type, REG_SZ);

  // An old scrambled REG_BINARY is unscrambled first; a protected one is left alone.
  WriteValue(list, "No of Servers", REG_DWORD, Dword(2));
  unsigned char scrambled[] =
      "\xFF"
      "abc";
  ScramblePassword(scrambled, 1);
  WriteValue(server + "2", "Password", REG_BINARY, reinterpret_cast<char*>(scrambled));
  core_.MigrateLdapPasswords();
  EXPECT_EQ(ReadValue(server + "1", "Password").bytes, one.bytes);
  Value two = ReadValue(server + "2", "Password");
  ASSERT_TRUE(lst::UnprotectData(reinterpret_cast<const uint8_t*>(two.bytes.data()),
                                 two.bytes.size(), plain));
  EXPECT_EQ(std::string(plain.begin(), plain.end()),
            "\xFF"
            "abc");
}

// ---------------------------------------------------------------- start-up and close steps

TEST_F(ViewerLogicTest, AnnouncementComesAndGoes) {
  std::string announce = Str(516) + "\\AddressBook";
  ASSERT_TRUE(core_.AnnounceWindow("Title"));
  EXPECT_EQ(ReadValue(announce, "CLSID").bytes, Sz("{3B9D4E21-6A07-4f5c-8E12-A7C05D3F9B64}"));
  EXPECT_EQ(ReadValue(announce, "WndTitle").bytes, Sz("Title"));
  EXPECT_TRUE(core_.RemoveAnnouncement());
  EXPECT_FALSE(ReadValue(announce, "CLSID").found);

  BoxRecorder rec;  // nothing left to remove: message 342
  EXPECT_FALSE(core_.RemoveAnnouncement());
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, Str(342));
  EXPECT_EQ(rec.boxes[0].flags, MB_ICONEXCLAMATION);
}

TEST_F(ViewerLogicTest, DataFolderLogAndScratchFiles) {
  std::string data = profile_ + "/" + Str(506);
  lst::test::WriteFile(data, "a file in the way");
  EXPECT_EQ(core_.PrepareDataFolder(), 101);
  fs::remove(data);
  EXPECT_EQ(core_.PrepareDataFolder(), 0);
  EXPECT_TRUE(fs::is_directory(data));

  lst::test::WriteFile(data + "/LSTFaxSNMPLog.dat", "old failures");
  core_.ResetSnmpLog();
  EXPECT_EQ(fs::file_size(data + "/LSTFaxSNMPLog.dat"), 0u);
  EXPECT_EQ(AsDword(ReadValue(Settings(), "EnableLog")), 1u);

  lst::test::WriteFile(profile_ + "/TempSel.dat", "[0]\n");
  EXPECT_EQ(core_.CreateScratchFiles(), 0);
  EXPECT_EQ(fs::file_size(profile_ + "/TempSel.dat"), 0u);
  EXPECT_TRUE(fs::exists(profile_ + "/TempGrpSel.dat"));
  core_.RemoveScratchFiles();
  EXPECT_FALSE(fs::exists(profile_ + "/TempSel.dat"));
  EXPECT_FALSE(fs::exists(profile_ + "/TempGrpSel.dat"));
}

TEST_F(ViewerLogicTest, NameSettingsFromCodePageOrConfigFile) {
  core_.ReadUseConfigFile();
  EXPECT_EQ(core_.m_nUseConfigFile, 0);
  EXPECT_EQ(AsDword(ReadValue(Settings(), "UseConfigFile")), 0u);
  {
    lst::test::CodePageScope cp(932);
    EXPECT_EQ(core_.ReadNameSettings(), 0);
    EXPECT_EQ(core_.m_nFuriganaColumn, 1);
    EXPECT_EQ(core_.m_nNameOrder, 1);
  }
  EXPECT_EQ(core_.ReadNameSettings(), 0);
  EXPECT_EQ(core_.m_nFuriganaColumn, 0);
  EXPECT_EQ(core_.m_nNameOrder, 0);

  // With "UseConfigFile" 1 and no configuration file the start-up ends (486); the
  // file is read through the manager library, and without it the message is 335.
  WriteValue(Settings(), "UseConfigFile", REG_DWORD, Dword(1));
  core_.ReadUseConfigFile();
  LoadInstallFolderPath(lang_);
  EXPECT_EQ(core_.ReadNameSettings(), 486);
  fs::remove(fs::path(common_) / Str(583));
  EXPECT_EQ(core_.ReadNameSettings(), 335);
}

TEST_F(ViewerLogicTest, SortOrderReadAndStored) {
  std::string sort = Str(518);
  CLSTDllApp& app = TheApp();
  struct Case {
    uint32_t field, order;
    int32_t furigana;
    int32_t expectField;
    uint8_t expectAscending;
  } cases[] = {{2, 0, 0, 2, 0}, {1, 1, 0, 1, 1}, {3, 0, 0, 0, 1},
               {3, 0, 1, 3, 0}, {2, 5, 0, 0, 1}, {0xFFFFFFFF, 0, 0, 0, 1}};
  for (const Case& c : cases) {
    WriteValue(sort, "SortingField", REG_DWORD, Dword(c.field));
    WriteValue(sort, "SortingOrder", REG_DWORD, Dword(c.order));
    app.m_nSortField = 9;
    app.m_bSortAscending = 9;
    core_.m_nFuriganaColumn = c.furigana;
    core_.ReadSortOrder();
    EXPECT_EQ(app.m_nSortField, c.expectField) << c.field << "/" << c.order;
    EXPECT_EQ(app.m_bSortAscending, c.expectAscending) << c.field << "/" << c.order;
  }
  // Missing values leave the application object as it is.
  RegDeleteTree(HKEY_CURRENT_USER, sort.c_str());
  app.m_nSortField = 2;
  app.m_bSortAscending = 0;
  core_.ReadSortOrder();
  EXPECT_EQ(app.m_nSortField, 2);
  EXPECT_TRUE(core_.StoreSortOrder());
  EXPECT_EQ(AsDword(ReadValue(sort, "SortingField")), 2u);
  EXPECT_EQ(AsDword(ReadValue(sort, "SortingOrder")), 0u);
}

// ---------------------------------------------------------------- entry points

class FakeHost : public EntryHost {
 public:
  std::string folder;
  int windows = 0;
  int broughtToFront = 0;
  std::function<void()> inWindow;

  int ModuleFolder(char* out) override {
    if (folder.empty()) return -100;
    std::strcpy(out, folder.c_str());
    return 0;
  }
  void BringRunningViewerToFront(const std::string&) override { ++broughtToFront; }
  void RunWindow(HWND, const std::string&) override {
    ++windows;
    if (inWindow) inWindow();
  }
};

class ViewerEntryTest : public ViewerLogicTest {
 protected:
  void SetUp() override {
    ViewerLogicTest::SetUp();
    host_.folder = common_;
    resultPath_ = profile_ + "/result.dat";
  }
  EntryArgs Args(const char* printer, uint32_t max, const char* path, int fax = 0, int mail = 0) {
    EntryArgs a;
    a.printerName = printer;
    a.maxDestinations = max;
    a.resultPath = path;
    a.faxFlag = fax;
    a.mailFlag = mail;
    return a;
  }
  FakeHost host_;
  std::string resultPath_;
};

TEST_F(ViewerEntryTest, ModuleFolderAndLanguageModuleFailures) {
  BoxRecorder rec;
  host_.folder.clear();
  EXPECT_EQ(RunOpenAddressViewer(Args("", 0, ""), host_), 0);
  EXPECT_EQ(RunOpenAddressViewerSuccess(Args("", 0, ""), host_), 0);
  EXPECT_TRUE(rec.boxes.empty());

  host_.folder = root_;  // no language module there
  EXPECT_EQ(RunOpenAddressViewer(Args("", 0, ""), host_), 0);
  EXPECT_EQ(RunOpenAddressViewerSuccess(Args("P", 1, resultPath_.c_str()), host_), 0);
  ASSERT_EQ(rec.boxes.size(), 2u);
  EXPECT_EQ(rec.boxes[0].text, "Unable to load language dll");
  EXPECT_EQ(rec.boxes[0].caption, "Address Book");
  EXPECT_EQ(rec.boxes[0].flags, MB_ICONERROR | MB_TASKMODAL);
  EXPECT_EQ(rec.boxes[0].owner, nullptr);
  EXPECT_EQ(host_.windows, 0);
}

TEST_F(ViewerEntryTest, PlainStartResults) {
  // No printer: no maximum check, no result path test.
  EXPECT_EQ(RunOpenAddressViewer(Args("", 9999, ""), host_), 1);
  EXPECT_EQ(host_.windows, 1);

  EXPECT_EQ(RunOpenAddressViewer(Args("P", 401, resultPath_.c_str()), host_), -1);
  EXPECT_EQ(host_.windows, 1);
  // The refused call released the mutex: the next one runs.  An existing file at
  // the result path is emptied and deleted before the window opens.
  lst::test::WriteFile(resultPath_, "old");
  host_.inWindow = [&] { EXPECT_FALSE(fs::exists(resultPath_)); };
  EXPECT_EQ(RunOpenAddressViewer(Args("P", 400, resultPath_.c_str()), host_), 1);
  EXPECT_EQ(host_.windows, 2);
  EXPECT_STREQ(Session().printerName, "P");
  EXPECT_EQ(Session().maxDestinations, 400u);
  EXPECT_EQ(Session().resultPath, resultPath_);

  // A bad result path: result 1, no window.
  for (const char* bad : {"/no/such/folder/r.dat", "relative.dat", ""})
    EXPECT_EQ(RunOpenAddressViewer(Args("P", 1, bad), host_), 1) << bad;
  EXPECT_EQ(host_.windows, 2);
}

TEST_F(ViewerEntryTest, SelectionStartResults) {
  EXPECT_EQ(RunOpenAddressViewerSuccess(Args("P", 5, ""), host_), 1);  // empty path is bad
  EXPECT_EQ(RunOpenAddressViewerSuccess(Args("", 5, ""), host_), 1);
  EXPECT_EQ(host_.windows, 0);
  EXPECT_EQ(RunOpenAddressViewerSuccess(Args("P", 401, resultPath_.c_str()), host_), -1);

  EXPECT_EQ(RunOpenAddressViewerSuccess(Args("P", 5, resultPath_.c_str(), 2, 1), host_), 1);
  EXPECT_EQ(host_.windows, 1);
  EXPECT_EQ(Session().selectionMode, 1);
  EXPECT_EQ(Session().faxAllowed, 0);  // only the value 1 counts
  EXPECT_EQ(Session().mailAllowed, 1);

  // A later plain start in the same process is not in selection mode.
  EXPECT_EQ(RunOpenAddressViewer(Args("", 0, ""), host_), 1);
  EXPECT_EQ(Session().selectionMode, 0);
  EXPECT_EQ(Session().mailAllowed, 0);

  // A printer name longer than 255 bytes is cut.
  std::string longName(300, 'n');
  EXPECT_EQ(RunOpenAddressViewerSuccess(Args(longName.c_str(), 5, resultPath_.c_str()), host_), 1);
  EXPECT_EQ(std::strlen(Session().printerName), 255u);
}

TEST_F(ViewerEntryTest, AnotherViewerRunning) {
  HANDLE running = CreateMutex(nullptr, TRUE, Str(521).c_str());
  ASSERT_NE(running, nullptr);
  BoxRecorder rec;
  EXPECT_EQ(RunOpenAddressViewer(Args("", 0, ""), host_), 1);
  EXPECT_EQ(RunOpenAddressViewerSuccess(Args("", 0, ""), host_), 1);
  EXPECT_EQ(host_.broughtToFront, 2);
  EXPECT_TRUE(rec.boxes.empty());

  EXPECT_EQ(RunOpenAddressViewer(Args("P", 5, resultPath_.c_str()), host_), 1);
  EXPECT_EQ(RunOpenAddressViewerSuccess(Args("P", 5, resultPath_.c_str()), host_), 0);
  ASSERT_EQ(rec.boxes.size(), 2u);
  for (const auto& box : rec.boxes) {
    EXPECT_EQ(box.text, Str(545));
    EXPECT_EQ(box.caption, "Address Book");
    EXPECT_EQ(box.flags, MB_OK);
  }
  EXPECT_EQ(host_.windows, 0);
  ReleaseMutex(running);
  CloseHandle(running);
  EXPECT_EQ(RunOpenAddressViewer(Args("", 0, ""), host_), 1);
  EXPECT_EQ(host_.windows, 1);
}

}  // namespace
