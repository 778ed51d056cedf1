// The device login dialog of the user-authentication module.
#pragma once
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <string>

namespace lst::userauth {

// Texts of the dialog, by their offset from the first text number.
struct AuthTexts {
  std::string title = "Device Login", prompt, user = "User name:", password = "Password:",
              domain = "Domain:", ok = "OK", cancel = "Cancel";
};

class UserAuthDialog : public wxDialog {
 public:
  // flags: 4 user name, 8 password, 16 domain shown; 32 and 128 mark the user
  // name and the domain as the PC login's (shown, not editable).
  UserAuthDialog(wxWindow* parent, const AuthTexts& texts, int flags, const std::string& user,
                 const std::string& domain);
  ~UserAuthDialog() override;

  wxTextCtrl* UserCtrl() const { return user_; }
  wxTextCtrl* PasswordCtrl() const { return password_; }
  wxTextCtrl* DomainCtrl() const { return domain_; }
  // The entries in the ANSI code page.
  std::string User() const;
  std::string Password() const;
  std::string Domain() const;

 private:
  wxTextCtrl* user_ = nullptr;
  wxTextCtrl* password_ = nullptr;
  wxTextCtrl* domain_ = nullptr;
};

}  // namespace lst::userauth
