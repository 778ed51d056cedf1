/*
 * Runs an address-book parse on a worker thread while the calling thread shows the modeless
 * progress dialog and pumps events until the worker is done. DialogParseProgress passes the
 * worker's range and position to the gauge and reports the dialog's cancel flag. MainWindowOff
 * disables the top window for the run. GetAddrBook loads the document from a memory block or a
 * file, picks the parser by which one it got, and unlinks the file on every way out.
 */
#include "manager/import/parse_runner.h"

#include <unistd.h>
#include <wx/app.h>

#include <atomic>
#include <memory>
#include <new>
#include <thread>

#include "common/ui/dispatch.h"
#include "common/ui/wxstart.h"
#include "manager/import/xml_parse.h"
#include "platform/env.h"

namespace lst::mngr {
namespace {

// The worker's view of the dialog: progress handed to the wx thread, the cancel
// flag read directly.
class DialogParseProgress : public ParseProgress {
 public:
  DialogParseProgress(wxGauge* gauge, const std::atomic<bool>& cancel)
      : gauge_(gauge), cancel_(cancel) {}
  void SetRange(int max) override { gauge_.SetRange(max); }
  void SetPos(int pos) override { gauge_.SetPos(pos); }
  bool Cancelled() const override { return cancel_.load(); }

 private:
  faxbook::GaugeProgress gauge_;
  const std::atomic<bool>& cancel_;
};

// The application's main window, disabled while the parse runs.
class MainWindowOff {
 public:
  MainWindowOff() : window_(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr) {
    // Only a window disabled here is re-enabled later: a missing or already disabled window is
    // forgotten, so the destructor leaves it as it was.
    if (window_ != nullptr && window_->IsEnabled())
      window_->Disable();
    else
      window_ = nullptr;
  }
  ~MainWindowOff() {
    if (window_ != nullptr) window_->Enable();
  }
  MainWindowOff(const MainWindowOff&) = delete;
  MainWindowOff& operator=(const MainWindowOff&) = delete;

 private:
  wxWindow* window_;
};

}  // namespace

int RunAddressBookParse(CXml* document, bool box, const std::string& folder) {
  if (!lst::ui::EnsureWx()) return 0;
  MainWindowOff mainOff;
  std::atomic<bool> cancel{false};
  // Top-level wx windows are freed with Destroy rather than delete; nothrow turns a failed
  // allocation into a 0 result.
  auto* dialog = new (std::nothrow) CDownloadProgress(cancel);
  if (dialog == nullptr) return 0;
  if (!dialog->Create(nullptr)) {
    dialog->Destroy();
    return 0;
  }
  dialog->Show(true);

  ParseJob job;
  // job, progress and cancel live on this frame and are captured by reference; they stay valid
  // because the frame waits for the join before returning.
  DialogParseProgress progress(dialog->progress(), cancel);
  job.progress = &progress;
  job.document = document;
  job.folder = folder;
  std::atomic<bool> finished{false};
  std::thread worker;
  try {
    // job.result is assigned before finished is set, so the result is complete once the pump sees
    // the flag.
    worker = std::thread([&] {
      job.result = box ? ParseBoxXml(document, &job) : ParseBackupXml(document, &job);
      finished = true;
    });
  } catch (...) {
    dialog->Destroy();
    return 0;
  }
  // Pumping keeps the gauge moving and Cancel clickable; the parser stops at its next Step after
  // the flag is set.
  lst::ui::PumpUntil([&] { return finished.load(); });
  // Needed even after finished is seen, because the thread may not have returned yet, and
  // destroying a joinable std::thread terminates the program.
  worker.join();
  dialog->Show(false);
  dialog->Destroy();
  return job.result;
}

int GetAddrBook(const char* path, const char*, const char*, const char*, HGLOBAL xml) {
  // The downloaded file holds the whole book: it goes whatever happens.
  struct Remove {
    const char* path;
    ~Remove() {
      // A null or empty path is skipped, which is the case when a memory block was given.
      if (path != nullptr && path[0] != '\0') ::unlink(path);
    }
  } remove{path};
  try {
    std::unique_ptr<CXml> document =
        xml != nullptr ? std::make_unique<CXml>(xml) : std::make_unique<CXml>(path);
    if (!document->IsLoaded()) return 0;
    return RunAddressBookParse(document.get(), xml != nullptr, UserProfileDir());
  } catch (const XML_Exception&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace lst::mngr
