// The viewer library's exports.
#include <memory>

#include "common/ui/instance.h"
#include "common/ui/wxstart.h"
#include "core/window/entry_logic.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"

namespace lst::core {
namespace {

class WindowHost : public EntryHost {
 public:
  void BringRunningViewerToFront(const std::string& instanceName) override {
    lst::ui::ProbeRunningInstance(instanceName, 200);
  }
  void RunWindow(HWND, const std::string& instanceName) override {
    // A caller's window of another process cannot own ours: the window is top-level.
    if (!lst::ui::EnsureWx()) return;
    std::unique_ptr<CLSTDialog> dialog(new CLSTDialog(nullptr, instanceName));
    dialog->DoModal();
  }
};

}  // namespace
}  // namespace lst::core

using lst::core::EntryArgs;

// Called by the loader each time the library is loaded afresh.
extern "C" LST_API void ModuleAttach() { lst::core::ResetModuleState(); }

extern "C" LST_API int OpenAddressViewer(const char* printerName, unsigned maxDestinations,
                                         const char* resultPath) {
  lst::ui::EnsureWx();
  EntryArgs args;
  args.printerName = printerName;
  args.maxDestinations = maxDestinations;
  args.resultPath = resultPath;
  lst::core::WindowHost host;
  return lst::core::RunOpenAddressViewer(args, host);
}

// parentWindow: the caller's window handle value; the "already running" box and
// the window are top-level here, since a window of another process cannot own them.
extern "C" LST_API int OpenAddressViewerSuccess(const char* printerName, unsigned maxDestinations,
                                                const char* resultPath, int faxFlag, int mailFlag,
                                                uint32_t parentWindow) {
  (void)parentWindow;
  lst::ui::EnsureWx();
  EntryArgs args;
  args.printerName = printerName;
  args.maxDestinations = maxDestinations;
  args.resultPath = resultPath;
  args.faxFlag = faxFlag;
  args.mailFlag = mailFlag;
  lst::core::WindowHost host;
  return lst::core::RunOpenAddressViewerSuccess(args, host);
}

extern "C" LST_API int OpenAddressViewerNew(const char* printerName, unsigned maxDestinations,
                                            const char* resultPath, int faxFlag, int mailFlag) {
  OpenAddressViewerSuccess(printerName, maxDestinations, resultPath, faxFlag, mailFlag, 0);
  return 1;
}
