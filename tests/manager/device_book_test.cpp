// The device branch of GetAddressBook with a fax book engine that returns a
// given code, over list files laid out by the test.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/registry.h"
#include "tests/manager/book_fixture.h"
#include "tests/manager/device_lists.h"
#include "tests/manager/store_view.h"

namespace {
using lst::JoinPath;
using lst::test::BoxRecorder;
using lst::test::ByDisplayName;
using lst::test::ContactLine;
using lst::test::GroupLine;
using lst::test::StoreView;
using lst::test::WriteFile;

constexpr const char* kDeviceBook = "Device Address Book";
constexpr const char* kDeviceKey = "Software\\KANDRELDATA\\Discovery\\Listara";
constexpr const char* kSettingsKey = "Software\\KANDRELDATA\\Listara\\Settings";
// IPX has no transport: the time stamps fail at once.
constexpr const char* kAddress = "00000001:000000000001";

void SetText(const char* keyPath, const char* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

void SetDword(const char* keyPath, const char* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

std::string GetText(const char* keyPath, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return "<no key>";
  char buf[300] = {};
  DWORD type = 0, size = sizeof buf - 1;
  LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buf) : "<missing>";
}

class DeviceBookTest : public lst::test::ManagerTest {
 public:
  void SetUp() override {
    ManagerTest::SetUp();
    std::string engine = InCommon("lstfaxmib.so");
    ::unlink(engine.c_str());
    ASSERT_EQ(::symlink(FAKE_ENGINE_PATH, engine.c_str()), 0);
    SetText(kDeviceKey, "Address0", kAddress);
    SetText(kDeviceKey, "Name0", "Sim device");
    SetDword(kSettingsKey, "TimeOut", 1);
    Engine(100);
  }
  void TearDown() override {
    unsetenv("LISTARA_FAKE_ENGINE_RESULT");
    ManagerTest::TearDown();
  }
  void Engine(int code) { setenv("LISTARA_FAKE_ENGINE_RESULT", std::to_string(code).c_str(), 1); }
  std::string GroupList() const { return InProfile("fax_groupSnmpLst_Group.dat"); }
  std::string ContactList() const { return InProfile("fax_SnmpLst_Contact.dat"); }
  void Lists(const std::string& groups, const std::string& contacts) {
    WriteFile(GroupList(), groups);
    WriteFile(ContactList(), contacts);
  }
  void ExpectListsGone() const {
    EXPECT_FALSE(lst::FileExists(GroupList()));
    EXPECT_FALSE(lst::FileExists(ContactList()));
  }
};

TEST_F(DeviceBookTest, EngineResultTable) {
  struct {
    int code;
    char result;
    const char* box;          // "" for none
    size_t contacts, groups;  // what the store then holds
    int transmissionType;     // of the contact stored, -1 when none
  } cases[] = {
      {-101, 0, "The fax address book could not be downloaded from the device.", 0, 0, -1},
      {-102, 0, "The device address cannot be used.", 0, 0, -1},
      {-103, 0, "The device reported an SNMP error.", 0, 0, -1},
      {-104, 0, "A file could not be written.", 0, 0, -1},
      {-105, 0, "An internal error occurred.", 0, 0, -1},
      {-106, 0, "The device did not answer in time.", 0, 0, -1},
      {-107, 1, "", 0, 0, -1},
      {-108, 1, "", 0, 1, -1},
      {-109, 1, "", 1, 0, 0},
      {100, 1, "", 1, 1, 0},
      {101, 1, "", 1, 1, 7},
      {0, 0, "An address book file could not be opened.", 0, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::system(("rm -rf '" + InProfile("Listara") + "'").c_str());
    lst::MakeDirs(InProfile("Listara"));
    if (c.code != 0)
      Lists(GroupLine(1, 1, 4, "Team"), ContactLine("Ann", "Lee", 1).Set(24, "7").Text());
    Engine(c.code);
    BoxRecorder rec;
    EXPECT_EQ(Import(kDeviceBook), c.result);
    if (*c.box == '\0') {
      EXPECT_TRUE(rec.boxes.empty()) << (rec.boxes.empty() ? "" : rec.boxes[0].text);
    } else {
      ASSERT_EQ(rec.boxes.size(), 1u);
      EXPECT_EQ(rec.boxes[0].text, c.box);
      EXPECT_TRUE(rec.boxes[0].flags & MB_ICONERROR);
    }
    ExpectListsGone();
    StoreView store(common_);
    auto contacts = store.Contacts("PublicConDB", true);
    EXPECT_EQ(contacts.size(), c.contacts);
    EXPECT_EQ(store.Groups("PublicGrpDB").size(), c.groups);
    if (c.transmissionType >= 0 && !contacts.empty()) {
      EXPECT_EQ(contacts[0].TransmissionType, c.transmissionType);
    }
    if (c.result == 1) {
      EXPECT_TRUE(store.Exists(profile_, "PublicConDB"));
      EXPECT_TRUE(store.Exists(profile_, "PublicGrpDB"));
    }
  }
  // The engine was handed the device's address, and the device was recorded.
  EXPECT_EQ(lst::test::ReadFile(InProfile("fake_engine_address.txt")), kAddress);
  EXPECT_EQ(GetText(kSettingsKey, "Last Retrieved"), kAddress);
  EXPECT_EQ(GetText(kSettingsKey, "Last RetName"), "Sim device");
  EXPECT_EQ(GetText(kSettingsKey, "ContFile Time"), "");  // not readable over IPX
  EXPECT_EQ(GetText(kSettingsKey, "GrpFile Time"), "");
}

TEST_F(DeviceBookTest, GroupsMembershipsAndKinds) {
  Lists(GroupLine(5, 1, 12, "Sales", "SALES") + GroupLine(5, 2, 12, "Sales", "SALES") +
            GroupLine(7, 1, 30, "Music") + GroupLine(9, 1, 31, "Third") +
            GroupLine(9, 2, 12, "Sales", "SALES"),
        ContactLine("Ann", "Lee", 5).Text() + ContactLine("Bob", "Roe", 7).Text() +
            ContactLine("Cy", "Doe", 9).Text() + ContactLine("Dee", "Ray", 11).Text());
  BoxRecorder rec;
  EXPECT_EQ(Import(kDeviceBook), 1);
  EXPECT_TRUE(rec.boxes.empty()) << (rec.boxes.empty() ? "" : rec.boxes[0].text);
  ExpectListsGone();
  StoreView store(common_);
  auto contacts = store.Contacts("PublicConDB", true);
  ASSERT_EQ(contacts.size(), 4u);
  const ContactRecord* ann = ByDisplayName(contacts, "Ann Lee");
  const ContactRecord* bob = ByDisplayName(contacts, "Bob Roe");
  const ContactRecord* cy = ByDisplayName(contacts, "Cy Doe");
  ASSERT_TRUE(ann && bob && cy);
  EXPECT_EQ(ann->GroupDestinationKinds[0], 5);
  EXPECT_EQ(ann->GroupDestinationKinds[1], 0);
  EXPECT_EQ(bob->GroupDestinationKinds[1], 1);
  EXPECT_EQ(cy->GroupDestinationKinds[2], 1);
  EXPECT_EQ(cy->GroupDestinationKinds[0], 2);

  auto groups = store.Groups("PublicGrpDB");
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].name, "Sales");
  EXPECT_EQ(groups[0].key, 1);
  EXPECT_EQ(groups[0].reading, "SALES");
  EXPECT_EQ(groups[0].extra, "12");
  EXPECT_EQ(groups[1].extra, "30");
  // Ann once in group 1; Cy in group 3 (mode 2) and then in group 1 (mode 4).
  EXPECT_EQ(groups[0].members, (std::vector<int>{ann->ContactKey, cy->ContactKey}));
  EXPECT_EQ(groups[1].members, (std::vector<int>{bob->ContactKey}));
  EXPECT_EQ(groups[2].members, (std::vector<int>{cy->ContactKey}));
}

TEST_F(DeviceBookTest, AGroupLineWithoutItsReadingCountsOnlyForAKnownGroup) {
  // The line without its ninth separator.
  auto noReading = [](int member, int group) {
    std::string line = GroupLine(member, 1, group, "G" + std::to_string(group));
    return line.substr(0, line.size() - 4) + "READ\n";
  };
  Lists(GroupLine(5, 1, 12, "Sales") + noReading(7, 12) + noReading(9, 40) +
            GroupLine(9, 1, 50, "Next"),
        ContactLine("Ann", "Lee", 5).Text() + ContactLine("Bob", "Roe", 7).Text() +
            ContactLine("Cy", "Doe", 9).Text());
  EXPECT_EQ(Import(kDeviceBook), 1);
  StoreView store(common_);
  auto contacts = store.Contacts("PublicConDB", true);
  const ContactRecord* ann = ByDisplayName(contacts, "Ann Lee");
  const ContactRecord* bob = ByDisplayName(contacts, "Bob Roe");
  const ContactRecord* cy = ByDisplayName(contacts, "Cy Doe");
  ASSERT_TRUE(ann && bob && cy);
  auto groups = store.Groups("PublicGrpDB");
  ASSERT_EQ(groups.size(), 2u);  // group 40 is not created
  EXPECT_EQ(groups[0].members, (std::vector<int>{ann->ContactKey, bob->ContactKey}));
  EXPECT_EQ(bob->GroupDestinationKinds[0], 1);
  EXPECT_EQ(groups[1].extra, "50");
  EXPECT_EQ(groups[1].members, (std::vector<int>{cy->ContactKey}));
  EXPECT_EQ(cy->GroupDestinationKinds[1], 1);
}

TEST_F(DeviceBookTest, MoreThan200GroupsKeepsTheFirst200AndTheContacts) {
  std::string groups;
  for (int g = 1; g <= 205; ++g)
    groups += GroupLine(g == 205 ? 2 : 1, 1, 1000 + g, "G" + std::to_string(g));
  Lists(groups, ContactLine("Ann", "Lee", 1).Text() + ContactLine("Bob", "Roe", 2).Text());
  BoxRecorder rec;
  EXPECT_EQ(Import(kDeviceBook), 1);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text,
            "An address book holds at most 200 groups. The remaining groups were not added.");
  EXPECT_TRUE(rec.boxes[0].flags & MB_ICONWARNING);
  ExpectListsGone();
  StoreView store(common_);
  EXPECT_EQ(store.Groups("PublicGrpDB").size(), 200u);
  auto contacts = store.Contacts("PublicConDB", true);
  ASSERT_EQ(contacts.size(), 2u);
  const ContactRecord* bob = ByDisplayName(contacts, "Bob Roe");
  ASSERT_NE(bob, nullptr);
  for (int k = 0; k < 400; ++k) EXPECT_EQ(bob->GroupDestinationKinds[k], 0) << k;
}

TEST_F(DeviceBookTest, NameTestTx7731AndDamagedLines) {
  lst::test::CodePageScope cp(932);
  std::string kanji20;
  for (int i = 0; i < 20; ++i) kanji20 += "\x93\xFA";
  std::string contacts =
      ContactLine("", "", 1).Set(12, "Front desk").Text() +        // no names, a display name
      ContactLine("", "", 2).Set(6, "").Text() +                   // nothing at all
      ContactLine("\x81\x40", "Lee", 3).Text() +                   // a blank first name
      ContactLine("a/ */b", "Roe", 4).Set(17, "pw/ */x").Text() +  // escaped separators
      ContactLine("x" + kanji20, "Long", 5).Text() +               // 41 bytes into 32
      ContactLine("Too", "Long", 6).Set(9, std::string(2100, 'n')).Text() +
      "Ann/*/Lee/*/cut short\n";
  struct {
    DWORD tx7731;
    std::vector<std::string> shown;
  } cases[] = {
      // Code page 932: the last name first.
      {0, {"Roe a/*/b", "Long x" + kanji20.substr(0, 30)}},
      {1, {"Front desk", "Lee \x81\x40", "Roe a/*/b", "Long x" + kanji20.substr(0, 30)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tx7731);
    std::system(("rm -rf '" + InProfile("Listara") + "'").c_str());
    lst::MakeDirs(InProfile("Listara"));
    SetDword(kSettingsKey, "TX7731", c.tx7731);
    Lists("", contacts);
    EXPECT_EQ(Import(kDeviceBook), 1);
    StoreView store(common_);
    auto stored = store.Contacts("PublicConDB", true);
    std::vector<std::string> shown;
    for (const auto& r : stored) shown.push_back(r.DisplayName);
    EXPECT_EQ(shown, c.shown);
    if (const ContactRecord* roe = ByDisplayName(stored, "Roe a/*/b")) {
      EXPECT_STREQ(roe->Password, "pw/*/x");
    }
  }
}

TEST_F(DeviceBookTest, RegistryAndModuleFailures) {
  struct {
    const char* what;
    int index;
    void (*arrange)(DeviceBookTest&);
    const char* box;  // "" for none
    UINT icon;
  } cases[] = {
      {"nothing to fetch", -2, [](DeviceBookTest&) {}, "", 0},
      {"no device chosen", -1, [](DeviceBookTest&) {},
       "No device has been selected. Choose a device first.", MB_ICONWARNING},
      {"no such device", 3, [](DeviceBookTest&) {},
       "The settings could not be read or written.", MB_ICONERROR},
      {"no settings key", 0,
       [](DeviceBookTest&) { RegDeleteTree(HKEY_CURRENT_USER, kSettingsKey); },
       "The settings could not be read or written.", MB_ICONWARNING},
      {"engine missing", 0, [](DeviceBookTest& t) { ::unlink(t.InCommon("lstfaxmib.so").c_str()); },
       "The fax address book engine could not be loaded.", MB_ICONERROR},
      {"store missing", 0, [](DeviceBookTest& t) { ::unlink(t.InCommon("lststore.so").c_str()); },
       "The contact store library could not be loaded.", MB_ICONERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetDword(kSettingsKey, "TimeOut", 1);
    c.arrange(*this);
    BoxRecorder rec;
    EXPECT_EQ(Import(kDeviceBook, static_cast<unsigned>(c.index)), 0);
    if (*c.box == '\0') {
      EXPECT_TRUE(rec.boxes.empty());
    } else {
      ASSERT_EQ(rec.boxes.size(), 1u);
      EXPECT_EQ(rec.boxes[0].text, c.box);
      EXPECT_EQ(rec.boxes[0].flags & 0xF0, c.icon);
    }
  }
}

TEST_F(DeviceBookTest, AStoreFileThatCannotBeOpenedStopsTheImport) {
  for (const char* blocked : {"PublicGrpDB", "PublicConDB"}) {
    SCOPED_TRACE(blocked);
    std::system(("rm -rf '" + InProfile("Listara") + "'").c_str());
    lst::MakeDirs(JoinPath(InProfile("Listara"), blocked));  // a folder where the file belongs
    Lists(GroupLine(1, 1, 4, "Team"), ContactLine("Ann", "Lee", 1).Text());
    BoxRecorder rec;
    EXPECT_EQ(Import(kDeviceBook), 0);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "An address book file could not be opened.");
    ExpectListsGone();
  }
}
}  // namespace
