// CreateEngineAB with its progress dialog (under Xvfb) against the simulator.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <filesystem>

#include "common/ui/dispatch.h"
#include "common/ui/owner.h"
#include "common/ui/wxstart.h"
#include "faxbook/fax_files.h"
#include "platform/dynlib.h"
#include "tests/harness/harness.h"
#include "tests/peers/device/device_sim.h"
#include "tests/ui/ui_test_support.h"

namespace fs = std::filesystem;
using lst::test::DeviceSim;

namespace {

using CreateEngineABFn = int (*)(const char*, HWND);

wxDialog* FindDownloadDialog() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown() && d->FindWindow(1000)) return d;
  return nullptr;
}

class FaxDialogTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    ASSERT_TRUE(lst::ui::EnsureWx());
    sim_ = std::make_unique<DeviceSim>(temp_ + "/device");
    std::string why;
    ASSERT_TRUE(sim_->Start(DeviceSim::Fixture("full"), &why)) << why;
    lib_ = LoadLibrary((common_ + "/lstfaxmib.so").c_str());
    ASSERT_NE(lib_, nullptr);
    create_ = GetProc<CreateEngineABFn>(lib_, "CreateEngineAB");
    ASSERT_NE(create_, nullptr);
  }
  // The full device whose first contact cell is answered only once `release`
  // exists: the download stays in its walk until the test has seen the dialog.
  void StartHeldUntil(const std::string& release) {
    std::string json = lst::test::ReadFile(DeviceSim::Fixture("full"));
    json.insert(json.rfind('}'), R"(, "faults": [{"oid": "1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.3.1.1",
      "kind": "hold", "file": ")" + release + "\"}]");
    std::string why;
    ASSERT_TRUE(sim_->StartWithJson(json, &why)) << why;
  }
  void TearDown() override {
    if (lib_) FreeLibrary(lib_);
    sim_.reset();
    ListaraTest::TearDown();
  }
  std::unique_ptr<DeviceSim> sim_;
  HMODULE lib_ = nullptr;
  CreateEngineABFn create_ = nullptr;
};

TEST_F(FaxDialogTest, DownloadsWhileTheDialogShowsProgress) {
  const std::string release = temp_ + "/release";
  StartHeldUntil(release);
  wxFrame owner(nullptr, wxID_ANY, "owner");
  owner.Show();
  struct Seen {
    wxString title, text, button;
    bool ownedByCaller = false;
  } seen;
  lst::ui::CallAfter([&] {
    if (wxDialog* d = FindDownloadDialog()) {
      seen.title = d->GetTitle();
      seen.text = static_cast<wxStaticText*>(d->FindWindow(1001))->GetLabel();
      seen.button = static_cast<wxButton*>(d->FindWindow(wxID_CANCEL))->GetLabel();
      seen.ownedByCaller = d->GetParent() == &owner;
    }
    lst::test::WriteFile(release, "");
  });
  EXPECT_EQ(create_("127.0.0.1", lst::ui::HandleOf(&owner)), 100);
  EXPECT_EQ(seen.title, "Downloading.....");
  EXPECT_EQ(seen.text, "Downloading contacts from the device.....\n\n Please wait");
  EXPECT_EQ(seen.button, "Cancel");
  EXPECT_TRUE(seen.ownedByCaller);
  std::string contacts = lst::test::ReadFile(lst::faxbook::ContactFilePath());
  EXPECT_EQ(std::count(contacts.begin(), contacts.end(), '\n'), 3);
  EXPECT_EQ(FindDownloadDialog(), nullptr);  // gone once the call returns
}

TEST_F(FaxDialogTest, AnotherProgramsWindowOwnsTheDialog) {
  std::unique_ptr<lst::test::ChildProcess> caller;
  lst::x11::WindowId callerId = lst::test::StartTestCaller(TESTCALLER_PROGRAM, "Download Caller",
                                                           temp_ + "/caller.log", caller);
  ASSERT_NE(callerId, 0u);
  const std::string release = temp_ + "/release";
  StartHeldUntil(release);
  lst::x11::X11Session x;
  lst::x11::WindowId transientFor = 0;
  bool parented = true;
  lst::ui::CallAfter([&] {
    if (wxDialog* d = FindDownloadDialog()) {
      transientFor = x.TransientFor(lst::ui::WindowIdOf(lst::ui::HandleOf(d)));
      parented = d->GetParent() != nullptr;
    }
    lst::test::WriteFile(release, "");
  });
  EXPECT_EQ(create_("127.0.0.1", lst::ui::ToHandle(callerId)), 100);
  EXPECT_EQ(transientFor, callerId);
  EXPECT_FALSE(parented);
}

TEST_F(FaxDialogTest, CancelEndsTheWalkAndKeepsWhatWasRead) {
  // The count answers late, so Cancel comes before the walk.
  std::string why;
  ASSERT_TRUE(sim_->StartWithJson(R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1",
    "contacts": [{"3": "Ann"}], "groups": [{"2": 1, "3": "G1"}],
    "faults": [{"oid": "1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.2.1.1", "kind": "delay",
                "seconds": 1}]})", &why)) << why;
  lst::ui::CallAfter([] {
    if (wxDialog* d = FindDownloadDialog()) {
      wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
      click.SetEventObject(d->FindWindow(wxID_CANCEL));
      d->ProcessWindowEvent(click);
    }
  });
  EXPECT_EQ(create_("127.0.0.1", nullptr), 100);
  // Cancelled before the first row: both lists exist, with no rows.
  EXPECT_EQ(fs::file_size(lst::faxbook::ContactFilePath()), 0u);
  EXPECT_EQ(fs::file_size(lst::faxbook::GroupFilePath()), 0u);
}

// A long walk reports progress many times from the worker while the dialog's
// thread runs; in the thread-checking build this is where a worker that touched
// anything of wx (a weak reference to the gauge) showed up.
TEST_F(FaxDialogTest, ProgressOfALongWalkReachesTheGauge) {
  const int contacts = 150, groups = 20;
  std::string json = R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1", "contacts": [)";
  for (int i = 1; i <= contacts; ++i)
    json += (i > 1 ? "," : "") + std::string(R"({"3": "Name)") + std::to_string(i) + "\"}";
  json += R"(], "groups": [)";
  for (int i = 1; i <= groups; ++i)
    json += (i > 1 ? "," : "") + std::string(R"({"2": )") + std::to_string(i) + R"(, "3": "G)" +
            std::to_string(i) + "\"}";
  json += "]}";
  std::string why;
  ASSERT_TRUE(sim_->StartWithJson(json, &why)) << why;

  int range = 0, value = 0;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (wxDialog* d = FindDownloadDialog()) {
      auto* gauge = static_cast<wxGauge*>(d->FindWindow(1000));
      range = gauge->GetRange();
      value = std::max(value, gauge->GetValue());
    }
  });
  watch.Start(5);
  EXPECT_EQ(create_("127.0.0.1", nullptr), 100);
  watch.Stop();
  EXPECT_EQ(range, contacts + groups);
  EXPECT_GT(value, 0);
  EXPECT_LE(value, range);
  std::string book = lst::test::ReadFile(lst::faxbook::ContactFilePath());
  EXPECT_EQ(std::count(book.begin(), book.end(), '\n'), contacts);
}

}  // namespace
