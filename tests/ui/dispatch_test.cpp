#include "common/ui/dispatch.h"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/ui/msgbox_wx.h"
#include "platform/msgbox.h"
#include "tests/harness/harness.h"
#include "tests/ui/ui_test_support.h"

namespace lst::test {
namespace {
class WxDispatchTest : public ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    StartWxForTest();
  }
};

TEST_F(WxDispatchTest, CallAfterRunsOnTheWxThreadInOrder) {
  const auto uiThread = std::this_thread::get_id();
  std::vector<int> order;
  std::atomic<bool> offThread{false};
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i)
      lst::ui::CallAfter([&, i] {
        if (std::this_thread::get_id() != uiThread) offThread = true;
        order.push_back(i);
      });
  });
  lst::ui::PumpUntil([&] { return order.size() == 3; });
  worker.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(offThread);
}

TEST_F(WxDispatchTest, CallAndWaitGivesTheResultAndTheException) {
  const auto uiThread = std::this_thread::get_id();
  std::atomic<bool> done{false};
  int value = 0;
  bool threw = false;
  std::thread worker([&] {
    value =
        lst::ui::CallAndWaitFor([&] { return std::this_thread::get_id() == uiThread ? 42 : -1; });
    try {
      lst::ui::CallAndWait([] { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
      threw = true;
    }
    done = true;
  });
  lst::ui::PumpUntil([&] { return done.load(); });
  worker.join();
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(threw);
  // On the wx thread itself it runs at once.
  EXPECT_EQ(lst::ui::CallAndWaitFor([] { return 7; }), 7);
}

TEST_F(WxDispatchTest, WorkerWaitsForTheAnswerOfABoxShownOnTheWxThread) {
  auto previous = lst::SetMessageBoxHandler(&lst::ui::ShowWxMessageBox);
  std::atomic<bool> done{false};
  int answer = 0;
  std::thread worker([&] {
    answer = MessageBox(nullptr, "Delete?", "Address Book", MB_YESNO | MB_ICONQUESTION);
    done = true;
  });
  wxTEST_DIALOG(lst::ui::PumpUntil([&] { return done.load(); }), ExpectBox(wxID_YES, [](auto* box) {
                  EXPECT_EQ(box->GetMessage().utf8_string(), "Delete?");
                }));
  worker.join();
  EXPECT_EQ(answer, IDYES);
  lst::SetMessageBoxHandler(previous);
}
}  // namespace
}  // namespace lst::test
