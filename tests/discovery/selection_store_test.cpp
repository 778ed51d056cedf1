// DeviceSelection written in one transaction and read back; "LastDiscovered".
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include "discovery/frame.h"
#include "discovery/selection_store.h"
#include "platform/registry.h"
#include "tests/discovery/seek_fixture.h"
#include "tests/harness/harness.h"

namespace {

using namespace lst::seek;

class SelectionStoreTest : public lst::test::SeekModuleTest {
 protected:
  void SetUp() override {
    SeekModuleTest::SetUp();
    // Both keys depend on the language object, which must be usable.
    SeekLanguage lang(kModuleMode);
    ASSERT_TRUE(lang.ok());
    key_ = DeviceSelectionKey(kModuleMode, lang);
    last_ = LastDiscoveredKey(kModuleMode, lang);
  }
  // The exact bytes of a value, "<none>" when missing.
  std::string Raw(const char* name) {
    RegKey k;
    char buf[600];
    DWORD size = sizeof buf, type = 0;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, &k.h) != ERROR_SUCCESS ||
        RegQueryValueEx(k.h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
            ERROR_SUCCESS)
      return "<none>";
    return std::string(buf, size);
  }
  std::vector<std::string> ValueNames(const std::string& key) {
    std::vector<std::string> names;
    RegKey k;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k.h) != ERROR_SUCCESS)
      return names;
    char name[300];
    // Enumerates indexes from 0 until the first failure, trimming each name to the length that was
    // returned.
    for (DWORD i = 0;; ++i) {
      DWORD size = sizeof name;
      if (RegEnumValue(k.h, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      names.emplace_back(name, size);
    }
    return names;
  }
  static DeviceRow Row(const std::string& n) {
    // Row "2" is the only one marked V3.
    return {"Name " + n, "10.77.0." + n, n == "2" ? "V3" : "V1/V2", "Room " + n, "Sim Model " + n};
  }
  std::string key_, last_;
};

TEST_F(SelectionStoreTest, KeysOfTheProduct) {
  EXPECT_EQ(key_, "Software\\KANDRELDATA\\Discovery\\Listara");
  EXPECT_EQ(last_, "Software\\KANDRELDATA\\Discovery\\LastDiscovered");
}

// The older four-row selection leaves nothing behind: value names start again at 0, and "Name3" is
// gone.
TEST_F(SelectionStoreTest, RowsSelectionAndSettingsReplaceTheOldKey) {
  // An older, longer selection and a stray value: all replaced.
  DeviceSelection old;
  for (const char* n : {"7", "8", "9", "10"}) old.rows.push_back(Row(n));
  old.selected = 3;
  ASSERT_EQ(WriteDeviceSelection(key_, old), ERROR_SUCCESS);

  DeviceSelection s;
  s.rows = {Row("1"), Row("2"), Row("3")};
  s.selected = 1;
  s.port = "LPT-9100";
  s.snmpVersion = 13;
  s.idFile = "/home/u/.listara/.listara.id";
  s.lastSelectedIdFile = "/tmp/chosen.id";
  s.community = "private";
  ASSERT_EQ(WriteDeviceSelection(key_, s), ERROR_SUCCESS);

  EXPECT_EQ(Raw("Name0"), std::string("Name 1", 7));
  EXPECT_EQ(Raw("Address2"), std::string("10.77.0.3", 10));
  EXPECT_EQ(Raw("SNMP Version1"), std::string("V3", 3));
  EXPECT_EQ(Raw("Location1"), std::string("Room 2", 7));
  EXPECT_EQ(Raw("Model2"), std::string("Sim Model 3", 12));
  EXPECT_EQ(Raw("Name3"), "<none>");
  // selected is 1, so the Last Selected values are copied from Row("2").
  EXPECT_EQ(Raw("Last Selected IP"), std::string("10.77.0.2", 10));
  EXPECT_EQ(Raw("Last Selected Name"), std::string("Name 2", 7));
  EXPECT_EQ(Raw("Last Selected SNMP Version"), std::string("V3", 3));
  EXPECT_EQ(Raw("Last Selected Location"), std::string("Room 2", 7));
  EXPECT_EQ(Raw("Last Selected Model"), std::string("Sim Model 2", 12));
  EXPECT_EQ(Raw("Last Selected Port"), std::string("LPT-9100", 9));
  DWORD v13 = 13;
  // SNMPVersion is stored as a raw 4-byte number rather than as text.
  EXPECT_EQ(Raw("SNMPVersion"), std::string(reinterpret_cast<char*>(&v13), 4));
  EXPECT_EQ(Raw("IDFilePath"), s.idFile);  // no terminating zero
  EXPECT_EQ(Raw("LastSelectedIDFilePath"), s.lastSelectedIdFile);
  EXPECT_EQ(Raw("SNMPCommunityName"), std::string("private", 8));

  // Read back last-first; stored again unchanged they come back reversed once more.
  std::vector<DeviceRow> back = ReadDeviceRows(key_);
  EXPECT_EQ(back, (std::vector<DeviceRow>{Row("3"), Row("2"), Row("1")}));
}

TEST_F(SelectionStoreTest, NoSelectionAndEmptyList) {
  DeviceSelection s;
  s.rows = {Row("1"), Row("2")};
  ASSERT_EQ(WriteDeviceSelection(key_, s), ERROR_SUCCESS);
  // With no selected row there are no Last Selected values, yet the rows are still written.
  EXPECT_EQ(Raw("Last Selected IP"), "<none>");
  EXPECT_EQ(ReadDeviceRows(key_).size(), 2u);

  ASSERT_EQ(WriteDeviceSelection(key_, DeviceSelection{}), ERROR_SUCCESS);
  std::vector<std::string> names = ValueNames(key_);
  std::sort(names.begin(), names.end());
  // An empty selection leaves only the two ID file paths and the version.
  EXPECT_EQ(names, (std::vector<std::string>{"IDFilePath", "LastSelectedIDFilePath", "SNMPVersion"}));
  EXPECT_TRUE(ReadDeviceRows(key_).empty());
}

TEST_F(SelectionStoreTest, FailedWriteKeepsTheOldSelectionWhole) {
  DeviceSelection old;
  old.rows = {Row("1")};
  old.selected = 0;
  ASSERT_EQ(WriteDeviceSelection(key_, old), ERROR_SUCCESS);
  // Another writer holds the hive: the replacement fails and changes nothing.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((profile_ + "/.listara/user-hive.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  DeviceSelection next;
  next.rows = {Row("4"), Row("5")};
  EXPECT_NE(WriteDeviceSelection(key_, next), ERROR_SUCCESS);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  // Both the rows and the Last Selected values are unchanged, showing that the replacement is
  // all-or-nothing.
  EXPECT_EQ(ReadDeviceRows(key_), old.rows);
  EXPECT_EQ(Raw("Last Selected IP"), std::string("10.77.0.1", 10));
}

TEST_F(SelectionStoreTest, LastDiscoveredOncePerAddressAndLastSlotReused) {
  // A missing key is not created; nothing is stored.
  SaveLastDiscovered(last_, {"10.77.0.5"});  // key missing: nothing stored
  EXPECT_TRUE(ValueNames(last_).empty());

  RegKey k;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, last_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &k.h, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(k.h, "stale", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
  // Addresses are stored once each, with IPv6 compared without case, so five inputs give three
  // values, 0 to 2, and the stray value is removed.
  SaveLastDiscovered(last_, {"10.77.0.5", "fd77::20", "10.77.0.5", "FD77::20", "10.77.0.6"});
  std::vector<std::string> names = ValueNames(last_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2"}));

  // Fills slots 0 to 1027. Slot i holds 10.1.(i/256).(i%256), so slot 1027 holds 10.1.4.3.
  for (int i = 0; i <= 1027; ++i) {
    std::string a = "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256);
    RegSetValueEx(k.h, std::to_string(i).c_str(), 0, REG_SZ,
                  reinterpret_cast<const BYTE*>(a.c_str()), static_cast<DWORD>(a.size() + 1));
  }
  // With every slot up to 1027 taken, the new address overwrites slot 1027 instead of adding slot
  // 1028.
  WriteLastDiscoveredValue(k.h, "10.77.0.99");
  char buf[64];
  DWORD size = sizeof buf;
  ASSERT_EQ(RegQueryValueEx(k.h, "1027", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(buf, "10.77.0.99");
  // The count stays at 1028, confirming that the last slot was reused.
  EXPECT_EQ(ValueNames(last_).size(), 1028u);
}

}  // namespace
