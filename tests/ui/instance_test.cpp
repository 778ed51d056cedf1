#include "common/ui/instance.h"

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "common/ui/dispatch.h"
#include "tests/harness/harness.h"
#include "tests/ui/ui_test_support.h"

namespace lst::test {
namespace {
class InstanceTest : public ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    StartWxForTest();
    log_ = temp_ + "/holder.log";
  }
  std::unique_ptr<ChildProcess> StartHolder(const std::string& name, bool busy = false) {
    std::vector<std::string> argv{TestBinaryDir() + "/ui_instance_holder", name, "Viewer", log_};
    if (busy) argv.push_back("busy");
    auto holder = std::make_unique<ChildProcess>(argv);
    // A GTK program starts slowly in an instrumented build on a busy machine.
    EXPECT_TRUE(WaitForLine(log_, "ready", 30000)) << "the holder did not start";
    return holder;
  }
  std::string log_;
};

TEST_F(InstanceTest, SecondStartFindsTheHolderWhichRestoresItsWindow) {
  auto holder = StartHolder("ListaraViewerMutex");
  EXPECT_EQ(lst::ui::ProbeRunningInstance("ListaraViewerMutex"),
            static_cast<int>(lst::ui::kInstanceProbe));
  ASSERT_TRUE(WaitForLine(log_, "activate", 200));
  EXPECT_TRUE(WaitForLine(log_, "before: shown 0 iconized 0", 0) ||
              WaitForLine(log_, "before: shown 0 iconized 1", 0));
  EXPECT_TRUE(WaitForLine(log_, "shown 1 iconized 0", 1000));
  // Another name is another instance.
  EXPECT_EQ(lst::ui::ProbeRunningInstance("OtherMutex"), 0);
}

TEST_F(InstanceTest, NoAnswerFromACrashedOrBusyHolder) {
  {
    auto holder = StartHolder("Crashy");
    holder->Kill(SIGKILL);  // leaves its socket file behind
  }
  struct stat st {};
  ASSERT_EQ(stat(lst::ui::InstanceSocketPath("Crashy").c_str(), &st), 0);
  EXPECT_EQ(lst::ui::ProbeRunningInstance("Crashy"), 0);

  std::remove(log_.c_str());
  auto busy = StartHolder("Busy", /*busy=*/true);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(lst::ui::ProbeRunningInstance("Busy"), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  // Once free again, the window does not jump to the front for the probe it missed.
  EXPECT_FALSE(WaitForLine(log_, "activate", 1500));
  EXPECT_EQ(lst::ui::ProbeRunningInstance("Busy"), static_cast<int>(lst::ui::kInstanceProbe));
}

TEST_F(InstanceTest, NewHolderReplacesAStaleSocket) {
  std::string path = lst::ui::InstanceSocketPath("Stale");
  std::ofstream(path) << "left over";
  lst::ui::InstanceEndpoint endpoint;
  int activated = 0;
  ASSERT_TRUE(endpoint.Start(
      "Stale", [](UINT m) { return m == lst::ui::kInstanceProbe ? 9785 : 0; },
      [&] { ++activated; }));
  std::atomic<int> answer{-1};
  std::thread second([&] { answer = lst::ui::ProbeRunningInstance("Stale"); });
  lst::ui::PumpUntil([&] { return answer.load() != -1; });
  second.join();
  EXPECT_EQ(answer, 9785);
  EXPECT_EQ(activated, 1);
  endpoint.Stop();
  struct stat st {};
  EXPECT_NE(stat(path.c_str(), &st), 0) << "the socket is removed when serving stops";
}
}  // namespace
}  // namespace lst::test
