// The main window with its language module taken from a folder of the test's.
#pragma once
#include <cstring>
#include <functional>
#include <string>

#include "core/window/lst_dialog.h"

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

}  // namespace lst::test
