// The discovery dialog and the manual selection (under Xvfb) against simulated
// devices behind the lab bridge of the test's own network namespace; and the
// library's discovery exports.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/hyperlink.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "common/ui/dispatch.h"
#include "common/ui/wxstart.h"
#include "discovery/cfg_dialog.h"
#include "discovery/discovery_dlg.h"
#include "discovery/manual_dlg.h"
#include "discovery/selection_store.h"
#include "modules/lstcrypt/lstcrypt.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/discovery/gui_util.h"
#include "tests/discovery/help_window.h"
#include "tests/discovery/seek_fixture.h"
#include "tests/peers/netlab/netlab.h"

namespace {

using namespace lst::seek;
using namespace std::chrono_literals;
using lst::test::SaveScreenshot;

constexpr const char* kDevice = R"({
  "sysDescr": "Lab device", "sysName": "lab", "sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1",
  "objects": {
    "1.3.6.1.2.1.43.5.1.1.16.1": {"type": "string", "value": "LabPrinter"},
    "1.3.6.1.4.1.32473.2.3.50.1.2.3.1.2.1.1": {"type": "string", "value": "LAB-DEVICE"},
    "1.3.6.1.4.1.32473.2.3.50.1.2.3.1.3.1.1": {"type": "string", "value": "Sim Model 14"},
    "1.3.6.1.4.1.32473.2.3.50.1.2.4.1.4.1.1": {"type": "string", "value": "Lab bench"},
    "1.3.6.1.4.1.32473.2.3.50.1.2.4.1.11.1.1": {"type": "integer", "value": 3},
    "1.3.6.1.4.1.32473.2.3.50.1.6.1.2.1.1.7.1.1": {"type": "string", "value": "IP_10.77.0.20"}
  },
  "contacts": []
})";

// Keeps events flowing until pred holds or the time is up; pred's last answer.
bool Wait(const std::function<bool()>& pred, std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  lst::ui::PumpUntil([&] { return pred() || std::chrono::steady_clock::now() > end; });
  return pred();
}

void Click(wxWindow* d, int id) { lst::test::SendCommand(d->FindWindow(id), wxEVT_BUTTON); }

// A real click (XTest) in the middle of r, in w's client coordinates: the pointer
// goes there, and once it is there the button is clicked.
void RealClick(wxWindow* w, const wxRect& r) {
  wxPoint p = w->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
  wxUIActionSimulator sim;
  sim.MouseMove(p);
  ASSERT_TRUE(Wait([&] { return wxGetMousePosition() == p; }, 60s));
  sim.MouseClick();
}

wxTopLevelWindow* ShownWindow(int id) {
  for (wxWindow* w : wxTopLevelWindows)
    if (w->IsShown() && w->GetId() == id) return dynamic_cast<wxTopLevelWindow*>(w);
  return nullptr;
}

std::string RegText(const std::string& key, const char* name) {
  std::string out;
  return ReadRegText(key, name, 600, out) ? out : "<none>";
}

class DiscoveryDialogTest : public lst::test::SeekModuleTest {
 protected:
  void SetUp() override {
    SeekModuleTest::SetUp();
    ASSERT_TRUE(lst::ui::EnsureWx());
    std::string all = root_ + "/allusers";
    mkdir(all.c_str(), 0755);
    setenv("ALLUSERSPROFILE", all.c_str(), 1);
    std::ofstream(all + "/lstseek.ini") << "[BroadcastTimeout]\nTimeoutValue=3\n";
    std::string why;
    ASSERT_TRUE(lab_.Up(&why)) << why;
    for (int host : {20, 21})
      ASSERT_TRUE(lab_.AddAgent(host, kDevice, temp_ + "/agent" + std::to_string(host), &why)) << why;
    SeekLanguage lang(kModuleMode);
    deviceKey_ = DeviceSelectionKey(kModuleMode, lang);
    lastKey_ = LastDiscoveredKey(kModuleMode, lang);
  }
  void TearDown() override {
    unsetenv("ALLUSERSPROFILE");
    SeekModuleTest::TearDown();
  }
  static wxListCtrl* List(wxWindow* d) { return dynamic_cast<wxListCtrl*>(d->FindWindow(CDiscoveryLocal::kList)); }
  static std::string Cell(wxWindow* d, long row, int col) { return List(d)->GetItemText(row, col).ToStdString(); }
  static bool Enabled(wxWindow* d, int id) { return d->FindWindow(id)->IsEnabled(); }
  static void Select(wxWindow* d, long row) {
    List(d)->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  }
  // Rows whose address is one of the lab's IPv4 addresses.
  static std::set<std::string> Ipv4Rows(wxWindow* d) {
    std::set<std::string> a;
    for (long i = 0; i < List(d)->GetItemCount(); ++i)
      if (Cell(d, i, 1).rfind("10.77.0.", 0) == 0) a.insert(Cell(d, i, 1));
    return a;
  }

  // Opens the manual selection and, once it shows, enters the name and the
  // IPv4 address and presses OK.
  static void EnterManual(CDiscoveryLocal& d, const std::string& name, const Ipv4& address) {
    lst::ui::CallAfter([name, address] {
      auto* m = ShownWindow(102);
      ASSERT_NE(m, nullptr);
      dynamic_cast<wxTextCtrl*>(m->FindWindow(CManualSelection::kName))->SetValue(name);
      dynamic_cast<IpAddressCtrl*>(m->FindWindow(CManualSelection::kIpv4Address))->SetAddress(address);
      Click(m, wxID_OK);
    });
    d.OnManualSelection();
  }

  lst::test::NetLab lab_;
  lst::test::BoxRecorder boxes_;
  std::string deviceKey_, lastKey_;
};

TEST_F(DiscoveryDialogTest, RunListsTheLabDevicesAsTheyAreFound) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, lastKey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                           nullptr), ERROR_SUCCESS);
  RegSetValueEx(k, "0", 0, REG_SZ, reinterpret_cast<const BYTE*>("10.9.9.9"), 9);
  RegCloseKey(k);

  auto* d = new CDiscoveryLocal(nullptr, kModuleMode);
  EXPECT_EQ(d->GetTitle(), "Device Discovery");
  EXPECT_EQ(List(d)->GetColumnCount(), 5);
  EXPECT_FALSE(Enabled(d, wxID_OK));
  EXPECT_EQ(d->AnimationFrame(), 1);
  d->Show();
  SaveScreenshot(d, "discovery_idle.png");

  d->OnAction();
  EXPECT_TRUE(d->Running());
  EXPECT_EQ(d->FindWindow(CDiscoveryLocal::kAction)->GetLabel(), "Stop");
  for (int id : {int(wxID_OK), int(wxID_CANCEL), int(CDiscoveryLocal::kAdvanced), int(CDiscoveryLocal::kManual)})
    EXPECT_FALSE(Enabled(d, id)) << id;
  // Rows appear while the run goes on; the animation turns through 2 to 6.
  std::set<int> frames;
  Wait([] { return false; }, 1s);
  bool rowWhileRunning = Wait([&] {
    if (d->Running()) frames.insert(d->AnimationFrame());
    return List(d)->GetItemCount() > 0 && d->Running();
  }, 60s);
  EXPECT_TRUE(rowWhileRunning);
  SaveScreenshot(d, "discovery_running.png");
  EXPECT_TRUE(Wait([&] {
    if (d->Running()) frames.insert(d->AnimationFrame());
    return !d->Running();
  }, 90s));
  EXPECT_EQ(frames.count(1), 0u);
  EXPECT_GE(frames.size(), 3u);
  for (int f : frames) EXPECT_TRUE(f >= 2 && f <= 6) << f;

  EXPECT_EQ(Ipv4Rows(d), (std::set<std::string>{"10.77.0.20", "10.77.0.21"}));
  for (long i = 0; i < List(d)->GetItemCount(); ++i) {
    EXPECT_EQ(Cell(d, i, 0), "LAB-DEVICE");
    EXPECT_EQ(Cell(d, i, 2), "V1/V2");
    EXPECT_EQ(Cell(d, i, 4), "Sim Model 14");
  }
  EXPECT_EQ(d->AnimationFrame(), 1);
  EXPECT_EQ(d->FindWindow(CDiscoveryLocal::kAction)->GetLabel(), "Start");
  EXPECT_EQ(d->FindWindow(CDiscoveryLocal::kStatus)->GetLabel(), SeekLanguage(kModuleMode).Text(21));
  EXPECT_FALSE(Enabled(d, wxID_OK));
  EXPECT_TRUE(Enabled(d, wxID_CANCEL));
  // "LastDiscovered" holds this run's addresses, the old one gone.
  std::set<std::string> stored;
  for (int i = 0; i < List(d)->GetItemCount(); ++i) stored.insert(RegText(lastKey_, std::to_string(i).c_str()));
  EXPECT_EQ(stored.count("10.77.0.20") + stored.count("10.77.0.21"), 2u);
  EXPECT_EQ(stored.count("10.9.9.9"), 0u);

  // Selecting a row asks the device and shows its web page.
  long row = List(d)->FindItem(-1, "10.77.0.21");
  for (long i = 0; i < List(d)->GetItemCount(); ++i)
    if (Cell(d, i, 1) == "10.77.0.21") row = i;
  Select(d, row);
  EXPECT_TRUE(Enabled(d, wxID_OK));
  auto* link = dynamic_cast<wxHyperlinkCtrl*>(d->FindWindow(CDiscoveryLocal::kLink));
  EXPECT_TRUE(link->IsShown());
  EXPECT_EQ(link->GetURL(), "http://10.77.0.21:8080");
  SaveScreenshot(d, "discovery_selected.png");
  for (long i = 0; i < List(d)->GetItemCount(); ++i)
    if (Cell(d, i, 1).find(':') != std::string::npos) {
      Select(d, i);
      EXPECT_EQ(link->GetURL(), "http://[" + Cell(d, i, 1) + "]:8080");
      break;
    }
  EXPECT_TRUE(boxes_.boxes.empty());
  d->EndRuns();
  d->Destroy();
}

TEST_F(DiscoveryDialogTest, StopKeepsTheRowsAndDropsLateOnes) {
  auto* d = new CDiscoveryLocal(nullptr, kModuleMode);
  d->Show();
  d->OnAction();
  ASSERT_TRUE(Wait([&] { return List(d)->GetItemCount() > 0; }, 60s));
  // A close request during a run is ignored.
  d->Close();
  EXPECT_TRUE(d->IsShown());
  EXPECT_TRUE(d->Running());

  d->OnAction();  // Stop
  int kept = List(d)->GetItemCount();
  EXPECT_FALSE(d->Running());
  EXPECT_EQ(d->AnimationFrame(), 1);
  EXPECT_EQ(d->FindWindow(CDiscoveryLocal::kAction)->GetLabel(), "Start");
  auto before = std::chrono::steady_clock::now();
  d->EndRuns();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  Wait([] { return false; }, 4s);
  EXPECT_EQ(List(d)->GetItemCount(), kept);
  d->Destroy();
}

// As a user runs it: Start; the lab's devices are listed while the broadcast
// still listens (its actual pass listens 30 seconds, after the 3-second dummy
// pass); Stop keeps them, and one can be selected.
TEST_F(DiscoveryDialogTest, DevicesAreListedAsTheyAnswerAndStopKeepsThem) {
  std::ofstream(root_ + "/allusers/lstseek.ini", std::ios::trunc)
      << "[BroadcastTimeout]\nTimeoutValue=30\n";
  auto* d = new CDiscoveryLocal(nullptr, kModuleMode);
  d->Show();
  d->Raise();
  ASSERT_TRUE(Wait([&] { return d->IsShownOnScreen(); }, 60s));
  wxWindow* action = d->FindWindow(CDiscoveryLocal::kAction);
  auto start = std::chrono::steady_clock::now();
  RealClick(action, wxRect(action->GetClientSize()));
  ASSERT_TRUE(Wait([&] { return d->Running(); }, 60s));
  EXPECT_TRUE(Wait([&] { return Ipv4Rows(d).size() == 2; }, 60s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 33s);
  EXPECT_TRUE(d->Running());

  RealClick(action, wxRect(action->GetClientSize()));  // Stop
  ASSERT_TRUE(Wait([&] { return !d->Running(); }, 60s));
  d->EndRuns();
  EXPECT_EQ(Ipv4Rows(d), (std::set<std::string>{"10.77.0.20", "10.77.0.21"}));
  long row = -1;
  for (long i = 0; i < List(d)->GetItemCount(); ++i)
    if (Cell(d, i, 1) == "10.77.0.21") row = i;
  ASSERT_GE(row, 0);
  wxRect r;
  List(d)->GetItemRect(row, r);
  RealClick(List(d), r);
  EXPECT_TRUE(Wait([&] { return Enabled(d, wxID_OK); }, 60s));
  EXPECT_EQ(List(d)->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), row);
  d->Destroy();
}

TEST_F(DiscoveryDialogTest, OkStoresTheListAndTheSelectedDevice) {
  DeviceSelection stored;
  stored.rows = {{"A", "10.77.0.99", "V1/V2", "a", "m"},
                 {"B", "10.77.0.20", "V1/V2", "Lab bench", "Sim Model 14"},
                 {"C", "10.77.0.98", "V1/V2", "c", "m"}};
  ASSERT_EQ(WriteDeviceSelection(deviceKey_, stored), ERROR_SUCCESS);

  CDiscoveryLocal d(nullptr, kModuleMode);
  ASSERT_EQ(List(&d)->GetItemCount(), 3);
  EXPECT_EQ(Cell(&d, 0, 0), "C");  // stored rows come back last-first
  lst::ui::CallAfter([&] {
    Select(&d, 1);
    EXPECT_TRUE(Enabled(&d, wxID_OK));
    Click(&d, wxID_OK);
  });
  EXPECT_EQ(d.ShowModal(), wxID_OK);
  EXPECT_EQ(RegText(deviceKey_, "Name0"), "C");
  EXPECT_EQ(RegText(deviceKey_, "Name2"), "A");
  EXPECT_EQ(RegText(deviceKey_, "Last Selected IP"), "10.77.0.20");
  EXPECT_EQ(RegText(deviceKey_, "Last Selected Name"), "B");
  EXPECT_EQ(RegText(deviceKey_, "Last Selected SNMP Version"), "V1/V2");
  EXPECT_EQ(RegText(deviceKey_, "Last Selected Port"), "IP_10.77.0.20");
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(DiscoveryDialogTest, ManualSelectionAddsADeviceOnceAndOkStoresIt) {
  CDiscoveryLocal d(nullptr, kModuleMode);
  ASSERT_EQ(List(&d)->GetItemCount(), 0);
  // Fills the manual dialog once it is up and presses OK.
  auto enter = [&](const char* name, const char* screenshot) {
    lst::ui::CallAfter([=] {
      auto* m = ShownWindow(102);
      ASSERT_NE(m, nullptr);
      if (screenshot) SaveScreenshot(m, screenshot);
      dynamic_cast<wxTextCtrl*>(m->FindWindow(CManualSelection::kName))->SetValue(name);
      dynamic_cast<wxTextCtrl*>(m->FindWindow(CManualSelection::kLocation))->SetValue("Front desk");
      auto* ip = dynamic_cast<IpAddressCtrl*>(m->FindWindow(CManualSelection::kIpv4Address));
      ip->SetAddress({10, 77, 0, 21});
      Click(m, wxID_OK);
    });
    d.OnManualSelection();
  };
  lst::ui::CallAfter([&] {
    // An empty name is refused, the dialog stays open; Cancel adds nothing.
    lst::ui::CallAfter([&] {
      auto* m = ShownWindow(102);
      ASSERT_NE(m, nullptr);
      Click(m, wxID_OK);
      EXPECT_TRUE(m->IsShown());
      Click(m, wxID_CANCEL);
    });
    d.OnManualSelection();
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, SeekLanguage(kModuleMode).Text(51));
    EXPECT_EQ(List(&d)->GetItemCount(), 0);

    enter("Reception", "manual_selection.png");
    ASSERT_EQ(List(&d)->GetItemCount(), 1);
    EXPECT_EQ(Cell(&d, 0, 1), "10.77.0.21");
    EXPECT_EQ(Cell(&d, 0, 2), "V1/V2");
    EXPECT_EQ(Cell(&d, 0, 4), "");
    enter("RECEPTION", nullptr);  // the same device again
    EXPECT_EQ(List(&d)->GetItemCount(), 1);
    ASSERT_EQ(boxes_.boxes.size(), 2u);
    EXPECT_EQ(boxes_.boxes[1].text, SeekLanguage(kModuleMode).Text(60));
    Select(&d, 0);
    Click(&d, wxID_OK);
  });
  EXPECT_EQ(d.ShowModal(), wxID_OK);
  EXPECT_EQ(RegText(deviceKey_, "Name0"), "Reception");
  EXPECT_EQ(RegText(deviceKey_, "Location0"), "Front desk");
  EXPECT_EQ(RegText(deviceKey_, "Last Selected IP"), "10.77.0.21");
}

// Without the SNMPv3 module the dialog starts from the V1/V2 settings, and
// refuses V3 rows.
TEST_F(DiscoveryDialogTest, MissingV3ModuleResetsTheVersionToV1V2) {
  const ToolPaths paths = BuildToolPaths(kModuleMode, PathsFor::Dialog);
  ASSERT_TRUE(WriteVersionAndPaths(paths, 3, paths.idFile, ""));
  // Removed before anything loads it through this folder (a loaded library
  // would be found again by its name).
  ASSERT_TRUE(std::filesystem::remove(common_ + "/" + SeekLanguage(kModuleMode).Text(262)));
  {
    CDiscoveryLocal d(nullptr, kModuleMode);
    EXPECT_TRUE(boxes_.boxes.empty());
    // A V3 row cannot be taken without the module.
    List(&d)->InsertItem(0, "Secure");
    List(&d)->SetItem(0, 1, "10.77.0.20");
    List(&d)->SetItem(0, 2, "V3");
    Select(&d, 0);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, SeekLanguage(kModuleMode).Text(265));
    EXPECT_FALSE(Enabled(&d, wxID_OK));
  }
  EXPECT_EQ(RegText(paths.settingsKey, "SNMPVersion"), "\x1");  // a DWORD's first byte
}

// Help shows the discovery topic, read as HTML.
TEST_F(DiscoveryDialogTest, HelpShowsTheDiscoveryTopic) {
  CDiscoveryLocal d(nullptr, kModuleMode);
  std::string title;
  bool closed = false;
  lst::ui::CallAfter([&] {
    // Runs once the help shows; the help holds the input while it is open, so
    // the user closes it before anything else.
    lst::ui::CallAfter([&] {
      Wait([] { return lst::test::HelpWindowShowing("lstseek_discovery") != nullptr; }, 5s);
      if (wxTopLevelWindow* help = lst::test::HelpWindowShowing("lstseek_discovery")) {
        title = lst::test::HelpPageIn(help)->GetOpenedPageTitle().utf8_string();
        help->Close();
      }
    });
    Click(&d, CDiscoveryLocal::kHelp);
    closed = Wait([] { return lst::test::HelpWindowShowing("lstseek_discovery") == nullptr; }, 5s);
    Click(&d, wxID_CANCEL);
  });
  EXPECT_EQ(d.ShowModal(), wxID_CANCEL);
  EXPECT_EQ(title, "Finding devices");
  EXPECT_TRUE(closed);
  EXPECT_TRUE(boxes_.boxes.empty());
}

// Escape while the help window is open ends the dialog and closes the window.
TEST_F(DiscoveryDialogTest, EscapeWithTheHelpOpenClosesBoth) {
  CDiscoveryLocal d(nullptr, kModuleMode);
  lst::test::EscapeWithTheHelpOpen(d, CDiscoveryLocal::kHelp, "lstseek_discovery");
  EXPECT_TRUE(boxes_.boxes.empty());
}

// A full list takes no manual entry: the box says so and no dialog opens.
TEST_F(DiscoveryDialogTest, ManualSelectionRefusedWhenTheListIsFull) {
  CDiscoveryLocal d(nullptr, kModuleMode);
  for (long i = 0; i < CDiscoveryLocal::kMaxRows; ++i) List(&d)->InsertItem(i, "Full");
  bool opened = false;
  lst::ui::CallAfter([&] {
    if (auto* m = ShownWindow(102)) {
      opened = true;
      Click(m, wxID_CANCEL);
    }
  });
  d.OnManualSelection();
  EXPECT_FALSE(opened);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, SeekLanguage(kModuleMode).Text(47));
  EXPECT_EQ(List(&d)->GetItemCount(), CDiscoveryLocal::kMaxRows);
}

// A numeric caller's Advanced shows the family switches as the Devices rows and
// takes the user's choice back: with the Dogwood row unchecked a run passes the
// lab's Dogwood devices by, checked again it lists them.
TEST_F(DiscoveryDialogTest, AdvancedFamilyChoiceDecidesWhatARunFinds) {
  constexpr int kCaller = 132;
  nCaller = kCaller;
  auto* d = new CDiscoveryLocal(nullptr, kCaller);
  d->Show();
  // Opens Advanced; once it shows, notes its Devices checks, sets the Dogwood
  // row (string 55) and presses OK.
  auto advanced = [&](bool dogwood) {
    std::map<std::string, bool> shown;
    lst::ui::CallAfter([&shown, dogwood] {
      auto* c = ShownWindow(15011);
      ASSERT_NE(c, nullptr);
      auto* rows = dynamic_cast<wxCheckListBox*>(c->FindWindow(CLocalDiscoveryCfgDlg::kDevices));
      if (!dogwood) {
        Click(c, CLocalDiscoveryCfgDlg::kDevicesButton);
        SaveScreenshot(c, "advanced_caller_id.png");
        Click(c, CLocalDiscoveryCfgDlg::kDevicesButton);
      }
      for (unsigned i = 0; i < rows->GetCount(); ++i) {
        shown[rows->GetString(i).utf8_string()] = rows->IsChecked(i);
        if (rows->GetString(i) == "Dogwood devices") rows->Check(i, dogwood);
      }
      Click(c, wxID_OK);
    });
    d->OnAdvanced();
    return shown;
  };
  const std::set<std::string> lab{"10.77.0.20", "10.77.0.21"};
  // A run to its end, or stopped once both lab devices are listed.
  auto run = [&](bool stopOnLab) {
    d->OnAction();
    EXPECT_TRUE(Wait([&] { return !d->Running() || (stopOnLab && Ipv4Rows(d) == lab); }, 90s));
    if (d->Running()) d->OnAction();
    return Ipv4Rows(d);
  };
  // The caller's defaults: every family of caller 132 but the TX7731 row.
  std::map<std::string, bool> first = advanced(false);
  ASSERT_EQ(first.size(), 12u);
  for (const auto& [row, on] : first) EXPECT_EQ(on, row != "TX7731 controllers") << row;
  EXPECT_TRUE(run(false).empty());

  std::map<std::string, bool> second = advanced(true);
  EXPECT_FALSE(second.at("Dogwood devices"));  // the choice was kept
  EXPECT_TRUE(second.at("Cedar devices"));
  EXPECT_EQ(run(true), lab);
  for (long i = 0; i < List(d)->GetItemCount(); ++i) {
    EXPECT_EQ(Cell(d, i, 0), "LAB-DEVICE");
    EXPECT_EQ(Cell(d, i, 2), "V1/V2");
    EXPECT_EQ(Cell(d, i, 3), "Lab bench");
    EXPECT_EQ(Cell(d, i, 4), "Sim Model 14");
  }
  EXPECT_TRUE(boxes_.boxes.empty());
  d->EndRuns();
  d->Destroy();
}

// Over SNMPv1 a manual device must answer with the stored community.
TEST_F(DiscoveryDialogTest, ManualV1DeviceRefusingTheCommunityIsNotAdded) {
  const ToolPaths paths = BuildToolPaths(kModuleMode, PathsFor::Dialog);
  CDiscoveryLocal d(nullptr, kModuleMode);
  auto enter = [&] { EnterManual(d, "Lobby", {10, 77, 0, 21}); };
  lst::ui::CallAfter([&] {
    WriteCommName(paths, "not-the-community", nullptr);
    enter();
    EXPECT_EQ(List(&d)->GetItemCount(), 0);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, SeekLanguage(kModuleMode).Text(246));
    WriteCommName(paths, "public", nullptr);
    enter();
    ASSERT_EQ(List(&d)->GetItemCount(), 1);
    EXPECT_EQ(Cell(&d, 0, 2), "V1/V2");
    EXPECT_EQ(boxes_.boxes.size(), 1u);
    Click(&d, wxID_CANCEL);
  });
  EXPECT_EQ(d.ShowModal(), wxID_CANCEL);
}

TEST_F(DiscoveryDialogTest, CancelWritesTheIdFileBackAsItWasAtOpening) {
  const std::string idFile = CSNMPRegistry(kModuleMode).paths().idFile;
  std::filesystem::create_directories(std::filesystem::path(idFile).parent_path());
  auto make = [&](const char* user, const char* auth) {
    int a = 2, p = 4;
    ASSERT_NE(EncryptIDFileSized(idFile.c_str(), "LST", user, auth, "priv-pass-1", &a, &p, 64), 0);
  };
  make("first", "auth-pass-1");
  CDiscoveryLocal d(nullptr, kModuleMode);
  lst::ui::CallAfter([&] {
    make("changed", "auth-pass-2");  // as the settings dialogs would
    Click(&d, wxID_CANCEL);
  });
  EXPECT_EQ(d.ShowModal(), wxID_CANCEL);
  char text1[64] = {}, user[64] = {}, auth[64] = {}, priv[64] = {};
  int a = 0, p = 0;
  ASSERT_NE(DecryptIDFileSized(idFile.c_str(), text1, user, auth, priv, 64, &a, &p), 0);
  EXPECT_STREQ(user, "first");
  EXPECT_STREQ(auth, "auth-pass-1");
  EXPECT_EQ(a, 2);
  EXPECT_EQ(p, 4);
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(RegText(deviceKey_, "Name0"), "<none>");  // the selection is not touched
}

TEST_F(DiscoveryDialogTest, ManualV3CheckRestoresTheIdFileWhenTheDeviceDoesNotAnswer) {
  const ToolPaths paths = CSNMPRegistry(kModuleMode).paths();
  std::filesystem::create_directories(std::filesystem::path(paths.idFile).parent_path());
  auto make = [](const std::string& file, const char* auth) {
    int a = 2, p = 4;
    ASSERT_NE(EncryptIDFileSized(file.c_str(), "LST", "listara", auth, "priv-pass-1", &a, &p, 64), 0);
  };
  make(paths.backupIdFile, "auth-pass-1");
  auto bytes = [](const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  CDiscoveryLocal d(nullptr, kModuleMode);
  ASSERT_TRUE(WriteVersionAndPaths(paths, 3, paths.idFile, ""));
  make(paths.idFile, "wrong-pass");  // as the SNMP settings button would leave it
  auto enter = [&] { EnterManual(d, "Secure", {10, 77, 0, 20}); };
  lst::ui::CallAfter([&] {
    enter();
    EXPECT_EQ(List(&d)->GetItemCount(), 0);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, SeekLanguage(kModuleMode).Text(211));
    EXPECT_EQ(bytes(paths.idFile), bytes(paths.backupIdFile));  // the old IdFile is back
    enter();  // now with the credentials that work
    ASSERT_EQ(List(&d)->GetItemCount(), 1);
    EXPECT_EQ(Cell(&d, 0, 2), "V3");
    EXPECT_EQ(boxes_.boxes.size(), 1u);
    // A V3 row is not taken while its IdFile cannot be read.
    lst::test::WriteFile(paths.idFile, "damaged");
    Select(&d, 0);
    ASSERT_EQ(boxes_.boxes.size(), 2u);
    EXPECT_EQ(boxes_.boxes[1].text, SeekLanguage(kModuleMode).Text(206));
    EXPECT_FALSE(Enabled(&d, wxID_OK));
    Click(&d, wxID_CANCEL);
  });
  EXPECT_EQ(d.ShowModal(), wxID_CANCEL);
}

// The exports of the built library.
class DiscoveryExportTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    ASSERT_TRUE(lst::ui::EnsureWx());
    stage_ = lst::test::StageDir() + "/Common";
    lib_ = LoadLibrary((stage_ + "/lstseek.so").c_str());
    ASSERT_NE(lib_, nullptr);
    ex_ = GetProc<int (*)(const char*)>(lib_, "DoNetworkDiscoveryEx");
    plain_ = GetProc<int (*)(int, BOOL)>(lib_, "DoNetworkDiscovery");
    ASSERT_TRUE(ex_ && plain_);
  }
  void TearDown() override {
    if (lib_) FreeLibrary(lib_);
    ListaraTest::TearDown();
  }
  std::string stage_;
  HMODULE lib_ = nullptr;
  int (*ex_)(const char*) = nullptr;
  int (*plain_)(int, BOOL) = nullptr;
};

TEST_F(DiscoveryExportTest, RunsOneDialogAtATime) {
  lst::test::BoxRecorder boxes;
  std::string module = stage_ + "/lstseek.mdl";
  std::ifstream in(module, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::string cut = lst::test::WriteFile(temp_ + "/cut.mdl", bytes.substr(0, bytes.size() / 2));
  EXPECT_EQ(ex_((temp_ + "/missing.mdl").c_str()), 0);
  EXPECT_EQ(ex_(cut.c_str()), 0);
  EXPECT_EQ(plain_(5, FALSE), 0);
  EXPECT_EQ(ShownWindow(15010), nullptr);

  int second = -1;
  bool seen = false;
  lst::ui::CallAfter([&] {
    wxTopLevelWindow* d = ShownWindow(15010);
    if (!d) return;
    seen = true;
    SaveScreenshot(d, "discovery_dialog.png");
    second = ex_(module.c_str());
    Click(d, wxID_CANCEL);
  });
  EXPECT_EQ(ex_(module.c_str()), 1);
  EXPECT_TRUE(seen);
  EXPECT_EQ(second, 0);
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
