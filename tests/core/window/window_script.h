// Drives the viewer's main window from inside its own event loop in GUI tests.
#pragma once
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness/ready_wait.h"

namespace lst::test {

inline wxFrame* MainWindow() {
  return dynamic_cast<wxFrame*>(wxWindow::FindWindowByName("CLSTDialog"));
}

inline void Command(wxFrame* frame, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  frame->GetEventHandler()->ProcessEvent(event);
}

// Steps run one after the other, about every 30 ms, once the main window is shown.
// A step returns true when it is done.  When no step gets done for a minute (a
// generous wait on a busy machine) the window gets the Exit command, so that a
// failing test cannot hang.
class Script : public wxTimer {
 public:
  using Step = std::function<bool(wxFrame*)>;
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) { Start(30); }
  void Notify() override {
    Stop();  // a step may run a nested loop: no ticks meanwhile
    wxFrame* frame = MainWindow();
    if (frame != nullptr && frame->IsShown()) {
      auto now = std::chrono::steady_clock::now();
      if (progress_ == std::chrono::steady_clock::time_point{}) progress_ = now;
      if (now - progress_ > std::chrono::milliseconds(kReadyWaitMs)) {
        timedOut = true;
        Command(frame, 32783);
        return;
      }
      while (next_ < steps_.size() && steps_[next_](frame)) {
        ++next_;
        progress_ = std::chrono::steady_clock::now();
      }
    }
    if (next_ < steps_.size()) Start(30);
  }
  bool finished() const { return next_ == steps_.size(); }
  bool timedOut = false;

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
  std::chrono::steady_clock::time_point progress_;  // the window shown or a step done
};

// Saves the screen's rectangle r as a PNG.
inline void SaveScreen(const wxRect& r, const char* path) {
  wxScreenDC screen;
  wxBitmap bmp(r.width, r.height);
  wxMemoryDC mem(bmp);
  mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
  mem.SelectObject(wxNullBitmap);
  wxInitAllImageHandlers();
  bmp.SaveFile(path, wxBITMAP_TYPE_PNG);
}

// After ms, saves the whole screen into path (ImageMagick's import) and
// presses Escape, which closes a popup menu shown meanwhile.
inline void CaptureScreenSoon(const std::string& path, int ms) {
  auto* capture = new wxTimer;
  capture->Bind(wxEVT_TIMER, [path, capture](wxTimerEvent&) {
    EXPECT_EQ(std::system(("import -window root " + path).c_str()), 0);
    wxUIActionSimulator().Char(WXK_ESCAPE);
    capture->Stop();
  });
  capture->StartOnce(ms);
}

// Runs the dialog modally through the steps and then Exit (command 32783);
// the script must run through without its time-out.
template <typename Dialog>
void RunSteps(Dialog& dialog, std::vector<Script::Step> steps) {
  steps.push_back([](wxFrame* f) {
    Command(f, 32783);
    return true;
  });
  Script script(std::move(steps));
  dialog.DoModal();
  EXPECT_TRUE(script.finished());
  EXPECT_FALSE(script.timedOut);
}

// A step that lets the window run for a while.
inline Script::Step Wait(int ms) {
  auto until = std::make_shared<std::chrono::steady_clock::time_point>();
  return [until, ms](wxFrame*) {
    auto now = std::chrono::steady_clock::now();
    if (*until == std::chrono::steady_clock::time_point{})
      *until = now + std::chrono::milliseconds(ms);
    return now >= *until;
  };
}

// Runs the dialog's window through the steps, then the Exit command; true when
// every step ran in time.
template <typename Dialog>
bool RunWindowSteps(Dialog& dialog, std::vector<Script::Step> steps) {
  steps.push_back([](wxFrame* f) {
    Command(f, 32783);
    return true;
  });
  Script script(std::move(steps));
  dialog.DoModal();
  return script.finished() && !script.timedOut;
}

}  // namespace lst::test
