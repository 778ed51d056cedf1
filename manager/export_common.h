// What the exports that show dialogs share: the language module loaded at the
// start of the call with the caption of its boxes, and the store library loaded
// for one step with the file it opened.
#pragma once
#include <string>

#include "common/store_api.h"
#include "platform/dynlib.h"
#include "platform/wintypes.h"

namespace lst::mngr {

// The start of an export: the application object, the language module of the
// Common folder (the fixed box when it is missing) and the caption, string 574.
class ExportStart {
 public:
  ExportStart();
  ~ExportStart();
  ExportStart(const ExportStart&) = delete;
  ExportStart& operator=(const ExportStart&) = delete;
  bool ok() const { return lang_ != nullptr; }
  HMODULE lang() const { return lang_; }
  std::string Text(unsigned id) const;
  const std::string& caption() const { return caption_; }
  // Language string id under the caption: no owner, task-modal.
  int Message(unsigned id, UINT icon = MB_ICONERROR) const;

 private:
  HMODULE lang_ = nullptr;
  std::string caption_;
};

// The store library (language string 584 in the Common folder) for one step.
// A file opened through it is closed, and the library freed, when the step ends.
class StoreStep {
 public:
  explicit StoreStep(const ExportStart& start);
  ~StoreStep();
  StoreStep(const StoreStep&) = delete;
  StoreStep& operator=(const StoreStep&) = delete;
  bool loaded() const { return lib_ != nullptr; }
  // Open and Close are bound.
  bool hasOpenClose() const { return open_ != nullptr && close_ != nullptr; }
  template <class Fn>
  Fn Bind(const char* name) const {
    return lib_ != nullptr ? GetProc<Fn>(lib_, name) : nullptr;
  }
  // Open, and when that gives not 1, Close and Open once more; false on failure.
  bool OpenFile(const std::string& file, char mode);
  // Closes the file when one was opened.
  void Close();

 private:
  HMODULE lib_ = nullptr;
  store::OpenFn open_ = nullptr;
  store::CloseFn close_ = nullptr;
  bool opened_ = false;
};

}  // namespace lst::mngr
