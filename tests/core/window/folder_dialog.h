// The main window with its language module taken from a folder of the test's.
#pragma once
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "common/ui/wxstart.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "tests/harness/harness.h"

namespace lst::test {

class FolderDialog : public lst::core::CLSTDialog {
 public:
  FolderDialog(const std::string& folder, const std::string& instanceName)
      : CLSTDialog(nullptr, instanceName), folder_(folder) {}
  int LoadModuleFolder() override {
    std::strcpy(m_szModuleFolder, folder_.c_str());
    std::strcpy(m_szModuleFolderV3, folder_.c_str());
    if (duringStartUp) duringStartUp();
    return 0;
  }
  std::function<void()> duringStartUp;  // runs whenever the folder is asked for

 private:
  std::string folder_;
};

// Selection mode for the printer "Office" (a printer list in dir), results
// written to resultPath.
inline void PickSession(const std::string& dir, const std::string& resultPath) {
  WriteFile(dir + "/printers", "Office\tGeneric Laser\tsocket://127.0.0.1\n");
  setenv("LISTARA_PRINTERS", (dir + "/printers").c_str(), 1);
  lst::core::ViewerSession& s = lst::core::Session();
  s.selectionMode = 1;
  s.faxAllowed = 1;
  s.mailAllowed = 1;
  s.maxDestinations = 100;
  std::strcpy(s.printerName, "Office");
  std::strcpy(s.resultPath, resultPath.c_str());
}

// What a window test starts with: the viewer's module state afresh, wx
// running and code page 1252 (kept while codePage lives).  False without wx.
inline bool StartWindowTest(std::unique_ptr<CodePageScope>& codePage) {
  lst::core::ResetModuleState();
  if (!lst::ui::EnsureWx()) return false;
  codePage = std::make_unique<CodePageScope>(1252);
  return true;
}

}  // namespace lst::test
