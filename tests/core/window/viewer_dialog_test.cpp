// The main window object itself: its close paths while a worker runs and without
// the language module.
#include <wx/app.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/langmodule.h"
#include "common/ui/dispatch.h"
#include "common/ui/instance.h"
#include "common/ui/wxstart.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/core/window/folder_dialog.h"
#include "tests/core/window/window_script.h"
#include "tests/harness/harness.h"

namespace fs = std::filesystem;
using namespace lst::core;
using lst::test::BoxRecorder;
using lst::test::Command;
using lst::test::Script;

namespace {

// The window with its language module taken from the test's install folder.
class TestDialog : public lst::test::FolderDialog {
 public:
  explicit TestDialog(const std::string& folder) : FolderDialog(folder, "ViewerDialogTest") {}
  bool Show(bool show = true) override {
    if (show) ++shows;
    return CLSTDialog::Show(show);
  }
  int shows = 0;  // calls that show the window
};

class ViewerDialogTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    ResetModuleState();
    ASSERT_TRUE(lst::ui::EnsureWx());
    lang_ = lst::LoadLanguageModule(common_);
    ASSERT_NE(lang_, nullptr);
  }
  void TearDown() override {
    g_bWorkerBusy = 0;
    g_pWorkerCancel = nullptr;
    FreeLibrary(lang_);
    ListaraTest::TearDown();
  }
  bool Announced() {
    HKEY key = nullptr;
    std::string path = lst::ReadLangString(lang_, 516) + "\\AddressBook";
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }
  HMODULE lang_ = nullptr;
};

TEST_F(ViewerDialogTest, WorkerKeepsTheCloseBoxShutExitCancelsAndWaitsForIt) {
  BoxRecorder rec;
  TestDialog dialog(common_);
  std::atomic<uint8_t> cancel{0};
  std::thread worker;
  bool openWhileBusy = false;
  bool workerEndedFirst = false;
  Script script({[&](wxFrame* f) {
                   g_bWorkerBusy = 1;
                   f->Close();  // WM_CLOSE: refused while the worker runs
                   openWhileBusy = f->IsShown() && Announced();
                   return true;
                 },
                 [&](wxFrame* f) {
                   g_pWorkerCancel = &cancel;
                   worker = std::thread([&] {
                     while (cancel.load() == 0)
                       std::this_thread::sleep_for(std::chrono::milliseconds(5));
                     std::this_thread::sleep_for(std::chrono::milliseconds(100));
                     g_bWorkerBusy = 0;
                   });
                   Command(f, kCmdExit);  // cancels the worker and waits for it
                   workerEndedFirst = g_bWorkerBusy.load() == 0;
                   return true;
                 }});
  EXPECT_EQ(dialog.DoModal(), 0);
  worker.join();
  EXPECT_TRUE(script.finished());
  EXPECT_TRUE(openWhileBusy);
  EXPECT_EQ(cancel.load(), 1);
  EXPECT_TRUE(workerEndedFirst);
  EXPECT_FALSE(Announced());
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(ViewerDialogTest, ClosePathEndsTheWindowWithoutTheLanguageModule) {
  BoxRecorder rec;
  TestDialog dialog(common_);
  std::string empty = root_ + "/empty";
  fs::create_directories(empty);
  lst::test::WriteFile(profile_ + "/TempSel.dat", "");
  Script script({[&](wxFrame* f) {
    std::strcpy(dialog.m_szModuleFolder, empty.c_str());
    f->Close();
    return true;
  }});
  EXPECT_EQ(dialog.DoModal(), 0);
  EXPECT_TRUE(script.finished());
  // The texts the close path needs were kept at start-up: it all ran, with no box.
  EXPECT_TRUE(rec.boxes.empty()) << rec.boxes.size() << " boxes, first: " << rec.boxes[0].text;
  EXPECT_FALSE(fs::exists(profile_ + "/TempSel.dat"));
  EXPECT_FALSE(Announced());
  HKEY key = nullptr;
  std::string sticky = lst::ReadLangString(lang_, 517) + "\\Stickiness";
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, sticky.c_str(), 0, KEY_READ, &key),
            (LONG)ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(key, "LSTDialogCheck", nullptr, nullptr, nullptr, nullptr),
            (LONG)ERROR_SUCCESS);
  RegCloseKey(key);
  std::string sort = lst::ReadLangString(lang_, 518);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, sort.c_str(), 0, KEY_READ, &key), (LONG)ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(key, "SortingField", nullptr, nullptr, nullptr, nullptr),
            (LONG)ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(ViewerDialogTest, StoredRectangleWithAnEdgeAtMinusOneIsRestored) {
  BoxRecorder rec;
  std::string sticky = lst::ReadLangString(lang_, 517) + "\\Stickiness";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, sticky.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr),
            (LONG)ERROR_SUCCESS);
  auto put = [&](const char* name, int value) {
    std::string text = std::to_string(value);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  static_cast<DWORD>(text.size() + 1));
  };
  put("LSTDialogLeft", -1);
  put("LSTDialogTop", 80);
  put("LSTDialogRight", 699);
  put("LSTDialogBottom", 620);
  put("LSTDialogCheck", (-1 + 80 + 699 + 620) * 2 / 6);
  RegCloseKey(key);

  TestDialog dialog(common_);
  wxRect placed;
  Script script({[&](wxFrame* f) {
    placed = f->GetRect();
    Command(f, 32783);
    return true;
  }});
  EXPECT_EQ(dialog.DoModal(), 0);
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(placed, wxRect(-1, 80, 700, 540));
}

// A second start asks the running window to come to the front; a window whose
// start-up has not finished, or that has already ended, stays hidden.
TEST_F(ViewerDialogTest, SecondStartShowsNoWindowDuringStartUpOrAfterItsEnd) {
  BoxRecorder rec;
  TestDialog dialog(common_);
  auto secondStart = [] {
    std::atomic<bool> done{false};
    std::thread probe([&] {
      lst::ui::ProbeRunningInstance("ViewerDialogTest", 200);
      done = true;
    });
    lst::ui::PumpUntil([&] { return done.load(); });
    probe.join();
  };
  int showsDuringStartUp = -1;
  dialog.duringStartUp = [&] {
    secondStart();
    showsDuringStartUp = dialog.shows;
  };
  int showsAfterEnd = -1;
  Script script({[&](wxFrame* f) {
    Command(f, 32783);
    int before = dialog.shows;
    secondStart();
    showsAfterEnd = dialog.shows - before;
    return true;
  }});
  EXPECT_EQ(dialog.DoModal(), 0);
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(showsDuringStartUp, 0);
  EXPECT_EQ(showsAfterEnd, 0);
}

}  // namespace
