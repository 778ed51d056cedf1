/*
 * A wx dialog that edits the SNMP version, the community and the SNMPv3 credentials of the calling
 * tool. The constructor lays out fixed-position controls. Init then loads the language library
 * and, in module mode, the crypto library, fills in the texts, resets the controls to defaults and
 * loads the stored settings. Every radio, choice or text change goes through ApplyRules, which
 * passes a SnmpDialogState to EnablingRules and applies the resulting enables. On OK the version
 * is stored first; for V3 the IdFile is then generated or copied and the version stored again,
 * with browsed_ and idFilePath_ carrying the paths between these steps.
 */
#include "discovery/snmp_dialog.h"

#include <sys/stat.h>
#include <wx/filedlg.h>

#include <cstring>

#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"

namespace lst::seek {

namespace {

// Shown as a literal because no language texts are available when this message is needed.
constexpr const char* kNoLanguage = "Could not load language library";

// Converts between the ANSI code-page text used by the settings stores and the UTF-8 that wx
// controls expect, in both directions.
wxString Wx(const std::string& ansi) { return wxString::FromUTF8(cp::AnsiToUtf8(ansi)); }
std::string Ansi(const wxString& text) { return cp::Utf8ToAnsi(text.ToStdString(wxConvUTF8)); }

// explicit_bzero is not removed as a dead store, so the secret bytes are really overwritten before
// clear drops the length.
void Wipe(std::string& s) {
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

}  // namespace

CSNMPSettingsDlg::CSNMPSettingsDlg(wxWindow* parent, int caller, bool bothEnabled, wxPoint position,
                                   HANDLE printer, const std::string& iniPath)
    : wxDialog(parent, 3002, wxEmptyString, wxDefaultPosition, wxSize(372, 550), wxDEFAULT_DIALOG_STYLE),
      caller_(caller),
      bothEnabled_(bothEnabled),
      printer_(printer),
      iniPath_(iniPath) {
  // communityHandling must be known before Build, because Build creates the community controls
  // only when it is set. Init later rebuilds paths_ and puts this flag back.
  if (ModuleMode(caller_)) {
    LDDM::CDiscoveryModule* m = LDDM::GetDiscoveryModule();
    paths_.communityHandling = m->GenericResIDs.GetID("SNMPCOMMNAME") == 1;
  }
  Build();
  Init();
  // The small layout sets its own rectangle in Init, so the requested position applies only to the
  // full layout.
  if (!small_) Move(position);
  // shown_ lets WriteToRegistry tell apart a dialog that was never displayed.
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
    shown_ = true;
    e.Skip();
  });
}

CSNMPSettingsDlg::~CSNMPSettingsDlg() { FreeModules(); }

// Called from both the destructor and OnClose. Nulling and resetting the handles makes a second
// call do nothing.
void CSNMPSettingsDlg::FreeModules() {
  crypto_.reset();
  if (v3Module_) FreeLibrary(v3Module_);
  v3Module_ = nullptr;
  lang_.reset();
}

void CSNMPSettingsDlg::Build() {
  // Only the first radio of each group gets wxRB_GROUP. V1/V3/Both therefore form one exclusive
  // group, and IdFile/User form another.
  auto radio = [this](int id, wxPoint at, bool first) {
    return new wxRadioButton(this, id, wxEmptyString, at, wxSize(300, -1), first ? wxRB_GROUP : 0);
  };
  versionGroup_ = new wxStaticBox(this, kVersionGroup, wxEmptyString, wxPoint(10, 5), wxSize(350, 100));
  radios_[0] = radio(kRadioV1, wxPoint(25, 28), true);
  radios_[1] = radio(kRadioV3, wxPoint(25, 52), false);
  radios_[2] = radio(kRadioBoth, wxPoint(25, 76), false);
  if (paths_.communityHandling) {
    communityGroup_ = new wxStaticBox(this, kCommunityGroup, wxEmptyString, wxPoint(10, 110), wxSize(350, 62));
    communityLabel_ = new wxStaticText(this, kCommunityLabel, wxEmptyString, wxPoint(25, 140));
    // Starts as a single space. OnOK rejects a community that begins with a space unless V3 alone
    // is chosen, so this placeholder cannot be saved with those versions.
    community_ = new wxTextCtrl(this, kCommunityEdit, " ", wxPoint(170, 133), wxSize(175, -1));
    community_->SetMaxLength(kMaxText);
  }
  v3Group_ = new wxStaticBox(this, kV3Group, wxEmptyString, wxPoint(10, 178), wxSize(350, 282));
  radioIdFile_ = radio(kRadioIdFile, wxPoint(25, 200), true);
  idFileEdit_ = new wxTextCtrl(this, kIdFileEdit, wxEmptyString, wxPoint(40, 226), wxSize(210, -1), wxTE_READONLY);
  browse_ = new wxButton(this, kBrowse, wxEmptyString, wxPoint(258, 224), wxSize(92, -1));
  radioUser_ = radio(kRadioUser, wxPoint(25, 266), false);
  // The labels are stacked 32 px apart from y = 300, in line with the edits and choices placed at
  // y = 294 to 422.
  const int labelIds[5] = {kUserLabel, kAuthLabel, kAuthListLabel, kPrivListLabel, kPrivLabel};
  for (int i = 0; i < 5; ++i)
    labels_[i] = new wxStaticText(this, labelIds[i], wxEmptyString, wxPoint(40, 300 + 32 * i));
  auto edit = [this](int id, int y, long style) {
    auto* e = new wxTextCtrl(this, id, wxEmptyString, wxPoint(215, y), wxSize(135, -1), style);
    e->SetMaxLength(kMaxText);
    return e;
  };
  user_ = edit(kUserEdit, 294, 0);
  auth_ = edit(kAuthEdit, 326, wxTE_PASSWORD);
  authList_ = new wxChoice(this, kAuthList, wxPoint(215, 358), wxSize(135, -1));
  privList_ = new wxChoice(this, kPrivList, wxPoint(215, 390), wxSize(135, -1));
  priv_ = edit(kPrivEdit, 422, wxTE_PASSWORD);
  restore_ = new wxButton(this, kRestoreDefault, wxEmptyString, wxPoint(10, 470), wxSize(140, -1));
  ok_ = new wxButton(this, wxID_OK, wxEmptyString, wxPoint(160, 470), wxSize(95, -1));
  cancel_ = new wxButton(this, wxID_CANCEL, wxEmptyString, wxPoint(265, 470), wxSize(95, -1));

  // Choice changes go to OnRadio as well, because the privacy selection decides whether the
  // privacy edit is enabled. Text events arrive from every text control, including the read-only
  // IdFile edit.
  Bind(wxEVT_RADIOBUTTON, &CSNMPSettingsDlg::OnRadio, this);
  Bind(wxEVT_CHOICE, &CSNMPSettingsDlg::OnRadio, this);
  Bind(wxEVT_TEXT, &CSNMPSettingsDlg::OnTextChange, this);
  Bind(wxEVT_BUTTON, &CSNMPSettingsDlg::OnBrowse, this, kBrowse);
  Bind(wxEVT_BUTTON, &CSNMPSettingsDlg::OnRestoreDefault, this, kRestoreDefault);
  Bind(wxEVT_BUTTON, &CSNMPSettingsDlg::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CSNMPSettingsDlg::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, &CSNMPSettingsDlg::OnClose, this);
}

// Returns empty text when the language library failed to load, so labels and message boxes then
// show nothing.
std::string CSNMPSettingsDlg::Text(int id) const { return lang_ ? lang_->Text(id) : std::string(); }

void CSNMPSettingsDlg::Init() {
  lang_ = std::make_unique<SeekLanguage>(ModuleMode(caller_) ? LanguageModulePath(caller_)
                                                             : GetLanguageModulePath(caller_));
  // When the language library fails, the dialog keeps empty labels and never sets init_.
  // ApplyRules still runs once so that the enables match the control values.
  if (!lang_->ok()) {
    MessageBox(nullptr, kNoLanguage, "", MB_OK);
    lang_.reset();
    ApplyRules();
    return;
  }
  bool moduleMode = ModuleMode(caller_);
  if (moduleMode) {
    // Text 262 names the V3 library, which is loaded only when that text is not empty.
    crypto_ = std::make_unique<CryptoModule>(CryptoModuleFile(caller_, *lang_));
    std::string v3 = Text(262);
    if (!v3.empty()) v3Module_ = LoadLibrary(ResolveModule(v3).c_str());
  }
  bool cryptoOk = crypto_ && crypto_->ok();
  if (moduleMode && paths_.communityHandling) {
    // The full layout needs three things: the module's "SNMP" check equal to "v1:v2:v3", a working
    // crypto module and a loaded V3 library. Otherwise only the community box and the three
    // buttons stay visible; they move to the top and the dialog shrinks to 165 px high.
    bool full = LDDM::GetDiscoveryModule()->GetCheck("SNMP") == "v1:v2:v3" && cryptoOk && v3Module_;
    small_ = !full;
    if (small_) {
      for (wxWindow* w : GetChildren()) w->Hide();
      for (wxWindow* w : std::initializer_list<wxWindow*>{communityGroup_, communityLabel_, community_, restore_, ok_, cancel_})
        w->Show();
      communityGroup_->SetPosition(wxPoint(10, 5));
      communityLabel_->SetPosition(wxPoint(25, 35));
      community_->SetPosition(wxPoint(170, 28));
      for (wxButton* b : {restore_, ok_, cancel_}) b->SetPosition(wxPoint(b->GetPosition().x, 80));
      SetSize(wxRect(350, 350, 372, 165));
    }
  }
  // The Both radio is offered only when bothEnabled_ is set. It is disabled again below if the
  // crypto module is not usable.
  radios_[2]->Enable(bothEnabled_);
  SetTexts();
  bool keepCommunity = paths_.communityHandling;
  // BuildToolPaths also recomputes communityHandling. The value read in the constructor is
  // restored so it stays consistent with the controls Build created.
  paths_ = BuildToolPaths(caller_, PathsFor::Dialog, *lang_);
  paths_.communityHandling = keepCommunity;
  wxCommandEvent none;
  // This runs while init_ is still false, so it skips ApplyRules. The stored values read next then
  // override the defaults.
  OnRestoreDefault(none);
  if (moduleMode && community_) community_->ChangeValue(Wx(ReadCommName(paths_, printer_)));
  // Without working crypto, V3 and Both are disabled and no stored settings are read, which leaves
  // V1 selected.
  if (cryptoOk) {
    ReadFromRegistry();
  } else {
    radios_[1]->Disable();
    radios_[2]->Disable();
  }
  // From this point on, text changes and Restore Default re-apply the enabling rules.
  init_ = true;
  ApplyRules();
}

void CSNMPSettingsDlg::SetTexts() {
  SetTitle(Wx(Text(213)));
  versionGroup_->SetLabel(Wx(Text(191)));
  for (int i = 0; i < 3; ++i) radios_[i]->SetLabel(Wx(Text(192 + i)));
  v3Group_->SetLabel(Wx(Text(196)));
  radioIdFile_->SetLabel(Wx(Text(197)));
  browse_->SetLabel(Wx(Text(212)));
  radioUser_->SetLabel(Wx(Text(198)));
  for (int i = 0; i < 5; ++i) labels_[i]->SetLabel(Wx(Text(199 + i)));
  restore_->SetLabel(Wx(Text(204)));
  ok_->SetLabel(Wx(Text(4)));
  cancel_->SetLabel(Wx(Text(3)));
  if (community_) {
    communityGroup_->SetLabel(Wx(Text(244)));
    communityLabel_->SetLabel(Wx(Text(245)));
  }
  authList_->Clear();
  // The order of these entries matters. OnOK maps auth index 1 to code 2 and privacy indices 1 and
  // 2 to codes 2 and 4; every other index maps to 1.
  for (int id : {207, 208}) authList_->Append(Wx(Text(id)));
  privList_->Clear();
  for (int id : {209, 210, 310}) privList_->Append(Wx(Text(id)));
  authList_->SetSelection(0);
  privList_->SetSelection(0);
}

bool CSNMPSettingsDlg::ReadFromRegistry() {
  CSNMPRegistry store(caller_, PathsFor::Dialog);
  DWORD version = 0;
  std::string path, last;
  // INI-based tools read the version and IdFile path from the INI file. Registry tools read them
  // from the registry and also read the last-selected path.
  bool found = paths_.useIni ? store.ReadIniSettings(version, path)
                             : store.ReadVersionAndIdFile(version, path);
  if (!found) return false;
  if (!paths_.useIni) store.ReadLastSelectedIdFile(last);
  bool clear = false;
  // A stored 13 without bothEnabled_ falls back to the V1 radio and discards the path. Example:
  // version 13 with bothEnabled false gives radio 0 and clear true.
  int radio = RadioOfStoredVersion(version, bothEnabled_, &clear);
  if (clear) path.clear();
  radios_[radio]->SetValue(true);
  idFilePath_ = path;
  browsed_ = paths_.useIni ? path : last;
  idFileEdit_->ChangeValue(Wx(browsed_));
  // The user-credentials radio is chosen when the last-selected path equals the stored IdFilePath,
  // which is what StoreVersion writes for that way. In any other case the IdFile radio is chosen.
  bool userWay = !browsed_.empty() && browsed_ == idFilePath_;
  (userWay ? radioUser_ : radioIdFile_)->SetValue(true);
  return true;
}

int CSNMPSettingsDlg::VersionRadio() const {
  for (int i = 0; i < 3; ++i)
    if (radios_[i]->GetValue()) return i;
  // Falls back to the V1 index when no radio reports a value.
  return 0;
}

bool CSNMPSettingsDlg::UserWay() const { return radioUser_->GetValue(); }

void CSNMPSettingsDlg::ApplyRules() {
  SnmpDialogState s;
  s.version = VersionRadio();
  s.v3Option = UserWay() ? 1 : 0;
  // GetSelection returns -1 when nothing is selected; that case is treated as index 0.
  s.privIndex = privList_->GetSelection() < 0 ? 0 : privList_->GetSelection();
  s.communityHandling = community_ != nullptr;
  s.community = community_ && !community_->GetValue().empty();
  s.browsed = !browsed_.empty();
  s.user = !user_->GetValue().empty();
  s.auth = !auth_->GetValue().empty();
  s.priv = !priv_->GetValue().empty();
  SnmpDialogEnables e = EnablingRules(s);
  // When the rules ask for it (privacy index 0), the privacy edit is emptied. ChangeValue sends no
  // text event, so this does not re-enter ApplyRules.
  if (e.emptyPriv) priv_->ChangeValue(wxEmptyString);
  if (community_) {
    communityLabel_->Enable(e.community);
    community_->Enable(e.community);
  }
  radioIdFile_->Enable(e.v3Radios);
  radioUser_->Enable(e.v3Radios);
  idFileEdit_->Enable(e.idFile);
  browse_->Enable(e.idFile);
  user_->Enable(e.user);
  auth_->Enable(e.auth);
  authList_->Enable(e.authList);
  privList_->Enable(e.privList);
  priv_->Enable(e.priv);
  ok_->Enable(e.ok);
}

void CSNMPSettingsDlg::OnRadio(wxCommandEvent&) { ApplyRules(); }

void CSNMPSettingsDlg::OnTextChange(wxCommandEvent& e) {
  auto* edit = dynamic_cast<wxTextCtrl*>(e.GetEventObject());
  // Removes non-ASCII characters from every edit except the read-only IdFile edit and clamps the
  // caret to the new length. Example: "ab€c" with the caret at 4 becomes "abc" with the caret at
  // 3. ChangeValue avoids a recursive text event.
  if (edit && edit != idFileEdit_) {
    wxString text = edit->GetValue(), kept;
    for (wxUniChar c : text)
      if (c.GetValue() < 0x80) kept += c;
    if (kept.length() != text.length()) {
      long at = edit->GetInsertionPoint();
      edit->ChangeValue(kept);
      edit->SetInsertionPoint(std::min<long>(at, static_cast<long>(kept.length())));
    }
  }
  if (init_) ApplyRules();
}

void CSNMPSettingsDlg::OnBrowse(wxCommandEvent&) {
  // The current directory stays as it is.
  wxFileDialog pick(this, wxEmptyString, wxEmptyString, "*.id", "ID Files (*.id)|*.id",
                    wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // Cancelling the file picker leaves browsed_ and the edit unchanged.
  if (pick.ShowModal() != wxID_OK) return;
  OnBrowsedFile(Ansi(pick.GetPath()));
}

// The file is accepted only if the crypto module can decrypt it. The edit shows the path even when
// the file is rejected, but browsed_ is then emptied, so the IdFile way leaves OK disabled.
void CSNMPSettingsDlg::OnBrowsedFile(const std::string& path) {
  idFileEdit_->ChangeValue(Wx(path));
  V3Credentials test;
  if (crypto_ && crypto_->Decrypt(path, test)) {
    browsed_ = path;
  } else {
    browsed_.clear();
    MessageBox(this, Text(206).c_str(), Text(46).c_str(), MB_ICONERROR);
  }
  ApplyRules();
}

// Defaults: V1, the IdFile way, the first entry in each list, empty edits and the community
// "public" in module mode. During Init this runs before init_ is set, so the rules are applied
// later.
void CSNMPSettingsDlg::OnRestoreDefault(wxCommandEvent&) {
  radios_[0]->SetValue(true);
  radioIdFile_->SetValue(true);
  authList_->SetSelection(0);
  privList_->SetSelection(0);
  for (wxTextCtrl* t : {user_, auth_, priv_, idFileEdit_}) t->ChangeValue(wxEmptyString);
  idFilePath_.clear();
  browsed_.clear();
  if (community_ && ModuleMode(caller_)) community_->ChangeValue("public");
  if (init_) ApplyRules();
}

// Registry tools store the tool's own IdFile as IdFilePath, and as the last-selected path either
// that same file (user way) or the browsed file. INI tools store a single path. The user way keeps
// idFilePath_ and shows it in the edit. The IdFile way stores "" when nothing was browsed,
// otherwise the tool's IdFile if it exists, otherwise idFilePath_.
bool CSNMPSettingsDlg::StoreVersion() {
  DWORD code = kVersionCodes[VersionRadio()];
  if (paths_.useIni) {
    std::string path = idFilePath_;
    if (!UserWay()) path = browsed_.empty() ? "" : FileExists(paths_.idFile) ? paths_.idFile : idFilePath_;
    if (UserWay()) idFileEdit_->ChangeValue(Wx(path));
    return WriteIniSettings(paths_, code, path);
  }
  return WriteVersionAndPaths(paths_, code, paths_.idFile, UserWay() ? paths_.idFile : browsed_);
}

int CSNMPSettingsDlg::WriteToRegistry() {
  // An empty settingsKey means Init stopped before building paths (the language library failed),
  // so the paths are rebuilt with a separately loaded language.
  if (paths_.settingsKey.empty()) paths_ = BuildToolPaths(caller_, PathsFor::Dialog);
  // Never shown: the settings go back to V1,V2 and nothing else changes.
  if (!shown_) return WriteV1V2Version(paths_) ? 1 : 0;
  return StoreVersion() ? 1 : 0;
}

void CSNMPSettingsDlg::OnOK(wxCommandEvent&) {
  int version = VersionRadio();
  std::string community = community_ ? Ansi(community_->GetValue()) : std::string();
  // Radio index 1 (V3 only) skips the community check. For V1 and Both, a leading space, such as
  // the " " placeholder, keeps the dialog open and focuses the edit.
  if (community_ && version != 1 && !community.empty() && community[0] == ' ') {
    MessageBox(this, Text(264).c_str(), Text(263).c_str(), MB_ICONERROR);
    community_->SetFocus();
    return;
  }
  // This first store happens before the IdFile exists. The V3 branch below stores again once the
  // file has been generated or copied.
  StoreVersion();
  const std::string& key = paths_.moduleKey;
  // The community is written only in module mode, only when V3 alone is not chosen, and never for
  // the FAX, WIA or PD keys.
  if (ModuleMode(caller_) && community_ && version != 1 && key != "FAX" && key != "WIA" && key != "PD")
    WriteCommName(paths_, community, printer_);
  if (version != 0) {
    // The IdFile's folder is created with mode 0700 before the encrypt or copy. The result is not
    // checked, and an existing folder is left as it is.
    std::string folder = paths_.idFile.substr(0, paths_.idFile.rfind('/'));
    ::mkdir(folder.c_str(), 0700);
    if (UserWay()) {
      // Example: auth index 1 gives code 2 and any other index gives 1; privacy index 1 gives 2,
      // index 2 gives 4 and index 0 gives 1.
      int authCode = authList_->GetSelection() == 1 ? 2 : 1;
      int privCode = privList_->GetSelection() == 1 ? 2 : privList_->GetSelection() == 2 ? 4 : 1;
      std::string user = Ansi(user_->GetValue()), auth = Ansi(auth_->GetValue()), priv = Ansi(priv_->GetValue());
      bool made = crypto_ && crypto_->Encrypt(paths_.idFile, user.c_str(), auth.c_str(), priv.c_str(),
                                              authCode, privCode);
      // The password copies are wiped right after Encrypt, whether or not it succeeded.
      Wipe(auth);
      Wipe(priv);
      // On failure the dialog stays open. Only the first StoreVersion has been written by then.
      if (!made) {
        MessageBox(this, "Unable to Generate IDFIle", "Error", MB_ICONERROR);
        return;
      }
      browsed_ = paths_.idFile;
    } else if (browsed_ != paths_.idFile) {
      CopyIdFile(browsed_, paths_.idFile);
    }
    idFilePath_ = paths_.idFile;
    StoreVersion();
    // Mode 3 copies the IdFile to the backup only when no backup exists yet.
    CopyIdFileBackup(paths_, 3);
  }
  // Handles both modal and modeless use.
  if (IsModal())
    EndModal(wxID_OK);
  else
    SetReturnCode(wxID_OK);
}

void CSNMPSettingsDlg::OnCancel(wxCommandEvent&) {
  if (IsModal())
    EndModal(wxID_CANCEL);
  else
    SetReturnCode(wxID_CANCEL);
}

// Closing the window frees the libraries first and then behaves like Cancel.
void CSNMPSettingsDlg::OnClose(wxCloseEvent&) {
  FreeModules();
  wxCommandEvent none;
  OnCancel(none);
}

}  // namespace lst::seek
