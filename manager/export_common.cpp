#include "manager/export_common.h"

#include "common/langmodule.h"
#include "manager/app.h"
#include "platform/env.h"
#include "platform/msgbox.h"

namespace lst::mngr {

ExportStart::ExportStart() {
  App().EnsureConstructed();
  std::string common = CommonFolder();
  if (!common.empty()) lang_ = LoadLanguageModule(common);
  if (lang_ == nullptr) {
    ShowNoLanguageModule();
    return;
  }
  caption_ = Text(574);
}

ExportStart::~ExportStart() {
  if (lang_ != nullptr) FreeLibrary(lang_);
}

std::string ExportStart::Text(unsigned id) const { return LangString(lang_, id); }

int ExportStart::Message(unsigned id, UINT icon) const {
  return MessageBox(nullptr, Text(id).c_str(), caption_.c_str(), icon | MB_TASKMODAL);
}

StoreStep::StoreStep(const ExportStart& start) {
  std::string name = start.Text(584);
  std::string common = CommonFolder();
  if (name.empty() || common.empty()) return;
  lib_ = LoadLibrary(JoinPath(common, name).c_str());
  open_ = Bind<store::OpenFn>("Open");
  close_ = Bind<store::CloseFn>("Close");
}

StoreStep::~StoreStep() {
  Close();
  if (lib_ != nullptr) FreeLibrary(lib_);
}

bool StoreStep::OpenFile(const std::string& file, char mode) {
  if (!hasOpenClose()) return false;
  opened_ = true;  // a failed Open may leave the file created and open
  return store::OpenWithRetry(open_, close_, file.c_str(), mode);
}

void StoreStep::Close() {
  if (opened_ && close_ != nullptr) close_();
  opened_ = false;
}

}  // namespace lst::mngr
