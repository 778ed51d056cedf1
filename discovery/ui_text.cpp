#include "discovery/ui_text.h"

#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>

#include "discovery/frame.h"
#include "platform/env.h"

namespace lst::seek {

DiscoveryHelp::DiscoveryHelp() = default;

DiscoveryHelp::~DiscoveryHelp() { Close(); }

void DiscoveryHelp::Show(wxDialog* owner, int caller, const SeekLanguage& lang, int context) {
  int id = ModuleMode(caller) ? LDDM::GetDiscoveryModule()->GenericResIDs.GetID("HELP") : 168;
  std::string file = lang.Text(id);
  if (file.empty()) return;
  std::string path = JoinPath(LibraryFolder(), file);
  if (!FileExists(path)) return;
  if (!help_) {
    help_ = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, owner);
    if (!help_->AddBook(wxFileName(Wx(path)))) {
      help_.reset();
      return;
    }
  }
  showing_ = true;
  help_->Display(context);
  showing_ = false;
  if (wxDialog* dialog = pendingDialog_) {
    pendingDialog_ = nullptr;
    EndDialog(dialog, pendingCode_);
  }
}

void DiscoveryHelp::Close() {
  if (help_ == nullptr) return;
  if (wxWindow* window = help_->FindTopLevelWindow()) window->Close(true);
}

void DiscoveryHelp::EndDialog(wxDialog* dialog, int code) {
  Close();
  if (showing_) {
    pendingDialog_ = dialog;
    pendingCode_ = code;
  } else if (dialog->IsModal()) {
    dialog->EndModal(code);
  } else {
    dialog->SetReturnCode(code);
  }
}

}  // namespace lst::seek
