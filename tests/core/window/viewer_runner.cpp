// Test fixture: opens the viewer in its own process and reports through files.
//   viewer_runner <common folder> <report folder>
// When the window shows, it writes <report>/ready and hides the window; when the
// window is shown again (a second start brought it to the front) it writes
// <report>/raised.  It closes the window once <report>/close exists.  Exit code:
// the entry point's result.
#include <wx/frame.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/ui/wxstart.h"
#include "platform/dynlib.h"
#include "platform/msgbox.h"

namespace {
class Watcher : public wxTimer {
 public:
  explicit Watcher(std::string report) : report_(std::move(report)) { Start(20); }
  void Notify() override {
    auto* frame = dynamic_cast<wxFrame*>(wxWindow::FindWindowByName("CLSTDialog"));
    if (frame == nullptr) return;
    // Hide only once the window has settled (wx may still finish showing it).
    if (!hidden_ && frame->IsShown() && ++shownTicks_ > 25) {
      frame->Hide();
      hidden_ = true;
      std::ofstream(report_ + "/ready") << "ready\n";
    } else if (hidden_ && frame->IsShown() && !raised_) {
      raised_ = true;
      std::ofstream(report_ + "/raised") << "raised\n";
    }
    if (std::filesystem::exists(report_ + "/close")) {
      Stop();
      frame->Close();
    }
  }

 private:
  std::string report_;
  bool hidden_ = false;
  bool raised_ = false;
  int shownTicks_ = 0;
};
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 100;
  // Boxes would wait for a user: answer them on standard error.
  lst::SetMessageBoxHandler([](HWND, const char* text, const char*, UINT) {
    std::fprintf(stderr, "box: %s\n", text);
    return IDOK;
  });
  if (!lst::ui::EnsureWx()) return 101;
  HMODULE core = LoadLibrary((std::string(argv[1]) + "/lstcore.so").c_str());
  if (core == nullptr) return 102;
  auto open = GetProc<int (*)(const char*, unsigned, const char*)>(core, "OpenAddressViewer");
  if (open == nullptr) return 103;
  Watcher watcher(argv[2]);
  return open("", 0, "");
}
