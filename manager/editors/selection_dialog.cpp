#include "manager/editors/selection_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "manager/editors/editor_support.h"
#include "manager/editors/selection_rules.h"
#include "platform/msgbox.h"
#include "platform/registry.h"

namespace lst::mngr {
DWORD ReadDestinationSelection(const std::string& path) {
  HKEY key = nullptr;
  if (path.empty() ||
      RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
    return 1;
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueEx(key, "DestinationSelection", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                      &size) != ERROR_SUCCESS) {
    value = 1;
    RegSetValueEx(key, "DestinationSelection", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value),
                  sizeof value);
  }
  RegCloseKey(key);
  return value;
}

CSelectionDialog::CSelectionDialog(wxWindow* parent)
    : wxDialog(parent, IDD, wxEmptyString) {
  group_ = new wxStaticBox(this, kIdGroup, wxEmptyString);
  email_ = new wxCheckBox(group_, kIdEmail, wxEmptyString);
  fax_ = new wxCheckBox(group_, kIdFax, wxEmptyString);
  ok_ = new wxButton(this, wxID_OK, wxEmptyString);
  cancel_ = new wxButton(this, wxID_CANCEL, wxEmptyString);
  auto* kinds = new wxStaticBoxSizer(group_, wxVERTICAL);
  kinds->Add(email_, 0, wxALL, 6);
  kinds->Add(fax_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(ok_, 0, wxRIGHT, 8);
  buttons->Add(cancel_);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(kinds, 0, wxEXPAND | wxALL, 10);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(top);
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnKindClicked(); }, kIdEmail);
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnKindClicked(); }, kIdFax);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (OnOK()) EndModal(wxID_OK);
  }, wxID_OK);
}

bool CSelectionDialog::OnInitDialog() {
  if (initialised_) return true;
  initialised_ = true;
  EditorLang lang;
  if (!lang.ok()) {
    ShowNoLanguageBox(this);
    return false;
  }
  SetTitle(lang.Text(451));
  group_->SetLabel(lang.Text(452));
  email_->SetLabel(lang.Text(453));
  fax_->SetLabel(lang.Text(454));
  ok_->SetLabel(lang.Text(356));
  cancel_->SetLabel(lang.Text(357));
  email_->Enable(emailAllowed == 1);
  fax_->Enable(faxAllowed == 1);
  DestinationKinds kinds = InitialDestinationKinds(ReadDestinationSelection(lang.Ansi(517)), faxAllowed == 1,
                                                   emailAllowed == 1);
  email_->SetValue(kinds.email);
  fax_->SetValue(kinds.fax);
  ok_->Enable(kinds.okEnabled());
  InvalidateBestSize();
  Fit();
  return true;
}

void CSelectionDialog::OnKindClicked() { ok_->Enable(email_->GetValue() || fax_->GetValue()); }

bool CSelectionDialog::OnOK() {
  if (!email_->GetValue() && !fax_->GetValue()) {
    EditorMessage(this, 459, MB_ICONERROR);
    return false;
  }
  emailChosen = email_->GetValue() ? 1 : 0;
  faxChosen = fax_->GetValue() ? 1 : 0;
  return true;
}

}  // namespace lst::mngr
