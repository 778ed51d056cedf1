#include <unistd.h>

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
  lst::ui::EnsureWx();  // boxes and the viewer's windows; without a display boxes go to stderr
  return lst::launch::RunLauncher(common, lst::launch::CommandTail(argc, argv));
}
