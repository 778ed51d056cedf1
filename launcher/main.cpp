// The launcher program.  Nothing of "Common" is needed to start it: the folder is
// looked at first, and the launcher's run (lstlaunchrun.so), with the platform and
// everything else it needs, is then loaded from there by full path.
#include <dlfcn.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <string>

#include "launcher/launcher.h"

namespace {
// The run's entry in lstlaunchrun.so.
using LauncherMainFn = int (*)(const char* commonFolder, int argc, char** argv);

// Without the "Common" folder nothing of ours can show a box: wx shows it.
int NoLanguageModule(int argc, char** argv) {
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "lstlaunch: cannot open the display; the address book needs one\n");
    return lst::launch::kNoDisplay;
  }
  wxMessageDialog box(nullptr, "Unable to load Language dll", "Error",
                      wxOK | wxICON_ERROR | wxCENTRE | wxDIALOG_NO_PARENT);
  box.ShowModal();
  return lst::launch::kNoLanguageModule;
}
}  // namespace

int main(int argc, char** argv) {
  std::string common;
  if (lst::launch::GetExeCommonFolder(lst::launch::ProgramPath(), common)) {
    if (chdir(common.c_str()) != 0) { /* every path below is absolute */
    }
  }
  void* run =
      common.empty() ? nullptr : dlopen((common + "lstlaunchrun.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  auto launcherMain =
      run ? reinterpret_cast<LauncherMainFn>(dlsym(run, "LauncherMain")) : nullptr;
  if (launcherMain == nullptr) {
    std::fprintf(stderr, "lstlaunch: cannot load %slstlaunchrun.so: %s\n", common.c_str(),
                 run ? "no LauncherMain" : dlerror());
    return NoLanguageModule(argc, argv);
  }
  return launcherMain(common.c_str(), argc, argv);
}
