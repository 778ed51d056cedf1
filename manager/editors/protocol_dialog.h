// The protocol settings dialog: SNMP or FTP, and the two FTP accounts.
#pragma once
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "manager/editors/lang_dialog.h"
#include "manager/editors/protocol_settings.h"

class wxButton;

namespace lst::mngr {

class CMNGRProtocolSettings : public LangDialog {
 public:
  enum { IDD = 1008 };
  explicit CMNGRProtocolSettings(wxWindow* parent);
  // False when the dialog cannot open (no language module).
  bool OnInitDialog();
  void OnOK();
  // Runs the dialog modally.
  int Run();

  wxRadioButton* snmp_;
  wxRadioButton* ftp_;
  wxTextCtrl *primaryUser_, *primaryPassword_, *secondaryUser_, *secondaryPassword_;
  wxButton *ok_, *cancel_, *help_;

 private:
  void EnableEdits(bool on);
  wxTextCtrl* Edit(int id);
  std::string keyPath_;
  wxStaticBox *protocolGroup_, *accountGroup_;
  wxStaticText *labels_[4];
};

}  // namespace lst::mngr
