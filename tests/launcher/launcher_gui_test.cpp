// The launcher program against a calling program's window and a stand-in viewer.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "tests/harness/harness.h"
#include "tests/ui/ui_test_support.h"

namespace fs = std::filesystem;

namespace lst::test {
namespace {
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
    return launcher.Wait(20000);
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

TEST_F(LauncherProgramTest, StandAloneFromAFolderWithAPlusInItsPath) {
  std::string folder = root_ + "/inst+all";
  fs::create_directories(folder);
  fs::create_directory_symlink(common_, fs::path(folder) / "Common");
  EXPECT_EQ(RunProgram(InstallProgramIn(folder), {}), lst::launch::kCompleted);
  EXPECT_EQ(ReadLines(coreLog_), std::vector<std::string>{"OpenAddressViewer||4294967295|"});
}
}  // namespace
}  // namespace lst::test
