// The download's progress dialog (modeless): a text, a progress bar and Cancel.
#pragma once
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <atomic>
#include <memory>
#include <string>

#include "faxbook/engine.h"
#include "platform/wintypes.h"

namespace lst::faxbook {

class CFXSNMPDownload : public wxDialog {
 public:
  static constexpr int kIdText = 1001;
  static constexpr int kIdProgress = 1000;

  explicit CFXSNMPDownload(std::atomic<bool>& cancel) : cancel_(cancel) {}
  // Creates the window (caption "Downloading.....", 235 x 89 dialog units) with
  // the owner as parent, then initialises it; false when it cannot be created.
  bool Create(wxWindow* owner);
  // Texts from the language module: 1 done, 0 when the module or a string is
  // missing (after its message box).
  int OnInitDialog();
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  wxStaticText* text() const { return text_; }
  wxGauge* progress() const { return progress_; }
  wxButton* cancelButton() const { return cancelButton_; }

 private:
  void EndDownloadDialog();

  std::atomic<bool>& cancel_;
  wxStaticText* text_ = nullptr;
  wxGauge* progress_ = nullptr;
  wxButton* cancelButton_ = nullptr;
  std::string commonFolder_;
};

// Hands a worker's progress to the gauge's thread; never touches the window
// itself (a gauge already gone is left alone).  Made on the wx thread.
class GaugeProgress : public ProgressSink {
 public:
  explicit GaugeProgress(wxGauge* gauge) : gauge_(std::make_shared<wxWeakRef<wxGauge>>(gauge)) {}
  void SetRange(int max) override;
  void SetPos(int pos) override;

 private:
  // The worker copies only the shared pointer; the reference itself is read on
  // the wx thread and released there, with the last copy.
  std::shared_ptr<wxWeakRef<wxGauge>> gauge_;
};

}  // namespace lst::faxbook
