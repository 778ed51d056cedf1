// The UI dispatcher: only the thread that runs wx touches windows.
//
// A worker hands work to that thread with CallAfter (fire and forget) or
// CallAndWait (blocks until it has run, e.g. to get a message box's answer).  The
// wx thread must be running an event loop for queued work to run: a modal window,
// a message box, or PumpUntil, the nested loop a caller runs while a worker works.
//
// Without a running wx (headless tests) the queued work runs inside PumpUntil on
// the thread that pumps.
#pragma once
#include <functional>
#include <type_traits>

namespace lst::ui {
// True on the thread that runs wx (with no wx: on a thread inside PumpUntil, or
// when no thread pumps).
bool IsUiThread();

// Runs fn later on the wx thread, in the order of the calls.  Any thread.
void CallAfter(std::function<void()> fn);

// Runs fn on the wx thread and waits for it; runs it at once on the wx thread
// itself.  An exception thrown by fn is rethrown to the caller.
void CallAndWait(const std::function<void()>& fn);

template <typename F>
auto CallAndWaitFor(F&& fn) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  R result{};
  CallAndWait([&] { result = fn(); });
  return result;
}

// Runs a nested event loop on the wx thread until done() is true (checked at once
// and then about every 10 ms and after queued work); windows stay responsive.
// Off the wx thread it just waits for done().
void PumpUntil(const std::function<bool()>& done);
}  // namespace lst::ui
