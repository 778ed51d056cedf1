#include "common/ui/instance.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
  // replyWaitMs: the holder's wait for its window; with `release`, the holder's
  // window is busy until that file exists.
  std::unique_ptr<ChildProcess> StartHolder(const std::string& name, int replyWaitMs,
                                            const std::string& release = "") {
    std::vector<std::string> argv{TestBinaryDir() + "/ui_instance_holder", name, "Viewer", log_,
                                  std::to_string(replyWaitMs)};
    if (!release.empty()) argv.push_back(release);
    auto holder = std::make_unique<ChildProcess>(argv);
    // A GTK program starts slowly in an instrumented build on a busy machine.
    EXPECT_TRUE(WaitForLine(log_, "ready")) << "the holder did not start";
    return holder;
  }
  int Activations() {
    auto lines = ReadLines(log_);
    return static_cast<int>(std::count(lines.begin(), lines.end(), "activate"));
  }
  std::string log_;
};

// A probe's answer passes several threads of two processes: on a busy machine that
// takes longer than a second start waits.  Where a test needs the answer, the
// holder and the probe wait as long as for a start.
TEST_F(InstanceTest, SecondStartFindsTheHolderWhichRestoresItsWindow) {
  auto holder = StartHolder("ListaraViewerMutex", kReadyWaitMs);
  EXPECT_EQ(lst::ui::ProbeRunningInstance("ListaraViewerMutex", kReadyWaitMs),
            static_cast<int>(lst::ui::kInstanceProbe));
  // The window came up before it answered.
  EXPECT_EQ(Activations(), 1);
  EXPECT_TRUE(WaitForLine(log_, "before: shown 0 iconized 0", 0) ||
              WaitForLine(log_, "before: shown 0 iconized 1", 0));
  EXPECT_TRUE(WaitForLine(log_, "shown 1 iconized 0", 0));
  // Another name is another instance.
  EXPECT_EQ(lst::ui::ProbeRunningInstance("OtherMutex", kReadyWaitMs), 0);
}

TEST_F(InstanceTest, NoAnswerFromACrashedOrBusyHolder) {
  {
    auto holder = StartHolder("Crashy", lst::ui::kInstanceProbeWaitMs);
    holder->Kill(SIGKILL);  // leaves its socket file behind
  }
  struct stat st {};
  ASSERT_EQ(stat(lst::ui::InstanceSocketPath("Crashy").c_str(), &st), 0);
  EXPECT_EQ(lst::ui::ProbeRunningInstance("Crashy", kReadyWaitMs), 0);

  // A holder with the product's wait whose window stays busy until released.
  std::remove(log_.c_str());
  std::string release = temp_ + "/release";
  auto busy = StartHolder("Busy", lst::ui::kInstanceProbeWaitMs, release);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(lst::ui::ProbeRunningInstance("Busy"), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  // The holder gives up on its busy window by itself, however long the probe
  // would wait; it serves one probe at a time, so the first was given up before.
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(lst::ui::ProbeRunningInstance("Busy", kReadyWaitMs), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kReadyWaitMs / 2));
  // Once free again, the window does not jump to the front for the probes it missed.
  WriteFile(release, "");
  ASSERT_TRUE(WaitForLine(log_, "free"));
  EXPECT_EQ(Activations(), 0);
  // ... and answers the next probe (asked again while the machine is too busy for
  // the holder's wait).
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
  int answer = 0;
  while (answer == 0 && std::chrono::steady_clock::now() < until)
    answer = lst::ui::ProbeRunningInstance("Busy", kReadyWaitMs);
  EXPECT_EQ(answer, static_cast<int>(lst::ui::kInstanceProbe));
}

TEST_F(InstanceTest, NewHolderReplacesAStaleSocket) {
  std::string path = lst::ui::InstanceSocketPath("Stale");
  std::ofstream(path) << "left over";
  lst::ui::InstanceEndpoint endpoint;
  int activated = 0;
  ASSERT_TRUE(endpoint.Start(
      "Stale", [](UINT m) { return m == lst::ui::kInstanceProbe ? 9785 : 0; },
      [&] { ++activated; }, kReadyWaitMs));
  std::atomic<int> answer{-1};
  std::thread second([&] { answer = lst::ui::ProbeRunningInstance("Stale", kReadyWaitMs); });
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
