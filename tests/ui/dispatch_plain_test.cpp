// The dispatcher in a process where wx never starts.
#include <atomic>
#include <thread>
#include <vector>

#include "common/ui/dispatch.h"
#include "tests/harness/harness.h"

namespace lst::test {
namespace {
TEST(PlainDispatch, QueuedWorkRunsOnThePumpingThread) {
  const auto pumpThread = std::this_thread::get_id();
  std::vector<int> order;
  std::atomic<int> offThread{0};
  std::atomic<bool> done{false};
  int waited = 0;
  std::thread worker([&] {
    // Wait until the pump runs, so CallAndWait queues rather than runs here.
    while (lst::ui::IsUiThread()) std::this_thread::yield();
    lst::ui::CallAfter([&] { order.push_back(1); });
    waited = lst::ui::CallAndWaitFor([&] {
      if (std::this_thread::get_id() != pumpThread) ++offThread;
      order.push_back(2);
      return 5;
    });
    done = true;
  });
  lst::ui::PumpUntil([&] { return done.load(); });
  worker.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(waited, 5);
  EXPECT_EQ(offThread, 0);
}

TEST(PlainDispatch, CallAndWaitRunsAtOnceWhenNobodyPumps) {
  int value = 0;
  std::thread worker([&] { value = lst::ui::CallAndWaitFor([] { return 3; }); });
  worker.join();
  EXPECT_EQ(value, 3);
}
}  // namespace
}  // namespace lst::test
