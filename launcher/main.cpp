#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/ui/wxstart.h"
#include "launcher/cmdline.h"
#include "launcher/launcher.h"

int main(int argc, char** argv) {
  std::string common;
  if (lst::launch::GetExeCommonFolder(lst::launch::ProgramPath(), common)) {
    if (chdir(common.c_str()) != 0) { /* every path below is absolute */
    }
  }
  // Boxes and the viewer's windows need a display; without one nothing can be shown.
  if (!lst::ui::EnsureWx()) {
    std::fprintf(stderr, "lstlaunch: cannot open the display; the address book needs one\n");
    return lst::launch::kNoDisplay;
  }
  return lst::launch::RunLauncher(common, lst::launch::CommandTail(argc, argv));
}
