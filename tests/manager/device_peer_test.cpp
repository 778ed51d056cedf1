// The device book end to end: the real fax book engine walks the device
// simulator over SNMP v1 and v3, and the import fills the device book.
#include <gtest/gtest.h>

#include "modules/lstcrypt/lstcrypt.h"
#include "platform/registry.h"
#include "tests/manager/book_fixture.h"
#include "tests/manager/store_view.h"
#include "tests/peers/device/device_sim.h"

namespace {
using lst::test::BoxRecorder;
using lst::test::ByDisplayName;
using lst::test::DeviceSim;
using lst::test::StoreView;

constexpr const char* kDeviceKey = "Software\\KANDRELDATA\\Discovery\\Listara";
constexpr const char* kSettingsKey = "Software\\KANDRELDATA\\Listara\\Settings";

// Groups 12 (members 5 by fax and by e-mail) and 30 (member 7 by fax); contacts
// 5, 7 and one in no group.
constexpr const char* kDevice = R"({
  "sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1",
  "objects": {
    "1.3.6.1.4.1.32473.2.3.50.1.3.22.1.2.3.1.1": {"type": "string", "value": "20240203050709"},
    "1.3.6.1.4.1.32473.2.3.50.1.3.22.2.2.3.1.1": {"type": "string", "value": "20240203050710"}
  },
  "contacts": [
    {"3": "Ann Lee", "4": "0311112222", "5": 2, "8": 5, "10": "Lee", "11": "Ann", "16": 0,
     "17": 0, "22": "ann@example.com", "24": 2, "26": 140, "29": "Kandrel Ltd", "37": 1},
    {"3": "Bob Roe", "4": "0322223333", "8": 7, "10": "Roe", "11": "Bob", "16": 1, "37": 2},
    {"3": "Cy Doe", "4": "0333334444", "8": 0, "10": "Doe", "11": "Cy", "37": 3}
  ],
  "groups": [
    {"2": 1, "3": "Sales", "4": "SALES", "8": 5, "9": 1, "10": 12},
    {"2": 2, "3": "Sales", "4": "SALES", "8": 5, "9": 2, "10": 12},
    {"2": 3, "3": "Music", "4": "MUSIC", "8": 7, "9": 1, "10": 30}
  ]
})";

void SetText(const char* path, const char* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

std::string GetText(const char* path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char buf[300] = {};
  DWORD type = 0, size = sizeof buf - 1;
  LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buf) : "<missing>";
}

class DevicePeerTest : public lst::test::ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    sim_ = std::make_unique<DeviceSim>(temp_ + "/device");
    std::string why;
    ASSERT_TRUE(sim_->StartWithJson(kDevice, &why)) << why;
  }
  void TearDown() override {
    sim_.reset();
    ManagerTest::TearDown();
  }
  void UseV3() {
    HMODULE crypto = LoadLibrary(InCommon("lstcrypt.so").c_str());
    ASSERT_NE(crypto, nullptr);
    auto encrypt = GetProc<EncryptIDFileSizedFn>(crypto, "EncryptIDFileSized");
    ASSERT_NE(encrypt, nullptr);
    std::string path = InProfile("device.id");
    int auth = 2, priv = 4;
    ASSERT_NE(encrypt(path.c_str(), "TAG", DeviceSim::kUserSha, DeviceSim::kAuthPassword,
                      DeviceSim::kPrivPassword, &auth, &priv, kIdFileTextSize),
              0);
    FreeLibrary(crypto);
    SetText(kDeviceKey, "Last Selected SNMP Version", "V3");
    SetText(kDeviceKey, "IDFilePath", path);
  }
  std::unique_ptr<DeviceSim> sim_;
};

TEST_F(DevicePeerTest, SimulatedBookLandsInTheDeviceBook) {
  struct {
    const char* address;
    bool v3;
  } cases[] = {{"127.0.0.1", false}, {"::1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    std::system(("rm -rf '" + InProfile("Listara") + "'").c_str());
    lst::MakeDirs(InProfile("Listara"));
    SetText(kDeviceKey, "Address0", c.address);
    SetText(kDeviceKey, "Name0", "Sim device");
    SetText(kSettingsKey, "Last Retrieved", "");
    if (c.v3) UseV3();

    BoxRecorder rec;
    EXPECT_EQ(Import("Device Address Book"), 1);
    EXPECT_TRUE(rec.boxes.empty()) << (rec.boxes.empty() ? "" : rec.boxes[0].text);
    EXPECT_FALSE(lst::FileExists(InProfile("fax_SnmpLst_Contact.dat")));
    EXPECT_FALSE(lst::FileExists(InProfile("fax_groupSnmpLst_Group.dat")));
    EXPECT_EQ(GetText(kSettingsKey, "Last Retrieved"), c.address);
    EXPECT_EQ(GetText(kSettingsKey, "Last RetName"), "Sim device");
    EXPECT_EQ(GetText(kSettingsKey, "ContFile Time"), "20240203050709");
    EXPECT_EQ(GetText(kSettingsKey, "GrpFile Time"), "20240203050710");

    StoreView store(common_);
    auto groups = store.Groups("PublicGrpDB");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Sales");
    EXPECT_EQ(groups[0].reading, "SALES");
    EXPECT_EQ(groups[0].extra, "12");
    EXPECT_EQ(groups[1].name, "Music");
    EXPECT_EQ(groups[1].extra, "30");
    auto contacts = store.Contacts("PublicConDB", true);
    ASSERT_EQ(contacts.size(), 3u);
    const ContactRecord* ann = ByDisplayName(contacts, "Ann Lee");
    const ContactRecord* bob = ByDisplayName(contacts, "Bob Roe");
    ASSERT_TRUE(ann && bob);
    EXPECT_EQ(ann->GroupDestinationKinds[0], 5);
    EXPECT_EQ(bob->GroupDestinationKinds[1], 1);
    EXPECT_EQ(groups[0].members, (std::vector<int>{ann->ContactKey}));
    EXPECT_EQ(groups[1].members, (std::vector<int>{bob->ContactKey}));
    // Options in device numbering, converted: ECM 2 -> 1, transmission 0 -> 1,
    // line 0 -> 2, resolution 2 -> 1, page width 140 -> 1.
    EXPECT_EQ(ann->ErrorCorrectionMode, 1);
    EXPECT_EQ(ann->TransmissionType, 1);
    EXPECT_EQ(ann->LineSelection, 2);
    EXPECT_EQ(ann->Resolution, 1);
    EXPECT_EQ(ann->PageWidth, 1);
    EXPECT_STREQ(ann->EmailAddress, "ann@example.com");
    EXPECT_STREQ(ann->CompanyName, "Kandrel Ltd");
    EXPECT_STREQ(ann->OneTouchId, "1");
  }
}
}  // namespace
