#include "common/ui/wxstart.h"

#include <wx/app.h>
#include <wx/init.h>

#include "common/ui/msgbox_wx.h"

namespace lst::ui {
namespace {
class ListaraApp : public wxApp {
 public:
  // No command-line parsing, no main window: the caller's thread runs the windows.
  bool OnInit() override { return true; }
  int OnExit() override { return 0; }
};

bool g_startFailed = false;
}  // namespace

bool EnsureWx() {
  if (wxTheApp != nullptr) return true;
  if (g_startFailed) return false;
  wxApp::SetInstance(new ListaraApp);
  static char name[] = "listara";
  static char* argv[] = {name, nullptr};
  int argc = 1;
  if (!wxEntryStart(argc, argv)) {
    g_startFailed = true;
    wxApp::SetInstance(nullptr);
    return false;
  }
  if (!wxTheApp->CallOnInit()) {
    g_startFailed = true;
    return false;
  }
  wxTheApp->SetExitOnFrameDelete(false);
  InstallMessageBoxHandler(/*onlyWhenNone=*/true);
  return true;
}
}  // namespace lst::ui
