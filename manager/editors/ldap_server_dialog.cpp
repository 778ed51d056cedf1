/*
 * Builds the LDAP server settings dialog: a list of stored servers above a notebook with a General
 * page (server, logon, account, password, character set) and an Advanced page (port, SSL, timeout,
 * match count, search base). Run first calls OnInitDialog. That loads the language texts, creates
 * LdapServerSettings from three language strings, builds both pages and lists every stored server,
 * keeping its stored number as item data. Selecting a row loads that server into the pages. Add
 * validates the pages and appends them as a new entry, first deleting the selected entry when one
 * was loaded. Delete shifts the numbers of the remaining rows. The XML reader for character sets
 * comes from outside through SetXmlConfigReader.
 */
#include "manager/editors/ldap_server_dialog.h"

#include <wx/button.h>
#include <wx/html/helpctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/valtext.h>

#include "common/installfolder.h"
#include "common/langmodule.h"
#include "manager/editors/lang_dialog.h"
#include "manager/editors/ldap_server_rules.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/registry.h"

namespace lst::mngr {
namespace {

constexpr const char* kNoLanguage = "Unable to load language dll";
constexpr const char* kFixedCaption = "Address Book";
constexpr size_t kTextLimit = 64;  // bytes of the ANSI code page

enum : int {
  kIdAdd = 1106,
  kIdDelete = 1107,
  kIdList = 1108,
  kIdClose = 1110,
  kIdLabel = 1121,
  kIdTabs = 1131,
  kIdHelp = 9,
  kIdLogon = 1099,
  kIdAccount = 1100,
  kIdPassword = 1102,
  kIdServer = 1135,
  kIdSecure = 1139,
  kIdCharset = 1163,
  kIdPort = 1141,
  kIdSsl = 1143,
  kIdTimeout = 1148,
  kIdMatches = 1149,
  kIdSearchBase = 1150,
};

// Holds the functions that open the configuration file and read its values. Until
// SetXmlConfigReader fills it, the General page fails with message 486 whenever the configuration
// file is in use.
XmlConfigReader g_xmlReader;

wxString FromAnsi(const std::string& text) { return wxString::FromUTF8(lst::cp::AnsiToUtf8(text)); }

// Keeps a text control within kTextLimit bytes of the ANSI code page, never
// splitting a character.
void LimitBytes(wxTextCtrl* ctrl) {
  // ChangeValue sends no text event, so the cut does not trigger this handler again. Skip passes
  // the event on.
  ctrl->Bind(wxEVT_TEXT, [ctrl](wxCommandEvent& e) {
    std::string ansi = AnsiText(ctrl);
    if (ansi.size() > kTextLimit) {
      ctrl->ChangeValue(
          FromAnsi(ansi.substr(0, lst::cp::WholeCharPrefix(ansi.c_str(), kTextLimit))));
      ctrl->SetInsertionPointEnd();
    }
    e.Skip();
  });
}

// Accepts digits only, up to maxLength characters; the port takes 8 and the match count 4.
wxTextCtrl* DigitsEdit(wxWindow* parent, int id, unsigned long maxLength) {
  auto* edit = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                              wxTextValidator(wxFILTER_DIGITS));
  edit->SetMaxLength(maxLength);
  return edit;
}

}  // namespace

void SetXmlConfigReader(const XmlConfigReader& reader) { g_xmlReader = reader; }

std::string AnsiText(const wxTextCtrl* ctrl) {
  return lst::cp::Utf8ToAnsi(std::string(ctrl->GetValue().utf8_str()));
}

// ---------------------------------------------------------------- General page

CMNGRLdapGeneral::CMNGRLdapGeneral(wxWindow* parent, CMNGRLDAPServerSetting* owner)
    : wxPanel(parent, IDD), owner_(owner) {
  serverLabel_ = new wxStaticText(this, 1134, wxEmptyString);
  server_ = new wxTextCtrl(this, kIdServer);
  logon_ = new wxCheckBox(this, kIdLogon, wxEmptyString);
  accountLabel_ = new wxStaticText(this, 1101, wxEmptyString);
  account_ = new wxTextCtrl(this, kIdAccount);
  passwordLabel_ = new wxStaticText(this, 1103, wxEmptyString);
  password_ = new wxTextCtrl(this, kIdPassword, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_PASSWORD);
  secure_ = new wxCheckBox(this, kIdSecure, wxEmptyString);
  charsetLabel_ = new wxStaticText(this, 1165, wxEmptyString);
  charset_ = new wxChoice(this, kIdCharset);
  for (wxTextCtrl* t : {server_, account_, password_}) LimitBytes(t);

  auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
  grid->AddGrowableCol(1);
  grid->Add(serverLabel_, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(server_, 1, wxEXPAND);
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(grid, 0, wxEXPAND | wxALL, 8);
  box->Add(logon_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
  auto* creds = new wxFlexGridSizer(2, wxSize(8, 6));
  creds->AddGrowableCol(1);
  creds->Add(accountLabel_, 0, wxALIGN_CENTER_VERTICAL);
  creds->Add(account_, 1, wxEXPAND);
  creds->Add(passwordLabel_, 0, wxALIGN_CENTER_VERTICAL);
  creds->Add(password_, 1, wxEXPAND);
  box->Add(creds, 0, wxEXPAND | wxLEFT | wxRIGHT, 28);
  box->Add(secure_, 0, wxALL, 8);
  auto* cs = new wxBoxSizer(wxHORIZONTAL);
  cs->Add(charsetLabel_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  cs->Add(charset_, 1);
  box->Add(cs, 0, wxEXPAND | wxALL, 8);
  SetSizer(box);
  Bind(wxEVT_CHECKBOX, &CMNGRLdapGeneral::OnLogonClicked, this, kIdLogon);
}

// Turning logon off also clears account, password and the secure flag, so ServerFromPages reads
// them as empty and 0.
void CMNGRLdapGeneral::ApplyLogon(bool on) {
  if (!on) {
    account_->ChangeValue(wxEmptyString);
    password_->ChangeValue(wxEmptyString);
    secure_->SetValue(false);
  }
  account_->Enable(on);
  password_->Enable(on);
  secure_->Enable(on);
}

void CMNGRLdapGeneral::OnLogonClicked(wxCommandEvent&) { ApplyLogon(logon_->GetValue()); }

// Logon is reset first, so the credential fields are off even on an early return. A missing
// language module leaves the labels empty but returns true, so the dialog goes on. Only a
// configuration file that cannot be used returns false, after message 486, and sets closeMain_.
bool CMNGRLdapGeneral::OnInitDialog() {
  logon_->SetValue(false);
  secure_->SetValue(false);
  ApplyLogon(false);
  HMODULE lang = lst::LoadLanguageModule(lst::CommonFolderFromRegistry());
  if (!lang) {
    MessageBox(static_cast<wxWindow*>(owner_), kNoLanguage, kFixedCaption, MB_OK | MB_ICONERROR);
    return true;
  }
  auto text = [lang](unsigned id) { return FromAnsi(lst::ReadLangString(lang, id)); };
  charsetLabel_->SetLabel(text(374));

  std::function<int(const char*)> getVal, getAttr;
  // With UseConfigFile at 1, the entries come from section LDAPServerSettings of the configuration
  // file. Otherwise getVal and getAttr stay empty and OfferedCharsets decides alone.
  if (ReadUseConfigFile(lang) == 1) {
    std::string install;
    bool known = lst::ReadInstallLocation(install);
    std::string file = lst::JoinPath(install, lst::ReadLangString(lang, 569));
    if (!known || !g_xmlReader.open || !g_xmlReader.getVal || !g_xmlReader.open(file.c_str())) {
      owner_->Message(486, MB_ICONERROR);
      FreeLibrary(lang);
      closeMain_ = true;
      return false;
    }
    getVal = [](const char* key) { return g_xmlReader.getVal("LDAPServerSettings", key); };
    if (g_xmlReader.getAttrVal)
      getAttr = [](const char* key) { return g_xmlReader.getAttrVal(key); };
  }
  CharsetOffer offer = OfferedCharsets(getVal, getAttr);
  configEntries_ = offer.fromConfig;
  fromConfig_ = offer.fromConfig > 0;
  // defaultEntry_ is one-based while the choice is zero-based: an offered default of 0 selects the
  // first entry and stores 1.
  defaultEntry_ = offer.defaultEntry + 1;
  // Each offered value indexes kCharsetEntries, and the choice shows that entry's language text.
  for (int i : offer.entries) charset_->Append(text(kCharsetEntries[i].textId));
  charset_->SetSelection(offer.defaultEntry);

  serverLabel_->SetLabel(text(159));
  accountLabel_->SetLabel(text(160));
  passwordLabel_->SetLabel(text(17));
  logon_->SetLabel(text(161));
  secure_->SetLabel(text(296));
  FreeLibrary(lang);
  return true;
}

// ---------------------------------------------------------------- Advanced page

CMNGRLDAPAdvanced::CMNGRLDAPAdvanced(wxWindow* parent, CMNGRLDAPServerSetting* owner)
    : wxPanel(parent, IDD), owner_(owner) {
  // The labels and fields of each group are children of its static box, so they sit inside the
  // frame.
  serverGroup_ = new wxStaticBox(this, 1140, wxEmptyString);
  portLabel_ = new wxStaticText(serverGroup_, 1142, wxEmptyString);
  port_ = DigitsEdit(serverGroup_, kIdPort, 8);
  ssl_ = new wxCheckBox(serverGroup_, kIdSsl, wxEmptyString);
  searchGroup_ = new wxStaticBox(this, 1144, wxEmptyString);
  timeoutLabel_ = new wxStaticText(searchGroup_, 1145, wxEmptyString);
  timeout_ = new wxChoice(searchGroup_, kIdTimeout);
  matchesLabel_ = new wxStaticText(searchGroup_, 1146, wxEmptyString);
  matches_ = DigitsEdit(searchGroup_, kIdMatches, 4);
  baseLabel_ = new wxStaticText(searchGroup_, 1105, wxEmptyString);
  searchBase_ = new wxTextCtrl(searchGroup_, kIdSearchBase);
  LimitBytes(searchBase_);

  auto* server = new wxStaticBoxSizer(serverGroup_, wxVERTICAL);
  auto* portRow = new wxBoxSizer(wxHORIZONTAL);
  portRow->Add(portLabel_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  portRow->Add(port_, 0);
  server->Add(portRow, 0, wxALL, 6);
  server->Add(ssl_, 0, wxALL, 6);
  auto* search = new wxStaticBoxSizer(searchGroup_, wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
  grid->AddGrowableCol(1);
  grid->Add(timeoutLabel_, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(timeout_, 0);
  grid->Add(matchesLabel_, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(matches_, 0);
  grid->Add(baseLabel_, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(searchBase_, 1, wxEXPAND);
  search->Add(grid, 0, wxEXPAND | wxALL, 6);
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(server, 0, wxEXPAND | wxALL, 8);
  box->Add(search, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizer(box);
  Bind(wxEVT_CHECKBOX, &CMNGRLDAPAdvanced::OnSslClicked, this, kIdSsl);
}

// A missing language module only leaves the labels empty here. The timeout choice still gets 1 to
// 5 with 1 selected, and the port and match count start at 389 and 100.
bool CMNGRLDAPAdvanced::OnInitDialog() {
  HMODULE lang = lst::LoadLanguageModule(lst::CommonFolderFromRegistry());
  if (lang) {
    auto text = [lang](unsigned id) { return FromAnsi(lst::ReadLangString(lang, id)); };
    serverGroup_->SetLabel(text(297));
    portLabel_->SetLabel(text(298));
    ssl_->SetLabel(text(299));
    searchGroup_->SetLabel(text(300));
    timeoutLabel_->SetLabel(text(301));
    matchesLabel_->SetLabel(text(302));
    baseLabel_->SetLabel(text(162));
    FreeLibrary(lang);
  } else {
    MessageBox(static_cast<wxWindow*>(owner_), kNoLanguage, kFixedCaption, MB_OK | MB_ICONERROR);
  }
  for (int i = 1; i <= 5; ++i) timeout_->Append(wxString::Format("%d", i));
  timeout_->SetSelection(0);
  port_->ChangeValue("389");
  matches_->ChangeValue("100");
  return true;
}

// Ticking SSL sets the port to 636, and clearing it sets 389, overwriting any port typed before.
void CMNGRLDAPAdvanced::OnSslClicked(wxCommandEvent&) {
  port_->ChangeValue(ssl_->GetValue() ? "636" : "389");
}

// ---------------------------------------------------------------- main dialog

CMNGRLDAPServerSetting::CMNGRLDAPServerSetting(wxWindow* parent)
    : wxDialog(parent, IDD, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
  label_ = new wxStaticText(this, kIdLabel, wxEmptyString);
  list_ = new lst::controls::CColoredListCtrl(this, kIdList, wxDefaultPosition, wxSize(-1, 120),
                                              wxLC_REPORT | wxLC_SINGLE_SEL);
  tabs_ = new wxNotebook(this, kIdTabs);
  add_ = new wxButton(this, kIdAdd, wxEmptyString);
  delete_ = new wxButton(this, kIdDelete, wxEmptyString);
  close_ = new wxButton(this, kIdClose, wxEmptyString);
  help_ = new wxButton(this, kIdHelp, wxEmptyString);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(add_, 0, wxRIGHT, 6);
  buttons->Add(delete_, 0, wxRIGHT, 6);
  buttons->AddStretchSpacer();
  buttons->Add(close_, 0, wxRIGHT, 6);
  buttons->Add(help_, 0);
  auto* box = new wxBoxSizer(wxVERTICAL);
  box->Add(label_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  box->Add(list_, 0, wxEXPAND | wxALL, 10);
  box->Add(tabs_, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
  box->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizer(box);

  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { AddLdapServer(); }, kIdAdd);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteLdapServer(); }, kIdDelete);
  // Close, Cancel, the window's close box and Escape all go through CloseDialog, so ended_ is set
  // however the dialog goes away.
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { CloseDialog(); }, kIdClose);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { CloseDialog(); }, wxID_CANCEL);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { ShowHelp(); }, kIdHelp);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { CloseDialog(); });
  Bind(wxEVT_CHAR_HOOK, &CMNGRLDAPServerSetting::OnCharHook, this);
  Bind(wxEVT_LIST_ITEM_SELECTED, &CMNGRLDAPServerSetting::OnListSelection, this, kIdList);
  Bind(wxEVT_LIST_ITEM_DESELECTED, &CMNGRLDAPServerSetting::OnListSelection, this, kIdList);
  Bind(
      wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) { e.Skip(); }, kIdTabs);
}

CMNGRLDAPServerSetting::~CMNGRLDAPServerSetting() = default;

wxString CMNGRLDAPServerSetting::Text(unsigned id) const { return LangText(commonFolder_, id); }

int CMNGRLDAPServerSetting::Message(unsigned text, long flags) {
  return LangMessage(this, commonFolder_, text, flags);
}

LdapServerSettings* CMNGRLDAPServerSetting::Settings() { return settings_.get(); }

bool CMNGRLDAPServerSetting::OnInitDialog() {
  // commonFolder_ is only set here, so Text, Message and ShowHelp rely on this having run.
  commonFolder_ = lst::CommonFolderFromRegistry();
  HMODULE lang = lst::LoadLanguageModule(commonFolder_);
  if (!lang) {
    MessageBox(static_cast<wxWindow*>(this), kNoLanguage, kFixedCaption, MB_OK | MB_ICONERROR);
    // Without the language module the dialog opens without settings, pages or texts; settings_
    // stays null, which Add and Delete check first.
    return true;
  }
  settings_ = std::make_unique<LdapServerSettings>(lst::ReadLangString(lang, 513),
                                                   lst::ReadLangString(lang, 502),
                                                   lst::ReadLangString(lang, 512));
  FreeLibrary(lang);

  general_ = new CMNGRLdapGeneral(tabs_, this);
  // A General page that fails (configuration file unusable) closes the dialog, and Run then skips
  // the modal loop.
  if (!general_->OnInitDialog()) {
    CloseDialog();
    return false;
  }
  advanced_ = new CMNGRLDAPAdvanced(tabs_, this);
  advanced_->OnInitDialog();
  tabs_->AddPage(general_, Text(303), true);
  tabs_->AddPage(advanced_, Text(304), false);

  label_->SetLabel(Text(163));
  std::string install;
  if (lst::ReadInstallLocation(install))
    list_->SetBackgroundPicture(wxString::FromUTF8(lst::JoinPath(install, "blue_whi.bmp")));
  SetTitle(Text(232));
  add_->SetLabel(Text(164));
  delete_->SetLabel(Text(165));
  close_->SetLabel(Text(127));
  help_->SetLabel(Text(359));
  list_->InsertColumn(0, Text(364), wxLIST_FORMAT_LEFT, 297);
  delete_->Enable(false);

  // When EnsureList fails, message 342 is shown and the dialog stays open with an empty list.
  if (!settings_->EnsureList()) {
    Message(342, MB_ICONERROR);
    return true;
  }
  int count = 0;
  settings_->Count(count);
  // Entries are numbered from 1 and each is inserted at row 0, so with 3 entries the rows carry 3,
  // 2, 1 from top to bottom. Item data keeps the stored number for Read and Delete. A name that
  // cannot be read stops the loop but keeps the rows added so far.
  for (int n = 1; n <= count; ++n) {
    std::string name;
    if (!settings_->ReadName(n, name)) {
      Message(342, MB_ICONERROR);
      break;
    }
    list_->InsertItem(0, FromAnsi(name));
    list_->SetItemData(0, n);
  }
  RedoRowImages();
  GetSizer()->SetSizeHints(this);
  // Applied after the size hints, so the column fills the list's width but never narrows below
  // 297.
  list_->SetColumnWidth(0, std::max(297, list_->GetClientSize().x));
  tabs_->SetFocus();
  return true;
}

int CMNGRLDAPServerSetting::Run() {
  // The modal loop only runs when set-up returned true and nothing closed the dialog during it;
  // the result is 0 either way.
  if (OnInitDialog() && !ended_) {
    CentreOnParent();
    ShowModal();
  }
  return 0;
}

void CMNGRLDAPServerSetting::CloseDialog() {
  // ended_ tells Run the dialog was closed, even when this happens before the modal loop starts.
  ended_ = true;
  if (IsModal())
    EndModal(0);
  else
    Hide();
}

void CMNGRLDAPServerSetting::RedoRowImages() {
  // Rows stay transparent over the tiled picture.
  list_->ColourItems();
}

int CMNGRLDAPServerSetting::SelectedRow() const {
  // -1 when no row is selected.
  return static_cast<int>(list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void CMNGRLDAPServerSetting::ShowTab(int tab) {
  // ChangeSelection switches pages without sending page-change events.
  if (tabs_->GetSelection() != tab) tabs_->ChangeSelection(tab);
}

// Puts both pages back to a new entry: empty texts, no logon, port 389, timeout 1, 100 matches, no
// SSL and the first character set (not the offered default).
void CMNGRLDAPServerSetting::ResetPages() {
  general_->server_->ChangeValue(wxEmptyString);
  general_->logon_->SetValue(false);
  general_->ApplyLogon(false);
  advanced_->searchBase_->ChangeValue(wxEmptyString);
  advanced_->port_->ChangeValue("389");
  advanced_->timeout_->SetSelection(0);
  advanced_->matches_->ChangeValue("100");
  advanced_->ssl_->SetValue(false);
  general_->charset_->SetSelection(0);
}

void CMNGRLDAPServerSetting::OnListSelection(wxListEvent&) {
  // Ignored while Add deletes the entry it replaces, so the deselection this causes does not reset
  // the pages about to be saved.
  if (!deletingForAdd_) LoadLdapServer();
}

// With no selection the pages are reset, and the next Add makes a new entry. With one, editState_
// makes the next Add replace it. The stored number comes from item data, not from the row index.
void CMNGRLDAPServerSetting::LoadLdapServer() {
  int row = SelectedRow();
  if (row < 0) {
    delete_->Enable(false);
    editState_ = false;
    ResetPages();
    return;
  }
  delete_->Enable(true);
  editState_ = true;
  LdapServer s;
  if (!settings_ || !settings_->Read(static_cast<int>(list_->GetItemData(row)), s)) {
    Message(342, MB_ICONERROR);
    return;
  }
  general_->server_->ChangeValue(FromAnsi(s.server));
  advanced_->searchBase_->ChangeValue(FromAnsi(s.searchBase));
  advanced_->port_->ChangeValue(FromAnsi(s.port));
  advanced_->ssl_->SetValue(s.ssl != 0);
  // Stored timeouts 1 to 5 select entries 0 to 4; any other value leaves no selection, which
  // ServerFromPages reads back as 1.
  advanced_->timeout_->SetSelection(
      s.timeout >= 1 && s.timeout <= 5 ? static_cast<int>(s.timeout) - 1 : wxNOT_FOUND);
  advanced_->matches_->ChangeValue(wxString::Format("%u", s.matches));
  bool logon = s.logon != 0;
  general_->logon_->SetValue(logon);
  general_->ApplyLogon(logon);
  // Credentials are filled only with logon on; otherwise ApplyLogon(false) has already cleared
  // them.
  if (logon) {
    general_->account_->ChangeValue(FromAnsi(s.account));
    general_->password_->ChangeValue(FromAnsi(s.password));
    general_->secure_->SetValue(s.secure != 0);
  }
  // The stored character set is matched against the choice's texts converted back to ANSI; without
  // a match the current selection stays.
  std::vector<std::string> texts;
  for (unsigned i = 0; i < general_->charset_->GetCount(); ++i)
    texts.push_back(lst::cp::Utf8ToAnsi(std::string(general_->charset_->GetString(i).utf8_str())));
  int entry = FindCharsetEntry(texts, s.charset);
  if (entry >= 0) general_->charset_->SetSelection(entry);
}

// Gathers both pages into one record in the ANSI code page. Timeout selection 2 gives 3, and no
// selection gives 1. A match count without leading digits parses as 0 through strtoul. The
// character set keeps the record's default when nothing is selected.
LdapServer CMNGRLDAPServerSetting::ServerFromPages() const {
  LdapServer s;
  s.server = AnsiText(general_->server_);
  s.logon = general_->logon_->GetValue() ? 1 : 0;
  s.account = AnsiText(general_->account_);
  s.password = AnsiText(general_->password_);
  s.secure = general_->secure_->GetValue() ? 1 : 0;
  s.searchBase = AnsiText(advanced_->searchBase_);
  s.ssl = advanced_->ssl_->GetValue() ? 1 : 0;
  int t = advanced_->timeout_->GetSelection();
  s.timeout = t == wxNOT_FOUND ? 1 : static_cast<uint32_t>(t + 1);
  s.matches =
      static_cast<uint32_t>(std::strtoul(AnsiText(advanced_->matches_).c_str(), nullptr, 10));
  s.port = AnsiText(advanced_->port_);
  int c = general_->charset_->GetSelection();
  if (c != wxNOT_FOUND)
    s.charset = lst::cp::Utf8ToAnsi(std::string(general_->charset_->GetString(c).utf8_str()));
  return s;
}

void CMNGRLDAPServerSetting::AddLdapServer() {
  if (!settings_) return;
  LdapServer s = ServerFromPages();
  // The form gets the match count as typed rather than parsed, so validation sees the raw text.
  LdapServerForm form{s.server,     s.account, s.password,
                      s.searchBase, s.port,    AnsiText(advanced_->matches_),
                      s.logon != 0};
  LdapValidation v = ValidateLdapServer(form);
  // A failed check names a message, a tab and a field. The tab is shown first so the field can
  // take focus, and clear empties the field before that.
  if (v.message) {
    Message(static_cast<unsigned>(v.message), MB_ICONWARNING);
    ShowTab(v.tab);
    wxTextCtrl* field = nullptr;
    switch (v.field) {
      case LdapField::Server:
        field = general_->server_;
        break;
      case LdapField::Account:
        field = general_->account_;
        break;
      case LdapField::Password:
        field = general_->password_;
        break;
      case LdapField::SearchBase:
        field = advanced_->searchBase_;
        break;
      case LdapField::Port:
        field = advanced_->port_;
        break;
      case LdapField::Matches:
        field = advanced_->matches_;
        break;
      case LdapField::None:
        break;
    }
    if (field) {
      if (v.clear) field->ChangeValue(wxEmptyString);
      field->SetFocus();
    }
    return;
  }
  // Editing works as delete then append: the loaded entry is removed and the edited one is added
  // as a new entry.
  if (editState_) {
    DeleteLdapServer(true);
    editState_ = false;
  }
  switch (settings_->Append(s)) {
    case LdapSettingsResult::Full:
      Message(236, MB_ICONWARNING);
      return;
    case LdapSettingsResult::Registry:
      Message(342, MB_ICONERROR);
      return;
    case LdapSettingsResult::Ok:
      break;
  }
  list_->InsertItem(0, FromAnsi(s.server));
  // The new row's number is the row count after the insert: with two rows already there, it gets
  // 3.
  list_->SetItemData(0, list_->GetItemCount());
  RedoRowImages();
  ResetPages();
  ShowTab(0);
  general_->server_->SetFocus();
}

// Numbers above the deleted one move down by one to match the stored entries: deleting 2 of rows
// 1, 2, 3 leaves 1 and 2 (formerly 3). Rows are only touched when Delete returns Ok.
void CMNGRLDAPServerSetting::DeleteLdapServer(bool calledByAdd) {
  int row = SelectedRow();
  if (row < 0 || !settings_) return;
  long number = static_cast<long>(list_->GetItemData(row));
  // deletingForAdd_ is set only around the deletion, so OnListSelection ignores the selection
  // events that DeleteItem causes.
  deletingForAdd_ = calledByAdd;
  LdapSettingsResult r = settings_->Delete(static_cast<int>(number));
  if (r == LdapSettingsResult::Ok) {
    list_->DeleteItem(row);
    for (int i = 0; i < list_->GetItemCount(); ++i) {
      long n = static_cast<long>(list_->GetItemData(i));
      if (n > number) list_->SetItemData(i, n - 1);
    }
  }
  deletingForAdd_ = false;
  if (r != LdapSettingsResult::Ok) {
    Message(342, MB_ICONERROR);
    return;
  }
  // When called by Add, the pages are left as they are, because Add resets them itself after
  // appending.
  if (!calledByAdd) {
    ResetPages();
    ShowTab(0);
    general_->server_->SetFocus();
  }
  RedoRowImages();
  delete_->Enable(false);
  editState_ = false;
}

void CMNGRLDAPServerSetting::ShowHelp() {
  // Ignores the request while its own error box is up. The help book is language string 238 in the
  // Common folder, shown at kHelpContext.
  if (helpBoxUp_) return;
  std::string file =
      lst::JoinPath(commonFolder_, lst::cp::Utf8ToAnsi(std::string(Text(238).utf8_str())));
  if (Text(238).empty() || !lst::FileExists(file)) {
    helpBoxUp_ = true;
    Message(341, MB_ICONERROR);
    helpBoxUp_ = false;
    return;
  }
  if (!helpController_) helpController_ = std::make_unique<wxHtmlHelpController>();
  if (helpController_->AddBook(wxString::FromUTF8(file))) helpController_->Display(kHelpContext);
}

void CMNGRLDAPServerSetting::OnCharHook(wxKeyEvent& event) {
  int key = event.GetKeyCode();
  if (key == WXK_F1) {
    ShowHelp();
    return;
  }
  // Enter adds a server only when focus is on Add or inside one of the pages; elsewhere, such as
  // on the list or Close, it is consumed with no action.
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    wxWindow* focus = FindFocus();
    bool inPage =
        focus && general_ && advanced_ &&
        (focus == add_ || general_->IsDescendant(focus) || advanced_->IsDescendant(focus));
    if (inPage) AddLdapServer();
    return;
  }
  // Escape closes through CloseDialog like the Close button; other keys go on with Skip.
  if (key == WXK_ESCAPE) {
    CloseDialog();
    return;
  }
  event.Skip();
}

}  // namespace lst::mngr
