// Answers file dialogs with the next path of a list, without showing them, and
// finds a modal dialog by its id.
#pragma once
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>

#include <string>
#include <vector>

namespace lst::test {

class FileDialogAnswers : public wxModalDialogHook {
 public:
  explicit FileDialogAnswers(std::vector<std::string> paths) : paths_(std::move(paths)) {
    Register();
  }
  ~FileDialogAnswers() override { Unregister(); }

 protected:
  int Enter(wxDialog* dialog) override {
    auto* f = dynamic_cast<wxFileDialog*>(dialog);
    if (!f || paths_.empty()) return wxID_NONE;
    f->SetPath(wxString::FromUTF8(paths_.front()));
    paths_.erase(paths_.begin());
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}

 private:
  std::vector<std::string> paths_;
};

// The modal dialog with this id (windows of earlier tests may await deletion).
inline wxDialog* ModalDialog(int id) {
  for (wxWindow* w : wxTopLevelWindows) {
    auto* d = dynamic_cast<wxDialog*>(w);
    if (d && d->GetId() == id && d->IsModal()) return d;
  }
  return nullptr;
}

// Clicks the button id of a dialog.
inline void Click(wxWindow* dialog, int id) {
  wxCommandEvent click(wxEVT_BUTTON, id);
  dialog->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
}

}  // namespace lst::test
