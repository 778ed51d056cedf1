#include "tests/discovery/gui_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/ui/dispatch.h"

namespace lst::test {

void SendCommand(wxWindow* control, wxEventType type) {
  wxCommandEvent e(type, control->GetId());
  e.SetEventObject(control);
  control->ProcessWindowEvent(e);
}

// The screen is read with ImageMagick: a second picture through wx's screen
// context in one process repeats the first.
void SaveScreenshot(wxWindow* w, const char* name) {
  const char* dir = std::getenv("LISTARA_SCREENSHOTS");
  if (!dir) return;
  w->Show();
  w->Raise();
  // Lets the window repaint in a real event loop first.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  lst::ui::PumpUntil([&] { return std::chrono::steady_clock::now() > end; });
  std::filesystem::create_directories(dir);
  wxRect r = w->GetScreenRect();
  std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x" +
                    std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                    std::to_string(r.y) + " '" + dir + "/" + name + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

}  // namespace lst::test
