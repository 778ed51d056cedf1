// The LDAP server settings dialog: the server list, and one server edited at a
// time on the General and Advanced pages.
#pragma once
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "common/controls/colored_list.h"
#include "manager/editors/ldap_settings.h"

class wxButton;
class wxHtmlHelpController;

namespace lst::mngr {

class CMNGRLDAPServerSetting;

class CMNGRLdapGeneral : public wxPanel {
 public:
  enum { IDD = 1006 };
  CMNGRLdapGeneral(wxWindow* parent, CMNGRLDAPServerSetting* owner);
  // False when the page cannot be set up and the main dialog is to close.
  bool OnInitDialog();
  void OnLogonClicked(wxCommandEvent&);
  // Checked: account, password and secure enabled; cleared: they are emptied,
  // "Secure Password" cleared, and all three disabled.
  void ApplyLogon(bool on);

  wxTextCtrl* server_;
  wxCheckBox* logon_;
  wxTextCtrl* account_;
  wxTextCtrl* password_;
  wxCheckBox* secure_;
  wxChoice* charset_;
  wxStaticText *serverLabel_, *accountLabel_, *passwordLabel_, *charsetLabel_;
  int configEntries_ = 0;
  bool fromConfig_ = false;
  int defaultEntry_ = 1;  // 1-based
  bool closeMain_ = false;

 private:
  CMNGRLDAPServerSetting* owner_;
};

class CMNGRLDAPAdvanced : public wxPanel {
 public:
  enum { IDD = 1007 };
  CMNGRLDAPAdvanced(wxWindow* parent, CMNGRLDAPServerSetting* owner);
  bool OnInitDialog();
  void OnSslClicked(wxCommandEvent&);

  wxTextCtrl* port_;
  wxCheckBox* ssl_;
  wxChoice* timeout_;
  wxTextCtrl* matches_;
  wxTextCtrl* searchBase_;
  wxStaticBox *serverGroup_, *searchGroup_;
  wxStaticText *portLabel_, *timeoutLabel_, *matchesLabel_, *baseLabel_;

 private:
  CMNGRLDAPServerSetting* owner_;
};

class CMNGRLDAPServerSetting : public wxDialog {
 public:
  enum { IDD = 1005, kHelpContext = 1005 };
  explicit CMNGRLDAPServerSetting(wxWindow* parent);
  ~CMNGRLDAPServerSetting() override;
  // Runs the dialog modally; always 0.
  int Run();
  // False when the dialog ended during its set-up.
  bool OnInitDialog();

  void AddLdapServer();
  void DeleteLdapServer(bool calledByAdd = false);
  void LoadLdapServer();
  void ResetPages();
  void ShowTab(int tab);
  void ShowHelp();
  void CloseDialog();

  lst::controls::CColoredListCtrl* list() const { return list_; }
  wxNotebook* tabs() const { return tabs_; }
  CMNGRLdapGeneral* general() const { return general_; }
  CMNGRLDAPAdvanced* advanced() const { return advanced_; }
  wxButton* addButton() const { return add_; }
  wxButton* deleteButton() const { return delete_; }
  bool editState() const { return editState_; }
  bool ended() const { return ended_; }

  // Language string id as a window text (ANSI to UTF-8); "" when missing.
  wxString Text(unsigned id) const;
  // A box of language strings (caption 574).
  int Message(unsigned text, long flags);

 private:
  void OnCharHook(wxKeyEvent& event);
  void OnListSelection(wxListEvent& event);
  void RedoRowImages();
  int SelectedRow() const;
  LdapServer ServerFromPages() const;
  LdapServerSettings* Settings();

  lst::controls::CColoredListCtrl* list_;
  wxNotebook* tabs_;
  CMNGRLdapGeneral* general_ = nullptr;
  CMNGRLDAPAdvanced* advanced_ = nullptr;
  wxButton *add_, *delete_, *close_, *help_;
  wxStaticText* label_;
  std::string commonFolder_;
  std::unique_ptr<LdapServerSettings> settings_;
  std::unique_ptr<wxHtmlHelpController> helpController_;
  bool editState_ = false;
  bool deletingForAdd_ = false;
  bool helpBoxUp_ = false;
  bool ended_ = false;
};

// The configuration file reader's exports (fnOpenXmlFile, fnGetXmlVal,
// fnGetXmlAttrVal).  The library that carries the reader sets them; without
// them a configuration file cannot be opened.
struct XmlConfigReader {
  int (*open)(const char* path) = nullptr;
  int (*getVal)(const char* section, const char* key) = nullptr;
  int (*getAttrVal)(const char* key) = nullptr;
};
void SetXmlConfigReader(const XmlConfigReader& reader);

// A text control's text in the ANSI code page.
std::string AnsiText(const wxTextCtrl* ctrl);

}  // namespace lst::mngr
