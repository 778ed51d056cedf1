// Real X input for the editor tests: a click into a field, then key presses, and
// a wait for what they did.
#pragma once
#include <wx/app.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>
#include <functional>

namespace lst::test {

// Runs the pending events until done() holds; false after the limit.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::seconds limit = std::chrono::seconds(30)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
  return true;
}

// Clicks the middle of target (the pointer stays there, so its window gets the
// keys also where no window manager gives the focus) and sends the keys.
inline void ClickAndType(wxWindow* target, const std::function<void(wxUIActionSimulator&)>& keys) {
  wxUIActionSimulator sim;
  sim.MouseMove(target->GetScreenRect().GetPosition() + wxPoint(10, 10));
  sim.MouseClick();
  target->SetFocus();
  keys(sim);
}

}  // namespace lst::test
