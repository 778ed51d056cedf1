// Single instance across the processes of one user.
//
// The process that holds the viewer's named mutex serves a local socket named
// after the mutex in the per-user runtime folder ($XDG_RUNTIME_DIR/listara/, else
// /tmp/listara-$UID/).  A second start asks it over that socket; the holder's
// window answers the instance probe and comes to the front.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/wintypes.h"

class wxTopLevelWindow;

namespace lst::ui {
constexpr UINT kInstanceProbe = 9785;
// How long a second start waits for the running window's answer.
constexpr int kInstanceProbeWaitMs = 200;

// The socket path for an instance name (the folder is made, mode 0700).
std::string InstanceSocketPath(const std::string& name);

class InstanceEndpoint {
 public:
  // answer: runs on the wx thread for each probe message and returns the window's
  // answer (the window's probe handler answers kInstanceProbe).
  // activate: runs on the wx thread right after an answer of kInstanceProbe; it
  // brings the window to the front (see BringToFront).
  using AnswerFn = std::function<int(UINT message)>;
  using ActivateFn = std::function<void()>;

  InstanceEndpoint();
  ~InstanceEndpoint();  // stops serving
  InstanceEndpoint(const InstanceEndpoint&) = delete;
  InstanceEndpoint& operator=(const InstanceEndpoint&) = delete;

  // Call while holding the mutex; a stale socket of a crashed holder is replaced.
  // replyWaitMs: how long a probe waits for the window; a window that does not
  // answer within it does nothing for that probe later.  False when the socket
  // cannot be made.
  bool Start(const std::string& name, AnswerFn answer, ActivateFn activate,
             int replyWaitMs = kInstanceProbeWaitMs);
  void Stop();

  struct State;  // internal

 private:
  std::shared_ptr<State> state_;
};

// The second start's side: sends the probe to the running instance and returns its
// answer (kInstanceProbe when its window answered and comes to the front), or 0 when
// nothing answers within timeoutMs.
int ProbeRunningInstance(const std::string& name, int timeoutMs = kInstanceProbeWaitMs);

// Restores a minimised window, shows it, raises it and asks the window manager to
// activate it.  wx thread.
void BringToFront(wxTopLevelWindow* window);
}  // namespace lst::ui
