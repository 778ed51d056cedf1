// An install made as scripts/run.sh makes it, started from a shell with nothing
// set up: only DISPLAY, HOME and PATH in the environment.
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher.h"
#include "platform/kobjects.h"
#include "tests/harness/harness.h"
#include "tests/store/store_fixture.h"
#include "tests/ui/ui_test_support.h"

namespace fs = std::filesystem;

namespace lst::test {
namespace {

constexpr const char* kViewerTitle = "Listara Address Book";

// The build tree holding this test program.
fs::path BuildTree() {
  for (fs::path p = TestBinaryDir(); !p.empty() && p != p.root_path(); p = p.parent_path())
    if (fs::exists(p / "CMakeCache.txt")) return p;
  return {};
}

class InstalledStartTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // As scripts/run.sh does: install, then register the folder in the
    // install's own machine hive.
    fs::path tree = BuildTree();
    ASSERT_FALSE(tree.empty());
    folder_ = root_ + "/installed";
    ASSERT_EQ(Run({"cmake", "--install", tree.string(), "--prefix", folder_}), 0);
    ASSERT_EQ(Run({"env", "LISTARA_MACHINE_HIVE=" + folder_ + "/machine-hive.db",
                   (tree / "scripts" / "lstregister").string(), folder_}),
              0);
    ASSERT_TRUE(fs::exists(folder_ + "/Common/lstcore.so"));
    if (ViewerRunsInTheSharedRuntimeFolder())
      GTEST_SKIP() << "a viewer of this user runs without XDG_RUNTIME_DIR: the clean starts "
                      "would find it and end";
  }

  // Without XDG_RUNTIME_DIR the viewers of a user share /tmp/listara-<uid>; one
  // running there holds the single-instance mutex.
  static bool ViewerRunsInTheSharedRuntimeFolder() {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    std::string saved = runtime ? runtime : "";
    unsetenv("XDG_RUNTIME_DIR");
    bool held = false;
    if (HANDLE mutex = OpenMutex(SYNCHRONIZE, FALSE, "ListaraViewerMutex")) {
      DWORD wait = WaitForSingleObject(mutex, 0);
      held = wait == WAIT_TIMEOUT;
      if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) ReleaseMutex(mutex);
      CloseHandle(mutex);
    }
    if (runtime) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    return held;
  }

  static int Run(const std::vector<std::string>& argv) {
    ChildProcess p(argv);
    return p.Wait(kReadyWaitMs);
  }

  // The command line of a program started with only DISPLAY, HOME and PATH.
  std::vector<std::string> Clean(std::vector<std::string> argv) {
    std::string home = root_ + "/home" + std::to_string(++homes_);
    // A private book with a contact: a viewer picking destinations out of no
    // contacts at all says so in a box.
    ContactFileFixture contacts;
    std::strcpy(contacts.Slot(1, "Ann", "Lee").FirstFaxNumber, "0311");
    WriteFile(home + "/Listara/" + kPrivate, contacts.Build());
    // The display's cookie where Xlib looks without XAUTHORITY, as in a user's home.
    if (const char* cookie = getenv("XAUTHORITY"); cookie && fs::exists(cookie))
      fs::copy_file(cookie, home + "/.Xauthority");
    std::vector<std::string> line = {"env", "-i", std::string("DISPLAY=") + getenv("DISPLAY"),
                                      "HOME=" + home, std::string("PATH=") + getenv("PATH")};
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
  }

  // Watches the program's windows until its viewer window is up and `shown`
  // says so, closes the viewer as a user does and waits for the end.  Every
  // other window that comes up meanwhile is a box: its title is kept, it is
  // closed.  Returns the exit code (-1 when it did not end).
  int RunViewer(ChildProcess& program, const std::function<bool()>& shown,
                std::vector<std::string>& boxes) {
    lst::x11::X11Session x;
    EXPECT_TRUE(x.ok());
    bool closing = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
    while (program.pid() > 0 && std::chrono::steady_clock::now() < until) {
      for (const TopLevelWindow& w : TopLevelWindowsOf(x, program.pid())) {
        if (w.title != kViewerTitle) {
          if (AskToClose(x, w.id)) boxes.push_back(w.title);
        } else if (!closing && shown()) {
          closing = AskToClose(x, w.id);
        }
      }
      int code = program.Wait(50);
      if (code >= 0 || program.pid() <= 0) return code;
    }
    return -1;
  }

  std::string folder_;
  int homes_ = 0;
};

// The launcher alone and with the six fields of a calling program, and a calling
// program that loads the viewer library by path: each finds the install, so the
// language module loads and no box comes up.  One after the other: without
// XDG_RUNTIME_DIR every viewer shares one runtime folder.
TEST_F(InstalledStartTest, FindsItsInstallWhateverTheEnvironment) {
  std::string launcher = folder_ + "/lstlaunch";
  {
    SCOPED_TRACE("lstlaunch alone");
    ChildProcess program(Clean({launcher}));
    std::vector<std::string> boxes;
    EXPECT_EQ(RunViewer(program, [] { return true; }, boxes), lst::launch::kCompleted);
    EXPECT_EQ(boxes, std::vector<std::string>{});
  }
  {
    SCOPED_TRACE("lstlaunch with the six fields");
    std::unique_ptr<ChildProcess> caller;
    std::string callerLog = temp_ + "/caller.log";
    ASSERT_NE(StartTestCaller(TESTCALLER_PROGRAM, "Send a fax", callerLog, caller), 0u);
    ChildProcess program(
        Clean({launcher, "+32770+Send a fax+20+" + temp_ + "/picks.dat+1+1"}));
    std::vector<std::string> boxes;
    EXPECT_EQ(RunViewer(program, [] { return true; }, boxes), lst::launch::kCompleted);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_TRUE(WaitForLine(callerLog, "message 32770 0 0"));
  }
  {
    SCOPED_TRACE("a calling program loading Common/lstcore.so");
    std::string log = temp_ + "/tree.log";
    ChildProcess program(Clean({INSTALLED_CALLER_PROGRAM, folder_, log}));
    std::vector<std::string> boxes;
    auto shown = [&] {
      auto lines = ReadLines(log);
      return !lines.empty() && lines.back() == "shown";
    };
    EXPECT_EQ(RunViewer(program, shown, boxes), 0);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    std::vector<std::string> tree = ReadLines(log);
    ASSERT_GE(tree.size(), 4u);
    EXPECT_EQ(tree[0], "Address Book");
    EXPECT_EQ(tree[1], "Private Address Book");
    EXPECT_EQ(tree[2], "Device Address Book");
  }
}

}  // namespace
}  // namespace lst::test
