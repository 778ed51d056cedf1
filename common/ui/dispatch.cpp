/*
 * Runs work on the wx thread from any thread. Without a wx application, work goes into one
 * process-wide queue that PumpUntil drains on the pumping thread. The queue's pumping field counts
 * active pumps across threads, and t_pumpDepth marks the pumping thread itself. CallAndWait uses
 * both to decide whether to run work in place or queue it.
 */
#include "common/ui/dispatch.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace lst::ui {
namespace {
// Work queued while no wx runs, drained by PumpUntil.
struct PlainQueue {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::function<void()>> items;
  int pumping = 0;
};
PlainQueue& Plain() {
  static PlainQueue q;
  return q;
}
thread_local int t_pumpDepth = 0;

bool WxRunning() { return wxTheApp != nullptr; }

// Runs queued plain work; true when any ran.
bool DrainPlain() {
  auto& q = Plain();
  bool ran = false;
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(q.mu);
      // The lock is dropped before fn runs, so the work can queue more items, which this loop then
      // drains too.
      if (q.items.empty()) return ran;
      fn = std::move(q.items.front());
      q.items.pop_front();
    }
    fn();
    ran = true;
  }
}

class PollTimer : public wxTimer {
 public:
  PollTimer(wxEventLoopBase& loop, const std::function<bool()>& done) : loop_(loop), done_(done) {}
  void Notify() override {
    if (done_()) loop_.ScheduleExit();
  }

 private:
  wxEventLoopBase& loop_;
  // A reference to the caller's predicate, valid only while PumpUntil's nested loop runs.
  const std::function<bool()>& done_;
};
}  // namespace

bool IsUiThread() {
  if (WxRunning()) return wxThread::IsMain();
  // With no wx, a thread inside PumpUntil is the UI thread, and when no thread pumps, every thread
  // counts as it.
  if (t_pumpDepth > 0) return true;
  std::lock_guard<std::mutex> lock(Plain().mu);
  return Plain().pumping == 0;
}

void CallAfter(std::function<void()> fn) {
  if (WxRunning()) {
    wxTheApp->CallAfter(std::move(fn));
    return;
  }
  auto& q = Plain();
  {
    std::lock_guard<std::mutex> lock(q.mu);
    q.items.push_back(std::move(fn));
  }
  q.cv.notify_all();
}

void CallAndWait(const std::function<void()>& fn) {
  if (IsUiThread()) {
    fn();
    return;
  }
  std::mutex mu;
  std::condition_variable cv;
  bool finished = false;
  std::exception_ptr error;
  auto run = [&] {
    try {
      fn();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mu);
    finished = true;
    cv.notify_all();
  };
  if (WxRunning()) {
    wxTheApp->CallAfter(run);
  } else {
    auto& q = Plain();
    std::unique_lock<std::mutex> lock(q.mu);
    // With no pump, queued work would never run, so it runs on the calling thread.
    if (q.pumping == 0) {  // nobody pumps: run here
      lock.unlock();
      run();
    } else {
      q.items.push_back(run);
      lock.unlock();
      q.cv.notify_all();
    }
  }
  std::unique_lock<std::mutex> lock(mu);
  // run sets finished under mu after fn returns or throws, so this wait always ends once fn has
  // run.
  cv.wait(lock, [&] { return finished; });
  if (error) std::rethrow_exception(error);
}

void PumpUntil(const std::function<bool()>& done) {
  if (done()) return;
  if (WxRunning()) {
    if (!wxThread::IsMain()) {
      while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return;
    }
    wxGUIEventLoop loop;
    // The timer checks done() every 10 ms and asks the nested loop to exit, while the loop keeps
    // dispatching events and queued calls.
    PollTimer timer(loop, done);
    timer.Start(10);
    loop.Run();
    timer.Stop();
    return;
  }
  auto& q = Plain();
  {
    std::lock_guard<std::mutex> lock(q.mu);
    ++q.pumping;
  }
  ++t_pumpDepth;
  while (!done()) {
    if (DrainPlain()) continue;
    std::unique_lock<std::mutex> lock(q.mu);
    // Wakes on new work, or after 10 ms to check done() again.
    q.cv.wait_for(lock, std::chrono::milliseconds(10), [&] { return !q.items.empty(); });
  }
  --t_pumpDepth;
  {
    std::lock_guard<std::mutex> lock(q.mu);
    --q.pumping;
  }
  DrainPlain();  // work queued while the pump was still announced runs too
}
}  // namespace lst::ui
