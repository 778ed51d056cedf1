#include "manager/editors/protocol_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "common/installfolder.h"
#include "common/langmodule.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/msgbox.h"
#include "platform/protect.h"

namespace lst::mngr {
namespace {
constexpr size_t kEditLimit = 255;
enum : int { kIdProtocolGroup = 1167, kIdAccountGroup = 1168, kIdSnmp = 1169, kIdFtp = 1170,
             kIdHelp = 1166 };
}  // namespace

CMNGRProtocolSettings::CMNGRProtocolSettings(wxWindow* parent) : LangDialog(parent, IDD) {
  protocolGroup_ = new wxStaticBox(this, kIdProtocolGroup, wxEmptyString);
  snmp_ = new wxRadioButton(protocolGroup_, kIdSnmp, wxEmptyString, wxDefaultPosition,
                            wxDefaultSize, wxRB_GROUP);
  ftp_ = new wxRadioButton(protocolGroup_, kIdFtp, wxEmptyString);
  accountGroup_ = new wxStaticBox(this, kIdAccountGroup, wxEmptyString);
  auto edit = [this](int id, bool password) {
    auto* e = new wxTextCtrl(accountGroup_, id, wxEmptyString, wxDefaultPosition, wxSize(200, -1),
                             password ? wxTE_PASSWORD : 0);
    LimitAnsiBytes(e, kEditLimit);
    return e;
  };
  // Rows: primary user, primary password, secondary user, secondary password.
  const int labelIds[4] = {1175, 1177, 1176, 1178};
  for (int i = 0; i < 4; ++i) labels_[i] = new wxStaticText(accountGroup_, labelIds[i], wxEmptyString);
  primaryUser_ = edit(kIdPrimaryUser, false);
  primaryPassword_ = edit(kIdPrimaryPassword, true);
  secondaryUser_ = edit(kIdSecondaryUser, false);
  secondaryPassword_ = edit(kIdSecondaryPassword, true);
  ok_ = new wxButton(this, wxID_OK, wxEmptyString);
  cancel_ = new wxButton(this, wxID_CANCEL, wxEmptyString);
  help_ = new wxButton(this, kIdHelp, wxEmptyString);

  auto* protocol = new wxStaticBoxSizer(protocolGroup_, wxHORIZONTAL);
  protocol->Add(snmp_, 0, wxALL, 6);
  protocol->Add(ftp_, 0, wxALL, 6);
  auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
  grid->AddGrowableCol(1);
  wxTextCtrl* edits[4] = {primaryUser_, primaryPassword_, secondaryUser_, secondaryPassword_};
  for (int i = 0; i < 4; ++i) {
    grid->Add(labels_[i], 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(edits[i], 1, wxEXPAND);
  }
  auto* accounts = new wxStaticBoxSizer(accountGroup_, wxVERTICAL);
  accounts->Add(grid, 1, wxEXPAND | wxALL, 6);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  for (wxButton* b : {ok_, cancel_, help_}) buttons->Add(b, 0, wxLEFT, 6);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(protocol, 0, wxEXPAND | wxALL, 10);
  top->Add(accounts, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  top->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizer(top);

  Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnableEdits(false); }, kIdSnmp);
  Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnableEdits(true); }, kIdFtp);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(wxID_CANCEL); }, wxID_CANCEL);
  Bind(wxEVT_BUTTON,
       [this](wxCommandEvent&) {
         std::string install;
         lst::ReadInstallLocation(install);
         ShowHelp({install, commonFolder_}, -1);
       },
       kIdHelp);
}

wxTextCtrl* CMNGRProtocolSettings::Edit(int id) {
  switch (id) {
    case kIdPrimaryUser: return primaryUser_;
    case kIdPrimaryPassword: return primaryPassword_;
    case kIdSecondaryUser: return secondaryUser_;
    default: return secondaryPassword_;
  }
}

void CMNGRProtocolSettings::EnableEdits(bool on) {
  for (wxTextCtrl* e : {primaryUser_, primaryPassword_, secondaryUser_, secondaryPassword_})
    e->Enable(on);
}

bool CMNGRProtocolSettings::OnInitDialog() {
  HMODULE lang = lst::LoadLanguageModule(commonFolder_);
  if (!lang) {
    LanguageLoads();  // the fixed box
    return false;
  }
  keyPath_ = lst::ReadLangString(lang, 514);
  FreeLibrary(lang);
  SetTitle(Text(393));
  protocolGroup_->SetLabel(Text(390));
  snmp_->SetLabel(Text(391));
  ftp_->SetLabel(Text(392));
  accountGroup_->SetLabel(Text(394));
  const unsigned labelTexts[4] = {395, 396, 397, 398};
  for (int i = 0; i < 4; ++i) labels_[i]->SetLabel(Text(labelTexts[i]));
  ok_->SetLabel("OK");
  cancel_->SetLabel(Text(357));
  help_->SetLabel(Text(359));
  EnableEdits(false);

  ProtocolSettingsRead read = ReadProtocolSettings(keyPath_);
  if (read.unreadable) Message(342, MB_ICONERROR);
  snmp_->SetValue(true);
  if (read.ipx) ftp_->Enable(false);
  if (read.ftp) {
    ftp_->SetValue(true);
    EnableEdits(true);
    primaryUser_->ChangeValue(FromAnsiText(read.accounts.primaryUser));
    primaryPassword_->ChangeValue(FromAnsiText(read.accounts.primaryPassword));
    secondaryUser_->ChangeValue(FromAnsiText(read.accounts.secondaryUser));
    secondaryPassword_->ChangeValue(FromAnsiText(read.accounts.secondaryPassword));
    lst::SecureZero(read.accounts.primaryPassword.data(), read.accounts.primaryPassword.size());
    lst::SecureZero(read.accounts.secondaryPassword.data(),
                    read.accounts.secondaryPassword.size());
  }
  GetSizer()->SetSizeHints(this);
  return true;
}

void CMNGRProtocolSettings::OnOK() {
  if (!LanguageLoads()) return;
  const bool ftp = ftp_->GetValue();
  ProtocolAccounts a;
  if (ftp) {
    a = {AnsiOf(primaryUser_), AnsiOf(primaryPassword_), AnsiOf(secondaryUser_),
         AnsiOf(secondaryPassword_)};
    ProtocolCheck check = CheckFtpAccounts(a);
    if (check.message) {
      Message(static_cast<unsigned>(check.message), MB_ICONWARNING);
      wxTextCtrl* edit = Edit(check.focus);
      if (check.empty) edit->ChangeValue(wxEmptyString);
      edit->SetFocus();
      return;
    }
  }
  bool written = WriteProtocolSettings(keyPath_, ftp, a);
  lst::SecureZero(a.primaryPassword.data(), a.primaryPassword.size());
  lst::SecureZero(a.secondaryPassword.data(), a.secondaryPassword.size());
  if (!written) {
    Message(342, MB_ICONERROR);
    End(wxID_CANCEL);
    return;
  }
  End(wxID_OK);
}

int CMNGRProtocolSettings::Run() {
  if (!OnInitDialog()) return wxID_CANCEL;
  CentreOnParent();
  return ShowModal();
}

}  // namespace lst::mngr
