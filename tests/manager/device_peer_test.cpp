// The device book end to end: the real fax book engine walks the device
// simulator over SNMP v1 and v3, and the import fills the device book.
#include <gtest/gtest.h>

#include "tests/manager/book_fixture.h"
#include "tests/manager/peer_settings.h"
#include "tests/manager/store_view.h"
#include "tests/peers/device/device_sim.h"

namespace {
using lst::test::BoxRecorder;
using lst::test::ByDisplayName;
using lst::test::DeviceSim;
using lst::test::GetText;
using lst::test::kDeviceKey;
using lst::test::kSettingsKey;
using lst::test::SetText;
using lst::test::StoreView;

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
  void UseV3() { lst::test::UseV3(InCommon("lstcrypt.so"), InProfile("device.id")); }
  std::unique_ptr<DeviceSim> sim_;
};

TEST_F(DevicePeerTest, SimulatedBookLandsInTheDeviceBook) {
  struct {
    const char* address;
    bool v3;
  } cases[] = {{"127.0.0.1", false}, {"::1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    FreshDataFolder();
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

    ContactRecord annRecord{};
    lst::test::ExpectSalesAndMusicBook(common_, "12", "30", 3u, &annRecord);
    const ContactRecord* ann = &annRecord;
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

// Names the ANSI code page cannot hold arrive with a "?" for each UTF-16 unit,
// so no such contact is taken for a blank one and left out.
TEST_F(DevicePeerTest, NamesOfOtherScriptsArriveWithQuestionMarks) {
  lst::test::CodePageScope cp(1252);
  std::string why;
  ASSERT_TRUE(sim_->StartWithJson(R"({
    "sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1",
    "objects": {
      "1.3.6.1.4.1.32473.2.3.50.1.3.22.1.2.3.1.1": {"type": "string", "value": "20240203050709"},
      "1.3.6.1.4.1.32473.2.3.50.1.3.22.2.2.3.1.1": {"type": "string", "value": "20240203050710"}
    },
    "groups": [],
    "contacts": [
      {"3": "Ann Lee", "4": "0311112222", "10": "Lee", "11": "Ann", "37": 1},
      {"3": "Σωκράτης", "4": "0311110002", "10": "Παπαδόπουλος", "11": "Σωκράτης", "37": 2},
      {"3": "Иван Петров", "4": "0311110003", "10": "Петров", "11": "Иван", "37": 3},
      {"3": "山田 太郎", "22": "yamada@example.com", "10": "山田", "11": "太郎",
       "29": "Café 😀", "37": 4},
      {"3": "Zofia Łódź", "4": "0311110005", "10": "Łódź", "11": "Zofia", "37": 5}
    ]
  })", &why)) << why;
  SetText(kDeviceKey, "Address0", "127.0.0.1");
  SetText(kDeviceKey, "Name0", "Sim device");
  SetText(kSettingsKey, "Last Retrieved", "");
  BoxRecorder rec;
  EXPECT_EQ(Import("Device Address Book"), 1);
  EXPECT_TRUE(rec.boxes.empty()) << (rec.boxes.empty() ? "" : rec.boxes[0].text);

  auto contacts = StoreView(common_).Contacts("PublicConDB", true);
  std::vector<std::string> rows;
  for (const ContactRecord& c : contacts)
    rows.push_back(std::string(c.FirstName) + "|" + c.LastName + "|" + c.DisplayName + "|" +
                   c.CompanyName + "|" + c.FirstFaxNumber + c.EmailAddress);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "Ann|Lee|Ann Lee||0311112222",
                      "????????|????????????|????????||0311110002",
                      "????|??????|???? ??????||0311110003",
                      "??|??|?? ??|Caf\xe9 ??|yamada@example.com",
                      "Zofia|?\xf3" "d?|Zofia ?\xf3" "d?||0311110005",
                  }));
}
}  // namespace
