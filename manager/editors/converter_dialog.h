// The converter dialog, its status window, and the run of the converter tool.
#pragma once
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "manager/editors/converter_rules.h"
#include "manager/editors/lang_dialog.h"

class wxActivityIndicator;
class wxButton;

namespace lst::mngr {

// The modeless window shown while the tool runs; Enter and Esc do nothing.
class CMNGRConvStatus : public wxDialog {
 public:
  enum { IDD = 1011 };
  CMNGRConvStatus(wxWindow* owner, const std::string& commonFolder);
  wxActivityIndicator* animation() const { return animation_; }
  wxStaticText* label() const { return label_; }

 private:
  wxActivityIndicator* animation_;
  wxStaticText* label_;
};

class CMNGRConverter : public LangDialog {
 public:
  enum { IDD = 1009, kHelpContext = 1007 };
  explicit CMNGRConverter(wxWindow* parent);
  // False when the dialog ended during its set-up (result 0).
  bool OnInitDialog();
  void OnOK();
  // Runs the dialog modally: 1 when it ended with OK, else 0.
  int Run();

  // Browse 1189 and 1194: the file dialogs, then the choice rules.
  void OnBrowseSource();
  void OnBrowseDestination();
  // A chosen file taken through the rules (a box when refused).
  void TakeSource(const std::string& path);
  void TakeDestination(const std::string& path, int filterIndex);

  const ConverterChoice& choice() const { return choice_; }
  const MachineList& machines() const { return machines_; }
  wxChoice* machineList() const { return machine_; }
  wxTextCtrl* sourcePath() const { return sourcePath_; }
  wxTextCtrl* destinationPath() const { return destPath_; }
  // The status window while a conversion runs (tests look at it).
  CMNGRConvStatus* status() const { return status_; }

 private:
  void OnPaint(wxPaintEvent& event);
  wxStaticBox *sourceGroup_, *destGroup_;
  wxStaticText *sourceLabel_, *machineLabel_, *destLabel_;
  wxTextCtrl *sourcePath_, *destPath_;
  wxButton *browseSource_, *browseDest_, *ok_, *cancel_, *help_;
  wxChoice* machine_;
  ConverterChoice choice_;
  MachineList machines_;
  CMNGRConvStatus* status_ = nullptr;
};

}  // namespace lst::mngr
