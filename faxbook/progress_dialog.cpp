/*
 * Builds the modeless progress dialog and fills its texts from the language module. Cancel and
 * closing the window both hide it and set the shared cancel flag that the worker polls. Create
 * lays out the controls in dialog units, binds the handlers, then runs OnInitDialog. If
 * OnInitDialog fails, the built-in English texts stay and Create still succeeds.
 */
#include "faxbook/progress_dialog.h"

#include <wx/button.h>

#include "common/installfolder.h"
#include "common/langmodule.h"
#include "common/ui/owner.h"
#include "faxbook/engine.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/msgbox.h"

namespace lst::faxbook {
namespace {
wxString FromAnsi(const char* text) { return wxString::FromUTF8(lst::cp::AnsiToUtf8(text)); }
}  // namespace

bool CFXSNMPDownload::Create(wxWindow* owner) {
  if (!wxDialog::Create(owner, wxID_ANY, "Downloading.....", wxDefaultPosition, wxDefaultSize,
                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX))
    return false;
  auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
  auto size = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
  text_ = new wxStaticText(this, kIdText, "Downloading contacts from MFP..... \n\n Please Wait",
                           at(24, 9), size(187, 35));
  progress_ = new wxGauge(this, kIdProgress, 100, at(23, 50), size(189, 13),
                          wxGA_HORIZONTAL | wxGA_SMOOTH);
  cancelButton_ = new wxButton(this, wxID_CANCEL, "Cancel", at(92, 66), size(50, 14));
  SetClientSize(size(235, 89));
  Bind(wxEVT_BUTTON, &CFXSNMPDownload::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, &CFXSNMPDownload::OnClose, this);
  // The result is ignored: a missing module or string only keeps the default texts.
  OnInitDialog();
  CentreOnParent();
  return true;
}

int CFXSNMPDownload::OnInitDialog() {
  commonFolder_ = lst::CommonFolderFromRegistry();
  HMODULE lang = lst::LoadLanguageModule(commonFolder_);
  if (!lang) {
    MessageBox(lst::ui::HandleOf(this), "Unable to load Language dll", "Address Book", MB_OK | MB_ICONERROR);
    return 0;
  }
  char title[260], text[260], cancel[260];
  int okTitle = LoadLangStringForWindow(lst::ui::HandleOf(this), lang, 365, title, sizeof title);
  // The text string is loaded only after the title loads; if either is missing, the loader's own
  // box is followed by this second box.
  int okText = okTitle ? LoadLangStringForWindow(lst::ui::HandleOf(this), lang, 366, text, sizeof text) : 0;
  if (!okTitle || !okText) {
    MessageBox(lst::ui::HandleOf(this), "Failed to load the string from the Language Dll", "Address Book",
               MB_OK | MB_ICONERROR);
    FreeLibrary(lang);
    return 0;
  }
  SetTitle(FromAnsi(title));
  text_->SetLabel(FromAnsi(text));
  // The Cancel label is optional: a missing string keeps "Cancel".
  if (LoadLangStringForWindow(lst::ui::HandleOf(this), lang, 357, cancel, sizeof cancel))
    cancelButton_->SetLabel(FromAnsi(cancel));
  FreeLibrary(lang);
  // This resets the shared flag, but only when every text was loaded.
  cancel_ = false;
  return 1;
}

void CFXSNMPDownload::EndDownloadDialog() {
  // The flag is set before the window hides; the dialog is not destroyed here, since its creator
  // keeps it until the worker ends.
  cancel_ = true;
  Show(false);
}

void CFXSNMPDownload::OnCancel(wxCommandEvent&) { EndDownloadDialog(); }

// Neither Skip nor Destroy is called, so closing only hides the window and cancels.
void CFXSNMPDownload::OnClose(wxCloseEvent&) { EndDownloadDialog(); }

}  // namespace lst::faxbook
