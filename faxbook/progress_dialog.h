// The download's progress dialog (modeless): a text, a progress bar and Cancel.
#pragma once
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <atomic>
#include <string>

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

}  // namespace lst::faxbook
