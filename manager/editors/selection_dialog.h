// Asks which kinds of destination to take from the chosen hits.
#pragma once
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/statbox.h>

#include <cstdint>
#include <string>

#include "platform/wintypes.h"

namespace lst::mngr {

// "DestinationSelection" under the settings key path; written as 1 when
// missing.  A key that does not open gives 1.
DWORD ReadDestinationSelection(const std::string& path);

class CSelectionDialog : public wxDialog {
 public:
  enum { IDD = 1016, kIdGroup = 1209, kIdEmail = 1210, kIdFax = 1211 };
  explicit CSelectionDialog(wxWindow* parent);

  // Set by the caller before the dialog runs.
  uint8_t faxAllowed = 0;
  uint8_t emailAllowed = 0;
  // The check states after OK.
  int32_t emailChosen = 0;
  int32_t faxChosen = 0;

  // The framework's initialisation (tests call it to show the dialog without
  // running it); false without the language module.
  bool OnInitDialog();
  // OK: true when the dialog ends with OK (at least one kind checked).
  bool OnOK();
  void OnKindClicked();

  wxStaticBox* group_;
  wxCheckBox *email_, *fax_;
  wxWindow *ok_, *cancel_;

 private:
  bool initialised_ = false;
};

}  // namespace lst::mngr
