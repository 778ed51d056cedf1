/*
 * Builds a login dialog with an optional prompt, optional user, password and domain rows chosen by
 * flags, and OK/Cancel buttons. Strings arrive and leave in the ANSI code page and are converted
 * through UTF-8 for wx. User(), Password() and Domain() read the text controls back and return
 * empty text for any row not shown. The destructor clears the password control.
 */
#include "modules/lstuserauth/auth_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "modules/lstuserauth/lstuserauth.h"
#include "platform/codepage.h"

namespace lst::userauth {
namespace {

wxString FromAnsi(const std::string& s) { return wxString::FromUTF8(lst::cp::AnsiToUtf8(s)); }

std::string ToAnsi(const wxString& s) {
  return lst::cp::Utf8ToAnsi(std::string(s.utf8_str()));
}

}  // namespace

UserAuthDialog::UserAuthDialog(wxWindow* parent, const AuthTexts& t, int flags,
                               const std::string& user, const std::string& domain)
    : wxDialog(parent, wxID_ANY, FromAnsi(t.title)) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  if (!t.prompt.empty()) top->Add(new wxStaticText(this, wxID_ANY, FromAnsi(t.prompt)), 0, wxALL, 10);
  // The grid has two columns (label, field) with 6 and 8 pixel gaps, and only the field column
  // stretches.
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  // Adds a label and a text field to the grid and returns the field, which the caller keeps for
  // reading back.
  auto row = [&](const std::string& label, long style, size_t maxLen, const std::string& value,
                 bool readOnly) {
    grid->Add(new wxStaticText(this, wxID_ANY, FromAnsi(label)), 0, wxALIGN_CENTER_VERTICAL);
    auto* ctrl = new wxTextCtrl(this, wxID_ANY, FromAnsi(value), wxDefaultPosition,
                                wxSize(220, -1), style | (readOnly ? wxTE_READONLY : 0));
    ctrl->SetMaxLength(maxLen);
    grid->Add(ctrl, 1, wxEXPAND);
    return ctrl;
  };
  // A user name taken from the PC is shown read-only.
  if (flags & kAuthShowUser) user_ = row(t.user, 0, 511, user, (flags & kAuthUserFromPc) != 0);
  if (flags & kAuthShowPassword) password_ = row(t.password, wxTE_PASSWORD, 511, "", false);
  if (flags & kAuthShowDomain)
    domain_ = row(t.domain, 0, 1023, domain, (flags & kAuthDomainFromPc) != 0);
  top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  auto* buttons = new wxStdDialogButtonSizer;
  buttons->AddButton(new wxButton(this, wxID_OK, FromAnsi(t.ok)));
  buttons->AddButton(new wxButton(this, wxID_CANCEL, FromAnsi(t.cancel)));
  buttons->Realize();
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
  SetSizerAndFit(top);
  CentreOnScreen();
  // Focus goes to the user field only when it is editable. For example, flags
  // ShowUser|UserFromPc|ShowPassword focus the password, and with neither row, nothing gets focus.
  wxTextCtrl* first = user_ && !(flags & kAuthUserFromPc) ? user_ : password_;
  if (first) first->SetFocus();
}

UserAuthDialog::~UserAuthDialog() {
  // The typed password is erased from the control as the dialog goes.
  if (password_) password_->Clear();
}

std::string UserAuthDialog::User() const { return user_ ? ToAnsi(user_->GetValue()) : ""; }
std::string UserAuthDialog::Password() const {
  return password_ ? ToAnsi(password_->GetValue()) : "";
}
std::string UserAuthDialog::Domain() const { return domain_ ? ToAnsi(domain_->GetValue()) : ""; }

}  // namespace lst::userauth
