// The viewer library's exports.
#include <memory>

#include "common/ui/instance.h"
#include "common/ui/owner.h"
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
  void RunWindow(HWND parent, const std::string& instanceName) override {
    if (!lst::ui::EnsureWx()) return;
    lst::ui::Owner owner = lst::ui::ResolveOwner(parent);
    std::unique_ptr<CLSTDialog> dialog(new CLSTDialog(owner.window, instanceName));
    lst::ui::ApplyOwner(dialog.get(), owner);
    // The class name published as "CLSID" finds the window.
    lst::ui::SetInstanceName(dialog.get(), kViewerClassName);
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

// parentWindow: the caller's window (an X window id), owner of the window and of
// the "already running" box.
extern "C" LST_API int OpenAddressViewerSuccess(const char* printerName, unsigned maxDestinations,
                                                const char* resultPath, int faxFlag, int mailFlag,
                                                uint32_t parentWindow) {
  lst::ui::EnsureWx();
  EntryArgs args;
  args.printerName = printerName;
  args.maxDestinations = maxDestinations;
  args.resultPath = resultPath;
  args.faxFlag = faxFlag;
  args.mailFlag = mailFlag;
  args.parent = lst::ui::ToHandle(parentWindow);
  lst::core::WindowHost host;
  return lst::core::RunOpenAddressViewerSuccess(args, host);
}

extern "C" LST_API int OpenAddressViewerNew(const char* printerName, unsigned maxDestinations,
                                            const char* resultPath, int faxFlag, int mailFlag) {
  OpenAddressViewerSuccess(printerName, maxDestinations, resultPath, faxFlag, mailFlag, 0);
  return 1;
}
