// The device book fetched from the simulated device when its copy is missing.
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <tuple>

#include "tests/core/window/book_window.h"
#include "tests/harness/file_dialog_answers.h"
#include "tests/peers/box/box_peer.h"
#include "tests/peers/device/device_sim.h"
#include "tests/peers/ftp/ftp_peer.h"

using namespace lst::core;
using lst::test::BookOpeningTest;
using lst::test::BoxRecorder;
using lst::test::DeviceSim;

namespace {

// Cancels every modal dialog that shows while it lives, and tells whether one did.
class ModalCanceller {
 public:
  ModalCanceller() {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      for (wxWindow* top : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(top); d != nullptr && d->IsModal()) {
          offered_ = true;
          d->EndModal(wxID_CANCEL);
        }
    });
    timer_.Start(50);
  }
  bool Offered() const { return offered_; }

 private:
  wxTimer timer_;
  bool offered_ = false;
};

class DeviceDownloadTest : public BookOpeningTest {
 protected:
  void SetUp() override {
    BookOpeningTest::SetUp();
    sim_ = std::make_unique<DeviceSim>(temp_ + "/device");
    std::string why;
    ASSERT_TRUE(sim_->Start(DeviceSim::Fixture("full"), &why)) << why;
    PutText("Software\\KANDRELDATA\\Discovery\\Listara", "Name0", "Sim device");
    PutText("Software\\KANDRELDATA\\Discovery\\Listara", "Address0", "127.0.0.1");
  }
  void TearDown() override {
    sim_.reset();
    BookOpeningTest::TearDown();
  }
  static void PutText(const std::string& path, const char* name, const std::string& value) {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                   nullptr);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
  }
  std::unique_ptr<DeviceSim> sim_;
};

TEST_F(DeviceDownloadTest, FetchedOnceDisabledMeanwhileAndGroupsNeverAskTheDevice) {
  BoxRecorder rec;
  bool sawDisabled = false, sawEnabledDuring = false;
  // A timer runs inside the download's own event loops too.
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (w_ != nullptr && w_->m_bDownloadRunning != 0) {
      bool exitOn = w_->GetMenuBar()->IsEnabled(kCmdExit);
      if (!w_->IsEnabled() && !exitOn) sawDisabled = true;
      if (w_->IsEnabled()) sawEnabledDuring = true;
    }
  });
  watch.Start(2);
  int rows = -1, groupNodes = -1;
  size_t requestsForGroup = 99;
  Run({[&](wxFrame* f) {
    w_->m_nCheckedUploadPosition = 0;
    Select(wxTreeItemId(w_->m_deviceItem));
    rows = Rows();
    EXPECT_TRUE(f->IsEnabled());
    EXPECT_TRUE(w_->GetMenuBar()->IsEnabled(kCmdExit));
    EXPECT_EQ(w_->m_strDeviceAddress, "127.0.0.1");
    wxTreeItemId groups = Child(w_->m_deviceItem, kNodeDeviceGroups);
    groupNodes = static_cast<int>(w_->m_treeCtrl->GetChildrenCount(groups, false));
    // A group node of the device book lists its members without asking the device.
    wxTreeItemIdValue cookie;
    wxTreeItemId group = w_->m_treeCtrl->GetFirstChild(groups, cookie);
    sim_->ClearRequests();
    if (group.IsOk()) Select(group);
    requestsForGroup = sim_->Requests().size();
    EXPECT_EQ(w_->m_nCurrentNodeKind, kNodeDeviceGroups);
    EXPECT_GE(Rows(), 1);
    // The device book again: its copy is listed, the family asked once.
    sim_->ClearRequests();
    Select(wxTreeItemId(w_->m_deviceItem));
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(sim_->Requests().size(), 1u);
    return true;
  }});
  watch.Stop();
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(groupNodes, 2);
  EXPECT_EQ(requestsForGroup, 0u);
  EXPECT_TRUE(sawDisabled);
  EXPECT_FALSE(sawEnabledDuring);
  EXPECT_TRUE(std::filesystem::exists(Path("PublicConDB")));
  for (const auto& b : rec.boxes) ADD_FAILURE() << b.text;
}

TEST_F(DeviceDownloadTest, ASilentDeviceLeavesTheListEmptyAndTheWindowUsable) {
  BoxRecorder rec;
  sim_->Stop();
  int rows = -1;
  // The failed download offers the device choice: the discovery dialog is
  // cancelled when it shows.
  ModalCanceller choice;
  Run({[&](wxFrame* f) {
    w_->m_nCheckedUploadPosition = 0;
    Select(wxTreeItemId(w_->m_deviceItem));
    rows = Rows();
    EXPECT_TRUE(f->IsEnabled());
    EXPECT_TRUE(w_->GetMenuBar()->IsEnabled(kCmdExit));
    EXPECT_EQ(w_->m_bRefreshingDeviceBook, 0);
    return true;
  }});
  EXPECT_TRUE(choice.Offered());
  EXPECT_EQ(rows, 0);
  EXPECT_FALSE(std::filesystem::exists(Path("PublicConDB")));
}

// A book over the contact limit of a device with a backup file comes through
// the manager's FTP way: the backup file, not the SNMP table.
TEST_F(DeviceDownloadTest, BookOverTheLimitComesOverFtp) {
  // The device keeps a backup file (object 38 = 1).
  std::string device = lst::test::ReadFile(DeviceSim::Fixture("full"));
  const std::string backup = "\"1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.38.1.1\": {\"type\": \"integer\", \"value\": ";
  size_t at = device.find(backup + "0}");
  ASSERT_NE(at, std::string::npos);
  device.replace(at, backup.size() + 2, backup + "1}");
  std::string why;
  ASSERT_TRUE(sim_->StartWithJson(device, &why)) << why;
  lst::test::FtpPeer ftp(temp_ + "/ftp");
  ASSERT_TRUE(ftp.Start("lstftp", "ftp-pass-1", &why)) << why;  // the fixture's account
  ftp.SetBackupFile(lst::test::ReadFile(lst::test::SourceDir() + "/tests/manager/fixtures/backup.xbk"));
  lst::test::PutDword(lst::test::kSettingsKey, "FTPContact", 3);  // the simulator holds 3
  BoxRecorder rec;
  int rows = -1, ftpPath = -1;
  Run({[&](wxFrame* f) {
    w_->m_nCheckedUploadPosition = 0;
    Select(wxTreeItemId(w_->m_deviceItem));
    rows = Rows();
    ftpPath = w_->m_probes.m_bFtpPath;
    EXPECT_TRUE(f->IsEnabled());
    return true;
  }});
  EXPECT_EQ(ftpPath, 1);
  EXPECT_EQ(ftp.Logins(), std::vector<std::string>{"login lstftp"});
  EXPECT_EQ(rows, 4);  // the backup file's contacts
  EXPECT_TRUE(std::filesystem::exists(Path("PublicConDB")));
  for (const auto& b : rec.boxes) ADD_FAILURE() << b.text;
}

// A device of the second family hands its book over the box service: the
// window fetches it from the box peer and the manager imports it.
TEST_F(DeviceDownloadTest, SecondFamilyBookComesOverTheBoxService) {
  std::string device = lst::test::ReadFile(DeviceSim::Fixture("full"));
  const std::string id = "1.3.6.1.4.1.32473.2.3.14.1";
  size_t at = device.find(id);
  ASSERT_NE(at, std::string::npos);
  device.replace(at, id.size(), "1.3.6.1.4.1.32473.2.3.50.1");
  // The box service's ports, no TLS, no automatic login.
  const std::string objects = "\"objects\": {";
  at = device.find(objects);
  ASSERT_NE(at, std::string::npos);
  device.insert(at + objects.size(), R"(
    "1.3.6.1.4.1.32473.2.3.50.1.6.1.4.11.1.1.6.1.1": {"type": "integer", "value": 80},
    "1.3.6.1.4.1.32473.2.3.50.1.6.1.23.1.1.2.1.1": {"type": "integer", "value": 0},
    "1.3.6.1.4.1.32473.2.3.50.1.6.1.23.1.1.3.1.1": {"type": "integer", "value": 443},
    "1.3.6.1.4.1.32473.2.3.50.1.3.21.7.1.7.1.1": {"type": "integer", "value": 0},)");
  std::string why;
  ASSERT_TRUE(sim_->StartWithJson(device, &why)) << why;
  lst::test::BoxPeer box(temp_ + "/box");
  std::string book = lst::test::ReadFile(lst::test::SourceDir() + "/tests/manager/fixtures/box.xml");
  ASSERT_TRUE(box.Start("{\"book\": " + lst::test::BoxPeer::JsonString(book) + "}", &why)) << why;
  BoxRecorder rec;
  int rows = -1, ftpPath = -1;
  std::vector<std::string> names;
  // A failed download would offer the device choice.
  ModalCanceller choice;
  Run({[&](wxFrame* f) {
    w_->m_nCheckedUploadPosition = 0;
    Select(wxTreeItemId(w_->m_deviceItem));
    rows = Rows();
    ftpPath = w_->m_probes.m_bFtpPath;
    for (int i = 0; i < Rows(); ++i) names.push_back(w_->m_contactList->GetItemText(i).utf8_string());
    EXPECT_TRUE(f->IsEnabled());
    return true;
  }});
  EXPECT_FALSE(choice.Offered());
  EXPECT_EQ(ftpPath, 0);
  EXPECT_EQ(rows, 2);  // the box book's contacts
  EXPECT_NE(std::find(names.begin(), names.end(), "Ann Lee"), names.end());
  bool fetched = false;
  for (const auto& l : box.Requests())
    if (l.find("/StowlyBox/book/abook.xml") != std::string::npos) fetched = true;
  EXPECT_TRUE(fetched);
  EXPECT_TRUE(std::filesystem::exists(Path("PublicConDB")));
  for (const auto& b : rec.boxes) ADD_FAILURE() << b.text;
}


// Clicks the middle of a screen rectangle with real X input.
void ClickAt(const wxRect& r) {
  wxPoint middle(r.x + r.width / 2, r.y + r.height / 2);
  wxUIActionSimulator sim;
  sim.MouseMove(middle);
  for (int i = 0; i < 200 && wxGetMousePosition() != middle; ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  sim.MouseClick();
}

// In the discovery dialog the failed download offers, picks the row of an
// address and presses OK, with the pointer.
class DeviceChooser {
 public:
  explicit DeviceChooser(const std::string& address) : address_(address) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    timer_.Start(100);
  }
  bool Chosen() const { return stage_ == 2; }

 private:
  void Tick() {
    wxDialog* d = lst::test::ModalDialog(kDiscoveryDialog);
    if (d == nullptr || !d->IsShownOnScreen()) return;
    auto* list = dynamic_cast<wxListCtrl*>(d->FindWindow(kDiscoveryList));
    if (stage_ == 0 && list != nullptr) {
      for (long i = 0; i < list->GetItemCount(); ++i) {
        wxRect row;
        if (list->GetItemText(i, 1).utf8_string() != address_ || !list->GetItemRect(i, row))
          continue;
        ClickAt(wxRect(list->ClientToScreen(row.GetPosition()), row.GetSize()));
        stage_ = 1;
      }
    } else if (stage_ == 1 && d->FindWindow(wxID_OK)->IsEnabled()) {
      ClickAt(d->FindWindow(wxID_OK)->GetScreenRect());
      stage_ = 2;
    }
  }
  static constexpr int kDiscoveryDialog = 15010;
  static constexpr int kDiscoveryList = 1022;
  std::string address_;
  wxTimer timer_;
  int stage_ = 0;
};

// The device does not answer; in the device choice that follows the user picks
// the simulator.  The choice moves the selection to the private book, which is
// listed; the device book then lists the chosen device's book.
TEST_F(DeviceDownloadTest, ChoosingAnotherDeviceAfterAFailedDownload) {
  const char* key = "Software\\KANDRELDATA\\Discovery\\Listara";
  for (auto [n, name, address] : {std::tuple{"0", "Silent", "127.0.0.2"}, {"1", "Sim device", "127.0.0.1"}}) {
    PutText(key, (std::string("Name") + n).c_str(), name);
    PutText(key, (std::string("Address") + n).c_str(), address);
    PutText(key, (std::string("SNMP Version") + n).c_str(), "V1/V2");
  }
  PutText(key, "Last Selected IP", "127.0.0.2");
  PutText(key, "Last Selected Name", "Silent");
  AddNamed("Pat", "Private");
  BoxRecorder rec;
  DeviceChooser chooser("127.0.0.1");
  bool privateSelected = false, deviceSelected = false;
  int privateRows = -1, deviceRows = -1;
  Run({[&](wxFrame* f) {
    w_->m_nCheckedUploadPosition = 0;
    Select(wxTreeItemId(w_->m_deviceItem));
    privateSelected = w_->m_treeCtrl->GetSelection() == wxTreeItemId(w_->m_privateItem);
    privateRows = Rows();
    EXPECT_TRUE(f->IsEnabled());
    Select(wxTreeItemId(w_->m_deviceItem));
    deviceSelected = w_->m_treeCtrl->GetSelection() == wxTreeItemId(w_->m_deviceItem);
    deviceRows = Rows();
    return true;
  }});
  EXPECT_TRUE(chooser.Chosen());
  EXPECT_TRUE(privateSelected);
  EXPECT_EQ(privateRows, 1);
  EXPECT_TRUE(deviceSelected);
  EXPECT_EQ(deviceRows, 3);
  for (const auto& b : rec.boxes) ADD_FAILURE() << b.text;
}

}  // namespace
