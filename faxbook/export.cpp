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
#include "common/ui/wxstart.h"
#include "faxbook/engine.h"
#include "faxbook/progress_dialog.h"
#include "platform/wintypes.h"

namespace {

using namespace lst::faxbook;

bool IsLive(wxWindow* target, const wxWindowList& list) {
  for (wxWindow* w : list)
    if (w == target || IsLive(target, w->GetChildren())) return true;
  return false;
}

}  // namespace

// Library with windows: kept mapped; nothing to reset between loads (each
// download keeps its state on its own stack).
extern "C" LST_API void ModuleAttach() {}

extern "C" LST_API int CreateEngineAB(const char* deviceAddress, HWND owner) {
  if (!lst::ui::EnsureWx()) return kResultNoResource;
  auto* parent = static_cast<wxWindow*>(owner);
  if (parent && !IsLive(parent, wxTopLevelWindows)) parent = nullptr;

  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto* dialog = new (std::nothrow) CFXSNMPDownload(*cancel);
  if (!dialog) return kResultNoResource;
  if (!dialog->Create(parent)) {
    dialog->Destroy();
    return kResultNoResource;
  }
  dialog->Show(true);

  std::string address = deviceAddress ? deviceAddress : "";
  auto progress = std::make_shared<GaugeProgress>(dialog->progress());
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
  // Pump the caller's messages until the worker has ended.
  lst::ui::PumpUntil([&] { return finished->load(); });
  worker.join();
  dialog->Show(false);
  dialog->Destroy();
  return result->load();
}
