// The Upload submenu, the start mode, the default book and sorting, without windows.
#include "core/window/furniture_logic.h"

#include <gtest/gtest.h>

#include "common/start_book.h"
#include "core/window/list_sort.h"
#include "core/window/viewer_session.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "tests/harness/harness.h"

using namespace lst::core;

namespace {

// These registry paths live under HKEY_CURRENT_USER. Put creates them with RegCreateKeyEx when
// first written, so the test needs no keys to exist beforehand.
const char* kDevices = "Software\\Test\\Device";
const char* kSettings = "Software\\Test\\Settings";

class FurnitureLogicTest : public lst::test::ListaraTest {
 protected:
  // The reset runs after the harness SetUp, so each test starts with freshly reset module state.
  void SetUp() override {
    ListaraTest::SetUp();
    ResetModuleState();
  }
  // Put writes one REG_SZ value and creates the key if it is missing. The size is value.size() +
  // 1, so the stored string keeps its terminating NUL. A failing ASSERT_EQ here returns only from
  // Put, not from the test.
  void Put(const char* keyPath, const std::string& name, const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
              (LONG)ERROR_SUCCESS);
    RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
  }
};

TEST_F(FurnitureLogicTest, UploadMenuFromTheDeviceList) {
  // No device key: the grayed placeholder alone.
  EXPECT_TRUE(BuildUploadMenu(kDevices, kSettings).placeholderOnly);
  // A key without "Name0": the same.
  Put(kDevices, "Name1", "orphan");
  EXPECT_TRUE(BuildUploadMenu(kDevices, kSettings).placeholderOnly);

  // 130 names: only Name0 to Name127 are listed.
  for (int n = 0; n < 130; ++n) {
    // Writing Name0 to Name129 overwrites the orphan Name1 from above, so every index from 0 to
    // 129 has a name.
    Put(kDevices, "Name" + std::to_string(n), "dev" + std::to_string(n));
    Put(kDevices, "Address" + std::to_string(n), "10.0.0." + std::to_string(n));
  }
  UploadMenu menu = BuildUploadMenu(kDevices, kSettings);
  EXPECT_FALSE(menu.placeholderOnly);
  ASSERT_EQ(menu.names.size(), 128u);
  EXPECT_EQ(menu.names[127], "dev127");
  // Nothing has been written to kSettings yet, and entry 0 is checked.
  EXPECT_EQ(menu.checked, 0);

  // "Last RetName" equal to Name0 only: entry 0 whatever its address.
  Put(kSettings, "Last RetName", "dev0");
  Put(kDevices, "Last Selected IP", "10.0.0.99");
  EXPECT_EQ(BuildUploadMenu(kDevices, kSettings).checked, 0);

  // Name and address both match: the later match wins; addresses are read whole.
  std::string longIp = "fe80:0000:0000:0000:0000:0000:0000:0001%interface7";  // > 44 bytes
  // Name3 and Name5 both equal "twin" and carry the same address. The expected 5 therefore comes
  // from the later of the two matches.
  Put(kSettings, "Last RetName", "twin");
  Put(kDevices, "Name3", "twin");
  Put(kDevices, "Name5", "twin");
  Put(kDevices, "Address3", longIp);
  Put(kDevices, "Address5", longIp);
  Put(kDevices, "Last Selected IP", longIp);
  EXPECT_EQ(BuildUploadMenu(kDevices, kSettings).checked, 5);
  // Cut at 44 bytes the two would differ from a stored prefix.
  Put(kDevices, "Last Selected IP", longIp.substr(0, 43));
  EXPECT_EQ(BuildUploadMenu(kDevices, kSettings).checked, 0);
}

TEST_F(FurnitureLogicTest, StartModeFromTheIniFile) {
  char text[260];
  // This read happens before the test writes the file itself. It fixes the return code for that
  // case at 2.
  std::string ini = install_ + "/lststart.ini";
  EXPECT_EQ(lst::ReadStartBookValue(ini.c_str(), "Start", "StartMode", text), 2);
  // Every content without a non-empty StartMode value returns rc 13 and mode 0. With a value, rc
  // is 0, and DecodeStartMode keeps only 2 and 3, so 12, 0 and 4 all give mode 0.
  struct Case {
    const char* content;
    int rc;
    int mode;
  } cases[] = {
      {"", 13, 0},
      {"[Other]\nx=1\n", 13, 0},
      {"[Start]\n", 13, 0},
      {"[Start]\nOther=1\n", 13, 0},
      {"[Start]\nStartMode=\n", 13, 0},
      {"[Start]\nStartMode=2\n", 0, 2},
      {"[Start]\nStartMode=3\n", 0, 3},
      {"[Start]\nStartMode=12\n", 0, 0},
      {"[Start]\nStartMode=0\n", 0, 0},
      {"[Start]\nStartMode=4\n", 0, 0},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same file, so no earlier content reaches the next read.
    lst::test::WriteFile(ini, c.content);
    int rc = lst::ReadStartBookValue(ini.c_str(), "Start", "StartMode", text);
    EXPECT_EQ(rc, c.rc) << c.content;
    EXPECT_EQ(lst::DecodeStartMode(rc, text), c.mode) << c.content;
  }
  // The start book by start mode, outside and in selection mode.
  EXPECT_TRUE(StartsWithDefaultBook(2, false));
  EXPECT_FALSE(StartsWithDefaultBook(2, true));
  EXPECT_FALSE(StartsWithDefaultBook(3, false));
  EXPECT_TRUE(StartsWithDefaultBook(3, true));
  EXPECT_TRUE(StartsWithDefaultBook(1, true));
  EXPECT_FALSE(StartsWithDefaultBook(0, true));
  EXPECT_FALSE(SavesDefaultOnClose(3));
}

TEST(DefaultBookTest, StoredTextsAndSavedCodes) {
  // Only the exact stored texts map to the device or import node. A trailing space, an empty text
  // or an unknown code all fall back to kNodePrivate.
  EXPECT_EQ(DefaultBookNode("1003"), kNodeDevice);
  EXPECT_EQ(DefaultBookNode("1007"), kNodeImport);
  for (const char* other : {"1001", "1003 ", "", "1008", "abc"})
    EXPECT_EQ(DefaultBookNode(other), kNodePrivate) << other;

  // Root and find are given by the item. Every other case is given by the kind, where a group or
  // contact kind maps to its book's code, and 0 with 0 gives 0.
  struct Case {
    int32_t item, kind, code;
  } cases[] = {
      {kNodeRoot, 0, kNodeRoot},
      {0, kNodeImportGroups, kNodeImport},  // a group node under the import book
      {0, kNodeOneTouch, kNodeDevice},
      {0, kNodeMapiGroups, kNodeMapi},
      {0, kNodeOutlookContacts, kNodeOutlook},
      {kNodeFind, 0, kNodeFind},
      {0, kNodePrivateContacts, kNodePrivate},
      {0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(BookCodeToSave(c.item, c.kind), c.code) << c.kind;
}

TEST(SortTest, CompareUnderCodePages) {
  ResetModuleState();
  // Only ItemName is filled, so every comparison below is decided by the name field.
  auto row = [](const char* name) { return ContactListItem{name, "", "", ""}; };
  struct Case {
    int codePage;
    ContactListItem a, b;
    int sign;
  } cases[] = {
      {1252, row("Smith"), row("smith"), 0},
      {1252, row("adams"), row("Baker"), -1},
      {1252, row("\xC9t\xE9"), row("\xE9t\xE9"), -1},  // only ASCII letters fold
      {932, row("\x83\x41"), row("\x83\x61"), -1},    // double-byte: by code
      {932, row("\x83\x61"), row("\x83\x41"), 1},
      {932, row("\x83\x61x"), row("\x83\x61X"), 0},
      {65001, row("\xC3\xA9" "a"), row("\xC3\xA9" "A"), 0},
      {65001, row("z"), row("\xC3\xA9"), -1},
  };
  for (const Case& c : cases) {
    // The scope sets the code page for one case. ResetAnsiCodePage follows it so the compare picks
    // up the new page, and the call after the loop drops the last one.
    lst::test::CodePageScope scope(c.codePage);
    lst::cp::ResetAnsiCodePage();
    int r = CompareListItems(&c.a, &c.b, kFieldName);
    // (r > 0) - (r < 0) reduces any result to -1, 0 or 1, so only the sign is compared.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.codePage << " " << c.a.ItemName;
  }
  lst::cp::ResetAnsiCodePage();
}

// The row compare agrees with the platform's compare on texts that share
// prefixes, differ in case and hold multibyte characters.
TEST(SortTest, CompareAgreesWithThePlatformCompare) {
  ResetModuleState();
  const char bytes[] = {'a', 'A', 'b', 'z', ' ', '\x83', '\x61', '\x41', '\xC3', '\xA9', '\xE9'};
  uint32_t seed = 7;
  // The fixed seed and linear congruential step make the 60000 pairs (3 code pages x 20000)
  // identical on every run, so a failing pair can be reproduced.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int codePage : {1252, 932, 65001}) {
    lst::test::CodePageScope scope(codePage);
    lst::cp::ResetAnsiCodePage();
    for (int i = 0; i < 20000; ++i) {
      std::string x = "Prefix ", y = "Prefix ";
      for (int n = next() % 12; n > 0; --n) x += bytes[next() % sizeof bytes];
      for (int n = next() % 12; n > 0; --n) y += bytes[next() % sizeof bytes];
      // For one draw in three, y becomes the first half of x plus y's random tail. substr(7) drops
      // y's 7-byte "Prefix ", so the two texts share a longer prefix.
      if (next() % 3 == 0) y = x.substr(0, x.size() / 2) + y.substr(7);
      ContactListItem a{x, "", "", ""}, b{y, "", "", ""};
      int r = CompareListItems(&a, &b, kFieldName);
      int want = lst::cp::CompareNoCase(x.c_str(), y.c_str());
      ASSERT_EQ((r > 0) - (r < 0), (want > 0) - (want < 0)) << codePage << " [" << x << "] [" << y << "]";
    }
  }
  lst::cp::ResetAnsiCodePage();
}

TEST(SortTest, OrderFieldsAndGroupLists) {
  ResetModuleState();
  // Each field orders the rows differently: by name a, b, c; by the second field 3, 2, 1; by
  // e-mail x@, y@, z@; by the fourth field c, b, a.
  ContactListItem a{"a", "3", "x@", "c"}, b{"b", "2", "y@", "b"}, c{"c", "1", "z@", "a"};
  std::vector<ContactListItem*> rows{&b, &c, &a};
  auto names = [&] {
    std::string s;
    for (auto* r : rows) s += r->ItemName;
    return s;
  };
  SortListItems(rows, kFieldName);
  EXPECT_EQ(names(), "abc");
  SortListItems(rows, kFieldFax);
  EXPECT_EQ(names(), "cba");
  SortListItems(rows, kFieldFurigana);
  EXPECT_EQ(names(), "cba");
  // The order is now descending: by e-mail z@ comes first, and by name c comes first, so both give
  // cba.
  TheApp().m_bSortAscending = 0;
  SortListItems(rows, kFieldEmail);
  EXPECT_EQ(names(), "cba");
  SortListItems(rows, kFieldName);
  EXPECT_EQ(names(), "cba");
  // A group list by fax or e-mail: all rows equal, their order kept.
  TheApp().m_bSortAscending = 1;
  TheApp().m_bSortingGroups = 1;
  // The rows are put back to b, c, a. With group sorting on, sorting by fax leaves that order
  // unchanged.
  rows = {&b, &c, &a};
  SortListItems(rows, kFieldFax);
  EXPECT_EQ(names(), "bca");
  EXPECT_EQ(CompareListItems(&a, &b, 7), 0);
  // The reset here clears the sort flags set above, so later tests do not inherit them.
  ResetModuleState();
}

TEST(SortTest, HeaderClicks) {
  ResetModuleState();
  CLSTDllApp& app = TheApp();
  // checks mirrors the menu's check marks. ApplyColumnClick updates both checks and the app's sort
  // field and direction.
  SortChecks checks;
  checks.name = checks.ascending = true;
  checks.furiganaExists = true;
  // Name, ascending: a click sorts descending, a second ascending again.
  EXPECT_TRUE(ApplyColumnClick(kFieldName, checks));
  EXPECT_EQ(app.m_bSortAscending, 0);
  EXPECT_TRUE(checks.descending && !checks.ascending);
  ApplyColumnClick(kFieldName, checks);
  EXPECT_EQ(app.m_bSortAscending, 1);
  // Name descending, then Fax: by fax, still descending.
  ApplyColumnClick(kFieldName, checks);
  ApplyColumnClick(kFieldFax, checks);
  EXPECT_EQ(app.m_nSortField, kFieldFax);
  EXPECT_EQ(app.m_bSortAscending, 0);
  EXPECT_TRUE(checks.fax && !checks.name && checks.descending);
  // Furigana checked, then Name: Furigana unchecked whatever the code page.
  ApplyColumnClick(kFieldFurigana, checks);
  EXPECT_TRUE(checks.furigana && !checks.fax);
  {
    // The scope is limited to this block, so code page 1252 applies only to this one click.
    lst::test::CodePageScope scope(1252);
    ApplyColumnClick(kFieldName, checks);
  }
  EXPECT_TRUE(checks.name);
  EXPECT_FALSE(checks.furigana);
  // Other columns do nothing.
  EXPECT_FALSE(ApplyColumnClick(4, checks));
  EXPECT_FALSE(ApplyColumnClick(-1, checks));
  ResetModuleState();
}

}  // namespace
