// The launcher program against a calling program's window and a stand-in viewer.
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/langmodule.h"
#include "common/ui/instance.h"
#include "launcher/launcher.h"
#include "platform/dynlib.h"
#include "tests/harness/harness.h"
#include "tests/ui/ui_test_support.h"

// Last: Xlib macros clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace lst::test {
namespace {
// Asks every mapped top-level window of the process to close (WM_DELETE_WINDOW).
// A window may go away at any point: the box closes and its program ends.
bool CloseWindowsOf(pid_t pid) {
  lst::x11::X11Session x;
  int closed = 0;
  for (const TopLevelWindow& w : TopLevelWindowsOf(x, pid))
    if (AskToClose(x, w.id)) ++closed;
  return closed > 0;
}

class LauncherProgramTest : public ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    coreLog_ = temp_ + "/core.log";
    callerLog_ = temp_ + "/caller.log";
    setenv("LISTARA_FAKE_CORE_LOG", coreLog_.c_str(), 1);
    fs::remove(fs::path(common_) / "lstcore.so");
    fs::create_symlink(fs::path(TestBinaryDir()) / "launch_fake_core_full.so",
                       fs::path(common_) / "lstcore.so");
    // A copy, not a link: the program finds "Common" beside its own file.
    program_ = InstallProgramIn(install_);
  }
  void TearDown() override {
    unsetenv("LISTARA_FAKE_CORE_LOG");
    ListaraTest::TearDown();
  }
  std::string InstallProgramIn(const std::string& folder) {
    fs::path target = fs::path(folder) / "lstlaunch";
    fs::remove(target);
    fs::copy_file(fs::path(StageDir()) / "lstlaunch", target);
    fs::permissions(target, fs::perms::owner_all);
    return target;
  }
  int RunProgram(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    ChildProcess launcher(args);
    return launcher.Wait(kReadyWaitMs);
  }
  std::unique_ptr<ChildProcess> StartCaller(const std::string& title) {
    auto caller = std::make_unique<ChildProcess>(
        std::vector<std::string>{TESTCALLER_PROGRAM, title, callerLog_});
    EXPECT_TRUE(WaitForLine(callerLog_, "ready"));
    return caller;
  }
  std::string coreLog_, callerLog_, program_;
};

TEST_F(LauncherProgramTest, CallerIsHiddenWhileTheViewerRunsThenShownAndMessaged) {
  auto caller = StartCaller("Fax Sender");
  std::string result = temp_ + "/result.dat";
  EXPECT_EQ(RunProgram(program_, {"+4321+Fax", "Sender+10+" + result + "+1+0"}),
            lst::launch::kCompleted);
  EXPECT_EQ(ReadLines(coreLog_), (std::vector<std::string>{"OpenAddressViewerNew|Fax Sender|10|" +
                                                           result + "|1|0|caller-hidden"}));
  ASSERT_TRUE(WaitForLine(callerLog_, "message 4321 0 0"));
  auto lines = ReadLines(callerLog_);
  auto at = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l); };
  EXPECT_LT(at("unmap"), at("map"));
  EXPECT_LT(at("map"), at("message 4321 0 0"));
}

TEST_F(LauncherProgramTest, UnknownCallerTitleOpensNothing) {
  auto caller = StartCaller("Fax Sender");
  // A blank after the title is part of it.
  EXPECT_EQ(RunProgram(program_, {"+4321+Fax Sender +10+/tmp/r+1+1"}),
            lst::launch::kCallerNotFound);
  EXPECT_FALSE(fs::exists(coreLog_));
  EXPECT_EQ(ReadLines(callerLog_), std::vector<std::string>{"ready"});
}

TEST_F(LauncherProgramTest, StartsWithoutCommonAndShowsItsBox) {
  std::string folder = root_ + "/bare";
  fs::create_directories(folder);
  std::string program = InstallProgramIn(folder);
  bool box = false;
  int code = -1;
  // A child that could not open the test's display under heavy load tells
  // nothing about the box: start it again (at most three times).
  for (int attempt = 0; attempt < 3; ++attempt) {
    ChildProcess launcher({program});
    // The box is up when the program has a window; closing it ends the program.
    pid_t pid = launcher.pid();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
    while (launcher.pid() > 0 && std::chrono::steady_clock::now() < until) {
      if (CloseWindowsOf(pid)) box = true;
      code = launcher.Wait(200);
    }
    if (box || code != lst::launch::kNoDisplay) break;
  }
  EXPECT_TRUE(box);
  EXPECT_EQ(code, lst::launch::kNoLanguageModule);
}

// Where the viewer or the launcher ends without a box, one line on standard
// error says why; what happens otherwise stays.
TEST_F(LauncherProgramTest, SilentEndingsSayWhy) {
  struct Case {
    const char* what;
    std::function<std::string()> arrange;  // gives the "Common" folder to run with
    const char* tail;
    int code;
    std::string line;  // "" for none
    bool viewerCalled;
  };
  std::string runtimeFolder = runtime_ + "/listara";
  std::string longFolder = root_;
  while (longFolder.size() < 270) longFolder += "/a-rather-long-folder-name";
  std::vector<Case> cases = {
      {"a plain start", [&] { return common_ + "/"; }, "", lst::launch::kCompleted, "", true},
      {"a runtime folder not our own",
       [&] {
         fs::create_directories(root_ + "/elsewhere");
         fs::create_directory_symlink(root_ + "/elsewhere", runtimeFolder);
         return common_ + "/";
       },
       "", lst::launch::kCompleted,
       "lstlaunch: the runtime folder " + runtimeFolder +
           " is not a folder of the user's own: the viewer cannot start\n",
       true},
      {"a folder over the path limit",
       [&] {
         fs::create_directories(longFolder);
         for (const char* f : {"lstres6.so", "lstcore.so"})
           fs::create_symlink(fs::read_symlink(fs::path(common_) / f), fs::path(longFolder) / f);
         return longFolder + "/";
       },
       "", lst::launch::kCompleted,
       "lstlaunch: the folder " + longFolder + " is longer than 259 bytes: the viewer cannot start\n",
       true},
      {"no caller window", [&] { return common_ + "/"; }, " +1+Nobody Here+5+/tmp/r+1+1",
       lst::launch::kCallerNotFound, "lstlaunch: no window titled \"Nobody Here\": nothing opened\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(coreLog_);
    fs::remove(runtimeFolder);
    std::string folder = c.arrange();
    BoxRecorder rec;
    testing::internal::CaptureStderr();
    int code = lst::launch::RunLauncher(folder, c.tail);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(err, c.line);
    EXPECT_EQ(fs::exists(coreLog_), c.viewerCalled);
    EXPECT_TRUE(rec.boxes.empty());
  }
}

TEST_F(LauncherProgramTest, StandAloneFromAFolderWithAPlusInItsPath) {
  std::string folder = root_ + "/inst+all";
  fs::create_directories(folder);
  fs::create_directory_symlink(common_, fs::path(folder) / "Common");
  EXPECT_EQ(RunProgram(InstallProgramIn(folder), {}), lst::launch::kCompleted);
  EXPECT_EQ(ReadLines(coreLog_), std::vector<std::string>{"OpenAddressViewer||4294967295|"});
}
TEST_F(LauncherProgramTest, NoDisplayIsAFailureAndOpensNothing) {
  std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  unsetenv("DISPLAY");
  int code = RunProgram(program_, {});
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_EQ(code, lst::launch::kNoDisplay);
  EXPECT_FALSE(fs::exists(coreLog_));
}

// With the real viewer library: the first start opens the viewer, whose window
// answers the instance probe; a second start finds it and ends at once.
TEST_F(LauncherProgramTest, RealViewerSecondStartEndsAtOnceAndClosingEndsTheRun) {
  fs::path real = fs::path(StageDir()) / "Common" / "lstcore.so";
  if (!fs::exists(real)) GTEST_SKIP() << "the viewer library is not built";
  fs::remove(fs::path(common_) / "lstcore.so");
  fs::create_symlink(real, fs::path(common_) / "lstcore.so");
  HMODULE language = lst::LoadLanguageModule(common_);
  ASSERT_NE(language, nullptr);
  std::string mutexName = lst::ReadLangString(language, 521);
  FreeLibrary(language);

  ChildProcess first({program_});
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
  while (lst::ui::ProbeRunningInstance(mutexName) != static_cast<int>(lst::ui::kInstanceProbe)) {
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the viewer window did not open";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(RunProgram(program_, {}), lst::launch::kCompleted);

  // Closing the viewer's window ends the first start's run.
  ASSERT_TRUE(CloseWindowsOf(first.pid()));
  EXPECT_EQ(first.Wait(kReadyWaitMs), lst::launch::kCompleted);
}
}  // namespace
}  // namespace lst::test
