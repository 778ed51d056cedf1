// lstfaxmib: CreateEngineAB runs the download on a worker thread while the
// calling thread shows the progress dialog and keeps its windows responsive.
#include <wx/gauge.h>
#include <wx/toplevel.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "common/ui/dispatch.h"
#include "common/ui/owner.h"
#include "common/ui/wxstart.h"
#include "faxbook/engine.h"
#include "faxbook/progress_dialog.h"
#include "platform/wintypes.h"

namespace {

using namespace lst::faxbook;

// The worker's progress as plain numbers; the dialog's thread polls them and
// alone touches the gauge (nothing of wx is made, copied or freed on the worker).
class PolledProgress : public ProgressSink {
 public:
  void SetRange(int max) override { range_.store(max > 0 ? max : 1); }
  void SetPos(int pos) override { pos_.store(pos); }
  // On the dialog's thread.
  void ShowOn(wxGauge& gauge) const {
    int range = range_.load();
    if (range != 0 && range != gauge.GetRange()) gauge.SetRange(range);
    int pos = pos_.load();
    if (pos <= gauge.GetRange() && pos != gauge.GetValue()) gauge.SetValue(pos);
  }

 private:
  std::atomic<int> range_{0};  // 0 until the worker sets one
  std::atomic<int> pos_{0};
};

}  // namespace

// Library with windows: kept mapped; nothing to reset between loads (each
// download keeps its state on its own stack).
extern "C" LST_API void ModuleAttach() {}

extern "C" LST_API int CreateEngineAB(const char* deviceAddress, HWND owner) {
  if (!lst::ui::EnsureWx()) return kResultNoResource;
  lst::ui::Owner parent = lst::ui::ResolveOwner(owner);

  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto* dialog = new (std::nothrow) CFXSNMPDownload(*cancel);
  if (!dialog) return kResultNoResource;
  if (!dialog->Create(parent.window)) {
    dialog->Destroy();
    return kResultNoResource;
  }
  lst::ui::ApplyOwner(dialog, parent);
  dialog->Show(true);

  std::string address = deviceAddress ? deviceAddress : "";
  auto progress = std::make_shared<PolledProgress>();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  auto result = std::make_shared<std::atomic<int>>(0);
  std::thread worker;
  try {
    worker = std::thread([=] {
      result->store(DownloadFaxBook(address, *cancel, *progress));
      finished->store(true);
    });
  } catch (...) {
    dialog->Destroy();
    return kResultNoResource;
  }
  // Pump the caller's messages until the worker has ended; the progress is
  // shown at every poll.
  wxGauge* gauge = dialog->progress();
  lst::ui::PumpUntil([&] {
    progress->ShowOn(*gauge);
    return finished->load();
  });
  worker.join();
  dialog->Show(false);
  dialog->Destroy();
  return result->load();
}
