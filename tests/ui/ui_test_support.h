// Helpers for tests with windows: wx started once for the test program with wx
// assertions turned into test failures, an expectation for message boxes, and
// fixture processes.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/x11window.h"
#include "tests/harness/ready_wait.h"

namespace lst::test {
// Starts wx (lst::ui::EnsureWx) and routes wx assertions to ADD_FAILURE; fails the
// test when wx cannot start.
void StartWxForTest();

// Expects a message box; `check` looks at it, the box then answers `reply`.
class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
 public:
  explicit ExpectBox(int reply, std::function<void(wxMessageDialog*)> check = {})
      : reply_(reply), check_(std::move(check)) {}

 protected:
  int OnInvoked(wxMessageDialog* box) const override {
    if (check_) check_(box);
    return reply_;
  }

 private:
  int reply_;
  std::function<void(wxMessageDialog*)> check_;
};

// A fixture program started by the test and killed when the object goes; argv[0]
// is a path or a name found on PATH.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  pid_t pid() const { return pid_; }
  void Kill(int signal);    // signals it and reaps it
  int Wait(int timeoutMs);  // exit code, or -1 on a time-out / signal

 private:
  pid_t pid_ = -1;
};

// Starts the test caller program (ui_testcaller) with a window of this title,
// logging to log; returns the window's X id, 0 when it did not come up.  The
// program runs while `process` holds it.
unsigned long StartTestCaller(const std::string& program, const std::string& title,
                              const std::string& log, std::unique_ptr<ChildProcess>& process);

// Asks the window to close (WM_DELETE_WINDOW), as a window manager does; false
// when the window has gone meanwhile.
bool AskToClose(lst::x11::X11Session& x, lst::x11::WindowId window);

// The viewable top-level windows of a process (by _NET_WM_PID) and their titles.
// A window may go away at any point: what has gone is left out.
struct TopLevelWindow {
  lst::x11::WindowId id;
  std::string title;
};
std::vector<TopLevelWindow> TopLevelWindowsOf(lst::x11::X11Session& x, pid_t pid);

// The lines of a file, polled until `line` is among them (true) or timeoutMs passes.
bool WaitForLine(const std::string& path, const std::string& line,
                 int timeoutMs = kReadyWaitMs);
std::vector<std::string> ReadLines(const std::string& path);
// Folder of the test program itself (fixtures are built beside it).
std::string TestBinaryDir();
}  // namespace lst::test
