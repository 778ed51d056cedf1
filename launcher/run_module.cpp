// lstlaunchrun: the launcher's run, loaded by the program from "Common".
#include <cstdio>
#include <string>

#include "common/ui/wxstart.h"
#include "launcher/cmdline.h"
#include "launcher/launcher.h"
#include "platform/wintypes.h"

extern "C" LST_API int LauncherMain(const char* commonFolder, int argc, char** argv) {
  // Boxes and the viewer's windows need a display; without one nothing can be shown.
  if (!lst::ui::EnsureWx()) {
    std::fprintf(stderr, "lstlaunch: cannot open the display; the address book needs one\n");
    return lst::launch::kNoDisplay;
  }
  return lst::launch::RunLauncher(commonFolder, lst::launch::CommandTail(argc, argv));
}
