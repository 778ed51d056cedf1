#include "discovery/discovery_dlg.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>

#include <cmath>
#include <cstring>

#include "common/ui/dispatch.h"
#include "discovery/cfg_dialog.h"
#include "discovery/manual_dlg.h"
#include "discovery/snmp_dialog.h"
#include "discovery/ui_text.h"
#include "modules/lstsnmp6/mibsnmp.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/kobjects.h"
#include "platform/msgbox.h"

namespace lst::seek {

namespace {

constexpr const char* kNoLanguage = "Could not load language library";
constexpr const char* kSysObjectIdOid = "1.3.6.1.2.1.1.2.0";
constexpr const char* kPortOid = "1.3.6.1.4.1.32473.2.3.50.1.6.1.2.1.1.7.1.1";
constexpr const char* kPrinterNameOid = "1.3.6.1.2.1.43.5.1.1.16.1";
constexpr const char* kV1Text = "V1/V2";
constexpr int kAnimationMs = 250;

void ErrorBox(const std::string& text, const std::string& caption) {
  MessageBox(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

// Seven frames: a dish (1, idle) and a wave moving round it (2 to 7).
void MakeFrames(wxImageList& list) {
  const wxColour mask(255, 0, 255);
  for (int f = 0; f < 7; ++f) {
    wxBitmap bmp(31, 31);
    {
      wxMemoryDC dc(bmp);
      dc.SetBackground(wxBrush(mask));
      dc.Clear();
      dc.SetPen(wxPen(wxColour(64, 64, 96), 2));
      dc.SetBrush(wxBrush(wxColour(200, 200, 220)));
      dc.DrawCircle(15, 15, 6);
      for (int k = 0; k < 6; ++k) {
        double a = k * M_PI / 3;
        bool lit = f > 0 && (k == f - 1 || (f == 6 && k == 5));
        dc.SetBrush(wxBrush(lit ? wxColour(0, 120, 215) : wxColour(180, 180, 180)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawCircle(15 + static_cast<int>(11 * std::cos(a)), 15 + static_cast<int>(11 * std::sin(a)), 3);
      }
    }
    list.Add(bmp, mask);
  }
}

// Image 2 marks a device row.
void MakeSmallImages(wxImageList& list) {
  const wxColour mask(0x00, 0x80, 0x80);
  for (int i = 0; i < 3; ++i) {
    wxBitmap bmp(16, 16);
    {
      wxMemoryDC dc(bmp);
      dc.SetBackground(wxBrush(mask));
      dc.Clear();
      if (i == 2) {
        dc.SetPen(wxPen(wxColour(48, 48, 48)));
        dc.SetBrush(wxBrush(wxColour(230, 230, 230)));
        dc.DrawRectangle(1, 6, 14, 7);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(4, 2, 8, 5);
        dc.SetBrush(wxBrush(wxColour(0, 160, 0)));
        dc.DrawRectangle(11, 8, 2, 2);
      }
    }
    list.Add(bmp, mask);
  }
}

// Two colons or more: an IPv6 address (an IPX address has one).
bool IsIpv6Text(const std::string& a) {
  size_t first = a.find(':');
  return first != std::string::npos && a.find(':', first + 1) != std::string::npos;
}

// The v3 parameters of a request, as the run sets them.
void SetV3(CMibSnmp& snmp, const V3Credentials& c) {
  int level = (c.privCode == 2 || c.privCode == 4) ? 3 : 2;
  snmp.PopulateV3Parameters("", c.priv, c.user, c.auth, c.text1, "", 3, level, 1, c.authCode, c.privCode);
}

std::string GetText(CMibSnmp& snmp) {
  char buf[260] = {};
  if (snmp.SnmpGetStringValue(buf, sizeof buf) != 0) return "";
  return std::string(buf, strnlen(buf, sizeof buf));
}

bool CommunityHandling() {
  return LDDM::GetDiscoveryModule()->GenericResIDs.GetID("SNMPCOMMNAME") == 1;
}

}  // namespace

CDiscoveryLocal::CDiscoveryLocal(wxWindow* parent, int caller)
    : wxDialog(parent, 15010, wxEmptyString, wxDefaultPosition, wxSize(740, 420)),
      caller_(caller),
      timer_(this) {
  lang_ = std::make_unique<SeekLanguage>(caller_);
  MakeFrames(frames_);
  MakeSmallImages(small_);
  Build();
  if (!Init()) MessageBox(nullptr, kNoLanguage, "", MB_OK);
}

CDiscoveryLocal::~CDiscoveryLocal() {
  timer_.Stop();
  EndRuns();
}

std::string CDiscoveryLocal::Text(int id) const { return lang_->Text(id); }

void CDiscoveryLocal::Build() {
  new wxStaticText(this, kAnimation, wxEmptyString, wxPoint(12, 10), wxSize(32, 32));
  FindWindow(kAnimation)->Hide();
  status_ = new wxStaticText(this, kStatus, wxEmptyString, wxPoint(54, 19), wxSize(440, -1));
  list_ = new wxListCtrl(this, kList, wxPoint(12, 50), wxSize(574, 270),
                         wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
  action_ = new wxButton(this, kAction, wxEmptyString, wxPoint(598, 50), wxSize(130, -1));
  new wxButton(this, kAdvanced, wxEmptyString, wxPoint(598, 88), wxSize(130, -1));
  new wxButton(this, kManual, wxEmptyString, wxPoint(598, 126), wxSize(130, -1));
  new wxStaticText(this, kLinkLabel, wxEmptyString, wxPoint(12, 338));
  link_ = new wxHyperlinkCtrl(this, kLink, " ", " ", wxPoint(110, 334), wxSize(1, 24));
  new wxButton(this, wxID_OK, wxEmptyString, wxPoint(378, 372), wxSize(110, -1));
  new wxButton(this, wxID_CANCEL, wxEmptyString, wxPoint(498, 372), wxSize(110, -1));
  new wxButton(this, kHelp, wxEmptyString, wxPoint(618, 372), wxSize(110, -1));
  animationAt_ = wxPoint(12, 10);

  Bind(wxEVT_BUTTON, &CDiscoveryLocal::OnAction, this, kAction);
  Bind(wxEVT_BUTTON, &CDiscoveryLocal::OnAdvanced, this, kAdvanced);
  Bind(wxEVT_BUTTON, &CDiscoveryLocal::OnManualSelection, this, kManual);
  Bind(wxEVT_BUTTON, &CDiscoveryLocal::OnHelp, this, kHelp);
  Bind(wxEVT_BUTTON, &CDiscoveryLocal::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CDiscoveryLocal::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_LIST_ITEM_SELECTED, &CDiscoveryLocal::OnItemSelected, this, kList);
  Bind(wxEVT_LIST_ITEM_DESELECTED, &CDiscoveryLocal::OnItemDeselected, this, kList);
  Bind(wxEVT_TIMER, &CDiscoveryLocal::OnTimer, this);
  Bind(wxEVT_PAINT, &CDiscoveryLocal::OnPaint, this);
  Bind(wxEVT_CLOSE_WINDOW, &CDiscoveryLocal::OnClose, this);
  Bind(wxEVT_CHAR_HOOK, &CDiscoveryLocal::OnCharHook, this);
}

bool CDiscoveryLocal::Init() {
  FindWindow(wxID_OK)->Disable();
  HideLink();
  if (!lang_->ok()) return false;
  if (HANDLE close = OpenEvent(SYNCHRONIZE, FALSE, Text(325).c_str())) {
    CloseHandle(close);
    CallAfter([this] {
      wxCloseEvent e(wxEVT_CLOSE_WINDOW, GetId());
      e.SetEventObject(this);
      ProcessWindowEvent(e);
    });
  }
  CheckSnmpV3Modules();

  const std::pair<int, int> columns[] = {{14, 158}, {15, 106}, {205, 105}, {18, 106}, {59, 104}};
  for (int i = 0; i < 5; ++i) list_->InsertColumn(i, Wx(Text(columns[i].first)), wxLIST_FORMAT_LEFT, columns[i].second);
  list_->SetImageList(&small_, wxIMAGE_LIST_SMALL);
  status_->SetLabel(Wx(Text(40)));
  FindWindow(kLinkLabel)->SetLabel(Wx(Text(71)));
  action_->SetLabel(Wx(Text(17)));

  net_ = CheckInstalledProtocols();
  if (ModuleMode(caller_) && LDDM::GetDiscoveryModule()->GetCheck("IPX") == "NO") net_.ipxUsable = false;
  if (!net_.ipv4Present) net_.mask = Ipv4{};
  InitCallerDefaults();
  for (const DeviceRow& r : ReadDeviceRows(DeviceSelectionKey(caller_, *lang_))) AddRow(r);

  SetTitle(Wx(Text(50)));
  const std::pair<int, int> texts[] = {{kAdvanced, 1}, {kManual, 41}, {wxID_OK, 4}, {wxID_CANCEL, 3}, {kHelp, 2}};
  for (auto [id, n] : texts) FindWindow(id)->SetLabel(Wx(Text(n)));
  if (!net_.ipv4Present && !net_.ipxUsable && !net_.ipv6Installed) FindWindow(kManual)->Disable();
  LoadV3Credentials();
  community_ = ReadCommName(BuildToolPaths(caller_, PathsFor::Dialog, *lang_), nullptr);
  return true;
}

std::string CDiscoveryLocal::CryptoFile() const {
  return ModuleMode(caller_) ? CryptoModuleFile(caller_, *lang_) : Text(225);
}

void CDiscoveryLocal::CheckSnmpV3Modules() {
  bool crypto = CryptoModule(CryptoFile()).ok();
  HMODULE m = LoadLibrary(ResolveModule(Text(262)).c_str());
  if (m) FreeLibrary(m);
  if (crypto && m) return;
  CSNMPSettingsDlg defaults(nullptr, caller_, bSNMPV1V2V3 != 0, wxDefaultPosition);
  defaults.WriteToRegistry();
}

void CDiscoveryLocal::InitCallerDefaults() {
  settingsType_ = SettingsType(caller_);
  localSubnet_ = true;
  if (net_.ipPresent) {
    ipSearch_ = ReadSettingDword(kDoIpDiscovery, settingsType_) != 0;
    ipv4Search_ = net_.ipv4Present;
    ipv6Search_ = net_.ipv6Installed;
  } else {
    ipSearch_ = ipv4Search_ = ipv6Search_ = false;
  }
  ipxSearch_ = net_.ipxUsable;
  if (ModuleMode(caller_)) {
    LDDM::GetDiscoveryModule()->GetProducts()->RestoreDefaultChecks();
  } else {
    families_ = CallerFamilyFlags(caller_);
    selectionCode_ = 5;
  }
  char buf[260];
  ReadSettingString(kDoIpDiscoveryRangeFrom, buf, sizeof buf, settingsType_);
  bool fromOk = ParseDotted(buf, from_);
  ReadSettingString(kDoIpDiscoveryRangeTo, buf, sizeof buf, settingsType_);
  bool toOk = ParseDotted(buf, to_);
  ReadSettingString(kDoIpDiscoveryIPV6RangeFrom, buf, sizeof buf, settingsType_);
  v6From_ = buf;
  ReadSettingString(kDoIpDiscoveryIPV6RangeTo, buf, sizeof buf, settingsType_);
  v6To_ = buf;
  if ((ipSearch_ && localSubnet_) || !fromOk || !toOk) {
    std::string first, last;
    ComputeSubnetRange(net_.mask, net_.ownAddress, first, last);
    ParseDotted(first, from_);
    ParseDotted(last, to_);
  }
}

void CDiscoveryLocal::SaveDiscoverySettings() {
  WriteSettingDword(kDoIpDiscoveryUseSubnet, localSubnet_, settingsType_);
  WriteSettingDword(kDoIpDiscovery, ipSearch_, settingsType_);
  WriteSettingDword(kDoIpxDiscovery, ipxSearch_, settingsType_);
  WriteSettingString(kDoIpDiscoveryRangeFrom, DottedText(from_).c_str(), settingsType_);
  WriteSettingString(kDoIpDiscoveryRangeTo, DottedText(to_).c_str(), settingsType_);
  WriteSettingString(kDoIpDiscoveryIPV6RangeFrom, v6From_.c_str(), settingsType_);
  WriteSettingString(kDoIpDiscoveryIPV6RangeTo, v6To_.c_str(), settingsType_);
}

void CDiscoveryLocal::LoadV3Credentials() {
  CSNMPRegistry reg(caller_);
  v3Path_ = reg.paths().profileStem + ".id";
  v3Loaded_ = FileExists(v3Path_);
  if (!v3Loaded_) return;
  v3_ = std::make_unique<V3Credentials>();
  CryptoModule(CryptoFile()).Decrypt(v3Path_, *v3_);
}

void CDiscoveryLocal::SaveV3Credentials() {
  if (!v3Loaded_ || !v3_) return;
  CryptoModule crypto(CryptoFile());
  if (crypto.ok() && crypto.Encrypt(v3Path_, v3_->user, v3_->auth, v3_->priv, v3_->authCode, v3_->privCode))
    CopyLastSelectedIdFile(2);
  else
    MessageBox(nullptr, "Unable to Generate IDFIle", "Error", MB_OK | MB_ICONERROR);
}

void CDiscoveryLocal::ReadVersion(DWORD& version, std::string& idFile, std::string* lastSelected) {
  CSNMPRegistry reg(caller_);
  version = 0;
  idFile.clear();
  if (reg.paths().useIni)
    reg.ReadIniSettings(version, idFile);
  else
    reg.ReadVersionAndIdFile(version, idFile);
  if (lastSelected && !reg.paths().useIni) reg.ReadLastSelectedIdFile(*lastSelected);
  if (version == 0) version = 1;
}

// Rows

void CDiscoveryLocal::AddRow(const DeviceRow& r) {
  long i = list_->InsertItem(list_->GetItemCount(), Wx(r.name), 2);
  list_->SetItem(i, 1, Wx(r.address));
  list_->SetItem(i, 2, Wx(r.version));
  list_->SetItem(i, 3, Wx(r.location));
  list_->SetItem(i, 4, Wx(r.model));
}

DeviceRow CDiscoveryLocal::Row(long i) const {
  DeviceRow r;
  std::string* cols[] = {&r.name, &r.address, &r.version, &r.location, &r.model};
  for (int c = 0; c < 5; ++c) *cols[c] = Ansi(list_->GetItemText(i, c));
  return r;
}

std::vector<DeviceRow> CDiscoveryLocal::Rows() const {
  std::vector<DeviceRow> rows;
  for (long i = 0; i < list_->GetItemCount(); ++i) rows.push_back(Row(i));
  return rows;
}

void CDiscoveryLocal::DeleteRowsWithVersion(const char* version) {
  for (long i = list_->GetItemCount() - 1; i >= 0; --i)
    if (Ansi(list_->GetItemText(i, 2)) == version) list_->DeleteItem(i);
}

void CDiscoveryLocal::RemoveV1V2RowsIfCommunityChanged(const std::string& before, const std::string& now) {
  if (before != now) DeleteRowsWithVersion(kV1Text);
}

void CDiscoveryLocal::SyncIdFileBackup(const std::string& idFile, const std::string& backup, int direction) {
  if (direction == 1) {
    if (!idFileUnchanged_) CopyIdFile(idFile, backup);
  } else {
    CopyIdFile(backup, idFile);
  }
}

bool CDiscoveryLocal::CheckIdFileChanged(const std::string& backup, const std::string& idFile) {
  idFileUnchanged_ = false;
  if (!FileExists(backup)) return true;
  CryptoModule crypto(CryptoFile());
  if (!crypto.ok()) return true;
  V3Credentials a, b;
  crypto.Decrypt(backup, a);
  crypto.Decrypt(idFile, b);
  if (std::strcmp(a.user, b.user) == 0 && std::strcmp(a.auth, b.auth) == 0 && std::strcmp(a.priv, b.priv) == 0) {
    idFileUnchanged_ = true;
    return false;
  }
  DeleteRowsWithVersion("V3");
  return true;
}

// Runs

void CDiscoveryLocal::OnAction(wxCommandEvent&) {
  LDDM::CDiscoveryModule* m = LDDM::GetDiscoveryModule();
  const bool module = ModuleMode(caller_);
  if (module && CommunityHandling()) runCommunity = ReadCommName(BuildToolPaths(caller_, PathsFor::Dialog), nullptr);
  SeekLanguage again(caller_);
  bool checked = false;
  if (module) {
    selectionCode_ = 5;
    checked = m->GetProducts()->HasCheckedProduct();
  }
  if ((selectionCode_ == 0 && families_ == 0 && !checked) || (!ipSearch_ && !ipxSearch_)) {
    list_->DeleteAllItems();
    return;
  }
  if (Ansi(action_->GetLabel()) == Text(16))
    Stop();
  else
    Start();
}

bool CDiscoveryLocal::SetRunningState() {
  if (!lang_->ok()) {
    MessageBox(nullptr, kNoLanguage, "", MB_OK);
    return false;
  }
  EnableCloseButton(false);
  for (int id : {int(kAdvanced), int(kManual), int(wxID_OK), int(wxID_CANCEL)}) FindWindow(id)->Disable();
  HideLink();
  action_->SetLabel(Wx(Text(16)));
  status_->SetLabel(Wx(Text(20)));
  list_->DeleteAllItems();
  selected_ = -1;
  running_ = true;
  return true;
}

void CDiscoveryLocal::Start() {
  if (!SetRunningState()) return;
  timer_.Start(kAnimationMs);

  RunConfig cfg;
  cfg.caller = caller_;
  DWORD version = 1;
  ReadVersion(version, cfg.idFile);
  cfg.version = static_cast<int>(version);
  cfg.ipSearch = ipSearch_;
  cfg.ipxSearch = ipxSearch_;
  cfg.ipv4Search = ipv4Search_;
  cfg.ipv6Search = ipv6Search_;
  cfg.ipv4Present = net_.ipv4Present;
  cfg.ipv6Installed = net_.ipv6Installed;
  cfg.ipxUsable = net_.ipxUsable;
  cfg.range.localSubnet = localSubnet_;
  cfg.range.from = from_;
  cfg.range.to = to_;
  if (localSubnet_) {
    std::string first, last;
    ComputeSubnetRange(net_.mask, net_.ownAddress, first, last);
    ParseDotted(first, cfg.range.from);
    ParseDotted(last, cfg.range.to);
  }
  cfg.range.v6From = v6From_;
  cfg.range.v6To = v6To_;
  cfg.familyFlags = families_;
  cfg.community = runCommunity;

  live_ = std::make_shared<std::atomic<bool>>(true);
  auto live = live_;
  const std::string v3Text = Text(193);
  runs_.push_back(std::make_unique<DiscoveryRun>(
      cfg,
      [this, live, v3Text](const FoundDevice& d) {
        DeviceRow r{d.name, d.address, d.version == 3 ? v3Text : kV1Text, d.location, d.model};
        lst::ui::CallAfter([this, live, r] {
          if (!*live) return;
          AddRow(r);
          remembered_.push_back(r.address);
        });
      },
      [this, live] {
        lst::ui::CallAfter([this, live] {
          if (!*live) return;
          *live = false;
          OnDiscoveryFinished();
        });
      }));
  runs_.back()->Start();
}

void CDiscoveryLocal::Stop() {
  if (live_) *live_ = false;
  for (auto& r : runs_) r->Stop();
  OnDiscoveryFinished();
}

void CDiscoveryLocal::EndRuns() {
  if (live_) *live_ = false;
  for (auto& r : runs_) r->Stop();
  lst::ui::PumpUntil([this] {
    for (auto& r : runs_)
      if (!r->Done()) return false;
    return true;
  });
  runs_.clear();
}

void CDiscoveryLocal::EnableControls(bool on) {
  for (int id : {int(kAction), int(wxID_OK), int(wxID_CANCEL), int(kAdvanced), int(kManual)}) FindWindow(id)->Enable(on);
  status_->SetLabel(Wx(Text(on ? 21 : 22)));
}

void CDiscoveryLocal::OnDiscoveryFinished() {
  timer_.Stop();
  if (!lang_->ok()) {
    MessageBox(nullptr, kNoLanguage, "", MB_OK);
    return;
  }
  action_->SetLabel(Wx(Text(17)));
  // Runs whose threads have ended go; the others end on their own.
  std::erase_if(runs_, [](const std::unique_ptr<DiscoveryRun>& r) { return r->Done(); });
  EnableControls(true);
  running_ = false;
  frame_ = 1;
  RefreshRect(wxRect(animationAt_, wxSize(32, 32)));
  EnableCloseButton(true);
  FindWindow(wxID_OK)->Enable(list_->GetSelectedItemCount() > 0);
  SaveLastDiscovered(LastDiscoveredKey(caller_, *lang_), remembered_);
  remembered_.clear();
  action_->SetFocus();
}

void CDiscoveryLocal::OnTimer(wxTimerEvent&) {
  frame_ = frame_ >= 6 ? 2 : frame_ + 1;
  RefreshRect(wxRect(animationAt_, wxSize(32, 32)));
  Update();
}

void CDiscoveryLocal::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  frames_.Draw(frame_ - 1, dc, animationAt_.x, animationAt_.y, wxIMAGELIST_DRAW_TRANSPARENT);
}

void CDiscoveryLocal::OnClose(wxCloseEvent& e) {
  if (running_ && e.CanVeto()) {
    e.Veto();
    return;
  }
  OnCancel();
}

// Selection and link

void CDiscoveryLocal::HideLink() {
  link_->Disable();
  link_->Hide();
}

void CDiscoveryLocal::ShowLink(const std::string& address) {
  std::string url = "http://" + (IsIpv6Text(address) ? "[" + address + "]" : address) + ":8080";
  link_->SetLabel(Wx(url));
  link_->SetURL(Wx(url));
  link_->SetSize(link_->GetBestSize().x, 24);
  link_->Enable();
  link_->Show();
}

void CDiscoveryLocal::OnItemDeselected(wxListEvent&) { FindWindow(wxID_OK)->Disable(); }

void CDiscoveryLocal::OnItemSelected(wxListEvent& e) {
  selected_ = e.GetIndex();
  FindWindow(wxID_OK)->Disable();
  HideLink();
  if (selected_ < 0) return;
  DeviceRow r = Row(selected_);
  const bool module = ModuleMode(caller_);
  CMibSnmp snmp;
  snmp.SetSnmpVersion(r.version == kV1Text ? 1 : 3);
  snmp.SetPduAndTimeoutAndAddress(kSysObjectIdOid, 3, r.address.c_str());
  if (module && CommunityHandling())
    snmp.SetReadCommunity(ReadCommName(BuildToolPaths(caller_, PathsFor::Dialog), nullptr).c_str());
  V3Credentials cred;
  if (r.version != kV1Text) {
    CryptoModule crypto(CryptoFile());
    HMODULE v3 = LoadLibrary(ResolveModule(Text(262)).c_str());
    if (v3) FreeLibrary(v3);
    if (!crypto.ok() || !v3) {
      ErrorBox(Text(265), Text(263));
      return;
    }
    DWORD version = 1;
    std::string idFile;
    ReadVersion(version, idFile);
    if (version == 3 || version == 13) {
      if (!crypto.Decrypt(idFile, cred)) {
        ErrorBox(Text(206), "");
        return;
      }
      SetV3(snmp, cred);
    }
  }
  const char* reply = snmp.SnmpGetPtrToStringValue();
  bool matched = false;
  if (module && reply && *reply) {
    std::lock_guard<std::mutex> lock(ProductLock());
    matched = LDDM::GetDiscoveryModule()->GetProducts()->FindByOid(reply) != nullptr;
  }
  if (!matched || IsIpv6Text(r.address) || r.address.size() < 21) ShowLink(r.address);
  FindWindow(wxID_OK)->Enable();
}

// OK, Cancel, Help

void CDiscoveryLocal::OnOK(wxCommandEvent&) {
  SeekLanguage again(caller_);
  if (!again.ok()) {
    MessageBox(nullptr, kNoLanguage, "", MB_OK);
    return;
  }
  const bool module = ModuleMode(caller_);
  DeviceSelection s;
  ReadVersion(s.snmpVersion, s.idFile, &s.lastSelectedIdFile);
  CMibSnmp snmp;
  ToolPaths paths = BuildToolPaths(caller_, PathsFor::Dialog, *lang_);
  if (module && CommunityHandling()) snmp.SetReadCommunity(ReadCommName(paths, nullptr).c_str());
  V3Credentials cred;
  if (s.snmpVersion == 3 || s.snmpVersion == 13) {
    CryptoModule crypto(CryptoFile());
    if (crypto.ok() && crypto.Decrypt(s.idFile, cred)) SetV3(snmp, cred);
  }
  // Stop the threads; their queued rows are dropped.
  if (live_) *live_ = false;
  for (auto& r : runs_) r->Stop();
  timer_.Stop();

  s.rows = Rows();
  if (list_->GetSelectedItemCount() == 1) {
    s.selected = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    const DeviceRow& r = s.rows[static_cast<size_t>(s.selected)];
    if (r.version == kV1Text) snmp.SetSnmpVersion(1);
    if (r.version == "V3") snmp.SetSnmpVersion(3);
    snmp.SetPduAndTimeoutAndAddress(kPortOid, 3, r.address.c_str());
    s.port = GetText(snmp);
  }
  if (module && CommunityHandling() && !paths.communityKey.empty()) {
    std::string community;
    if (ReadRegText(paths.communityKey, kCommunityValue, 259, community)) s.community = community;
  }
  if (WriteDeviceSelection(DeviceSelectionKey(caller_, *lang_), s) != ERROR_SUCCESS) {
    ErrorBox(Text(49), Text(46));
    return;
  }
  SaveDiscoverySettings();
  help_.EndDialog(this, wxID_OK);
}

void CDiscoveryLocal::OnCancel(wxCommandEvent&) {
  if (running_) return;
  SaveV3Credentials();
  help_.Close();
  ToolPaths paths = BuildToolPaths(caller_, PathsFor::Dialog, *lang_);
  if (!paths.communityKey.empty() || paths.printerCommunity) WriteCommName(paths, community_, nullptr);
  if (IsModal()) help_.EndDialog(this, wxID_CANCEL);
}

void CDiscoveryLocal::OnHelp(wxCommandEvent&) {
  SeekLanguage again(caller_);
  help_.Show(this, caller_, again, kHelpContext);
}

void CDiscoveryLocal::OnCharHook(wxKeyEvent& e) {
  if (e.GetKeyCode() == WXK_F1) {
    OnHelp();
    return;
  }
  e.Skip();
}

// Advanced

void CDiscoveryLocal::OnAdvanced(wxCommandEvent&) {
  SeekLanguage again(caller_);
  if (!again.ok()) {
    MessageBox(nullptr, kNoLanguage, "", MB_OK);
    return;
  }
  const bool module = ModuleMode(caller_);
  if (!settingsAccepted_) {
    families_ &= ~(kTx7731 | kTx7742 | kRm2);
    if (module) {
      selectionCode_ = 0;
    } else {
      families_ = CallerFamilyFlags(caller_);
      selectionCode_ = 5;
    }
  }
  DiscoveryCfg cfg;
  cfg.tcp = ipSearch_;
  cfg.ipx = ipxSearch_;
  cfg.ipv4 = ipv4Search_;
  cfg.ipv6 = ipv6Search_;
  cfg.useSubnet = localSubnet_;
  cfg.tcpPresent = net_.ipPresent;
  cfg.ipxPresent = net_.ipxUsable;
  cfg.ipv4Present = net_.ipv4Present;
  cfg.ipv6Present = net_.ipv6Installed;
  cfg.from = from_;
  cfg.to = to_;
  cfg.ownAddress = net_.ownAddress;
  cfg.mask = net_.mask;
  cfg.v6From = v6From_;
  cfg.v6To = v6To_;
  if (!module) cfg.families = FamilySwitches(caller_, families_);
  std::string communityBefore = ReadCommName(BuildToolPaths(caller_, PathsFor::Dialog), nullptr);
  CLocalDiscoveryCfgDlg dialog(this, caller_, cfg);
  if (dialog.ShowModal() != wxID_OK) return;

  CSNMPRegistry reg(caller_);
  std::string backup = reg.paths().profileStem + "LastselectedIDfile.id";
  for (long i = list_->GetItemCount() - 1; i >= 0; --i) {
    if (Ansi(list_->GetItemText(i, 2)) != "V3") continue;
    if (reg.TestV3Access(Ansi(list_->GetItemText(i, 1)).c_str())) {
      idFileUnchanged_ = false;
      SyncIdFileBackup(reg.paths().idFile, backup, 1);
    } else {
      list_->DeleteItem(i);
    }
  }
  const DiscoveryCfg& c = dialog.cfg();
  ipSearch_ = c.tcp;
  ipxSearch_ = c.ipx;
  ipv4Search_ = c.ipv4;
  ipv6Search_ = c.ipv6;
  if (!module) families_ = WithFamilySwitches(families_, c.families);
  if (module) {
    DWORD version = 1;
    std::string idFile;
    ReadVersion(version, idFile);
    if (version != 3 && CommunityHandling())
      RemoveV1V2RowsIfCommunityChanged(communityBefore, ReadCommName(BuildToolPaths(caller_, PathsFor::Dialog), nullptr));
  }
  selectionCode_ = SelectionCode(families_ & kTx7731, families_ & kRm2, families_ & kTx7742,
                                 families_ & kDogwood, ipSearch_, ipxSearch_);
  localSubnet_ = c.useSubnet;
  from_ = c.from;
  to_ = c.to;
  v6From_ = c.v6From;
  v6To_ = c.v6To;
  settingsAccepted_ = true;
}

// Manual selection

void CDiscoveryLocal::OnManualSelection(wxCommandEvent&) {
  SeekLanguage again(caller_);
  if (!again.ok()) {
    MessageBox(nullptr, kNoLanguage, "", MB_OK);
    return;
  }
  if (list_->GetItemCount() >= kMaxRows) {
    ErrorBox(Text(47), Text(46));
    return;
  }
  const bool module = ModuleMode(caller_);
  CManualSelection::Options o;
  o.iniPath = iniPath_;
  o.positionTop = GetScreenPosition().y;
  o.ipPresent = net_.ipPresent;
  o.ipv4Present = net_.ipv4Present;
  o.ipv6Present = net_.ipv6Installed;
  o.ipxAllowed = net_.ipxUsable && !(module && LDDM::GetDiscoveryModule()->GetCheck("IPX") == "NO");
  CManualSelection dialog(this, o);
  if (dialog.ShowModal() != wxID_OK) return;

  ToolPaths paths = BuildToolPaths(caller_, PathsFor::Dialog, *lang_);
  auto restoreCommunity = [&] {
    if (!paths.communityKey.empty() || paths.printerCommunity) WriteCommName(paths, dialog.community(), nullptr);
  };
  std::string address;
  if (IsManualDuplicate(Rows(), dialog.name(), dialog.address(), address)) {
    ErrorBox(Text(60), Text(46));
    restoreCommunity();
    return;
  }
  DWORD version = 1;
  std::string idFile;
  ReadVersion(version, idFile);
  if (version == 3) {
    CSNMPRegistry reg(caller_);
    std::string backup = reg.paths().profileStem + "LastselectedIDfile.id";
    CryptoModule crypto(CryptoFile());
    V3Credentials cred;
    if (!crypto.ok() || !crypto.Decrypt(idFile, cred)) {
      ErrorBox(Text(206), Text(46));
      return;
    }
    CMibSnmp snmp;
    snmp.SetSnmpVersion(3);
    snmp.SetPduAndTimeoutAndAddress(kPrinterNameOid, 3, address.c_str());
    if (module && CommunityHandling()) snmp.SetReadCommunity(ReadCommName(paths, nullptr).c_str());
    SetV3(snmp, cred);
    std::string answer = GetText(snmp);
    if (answer.empty() || !std::isalnum(static_cast<unsigned char>(answer[0]))) {
      ErrorBox(Text(211), Text(46));
      idFileUnchanged_ = false;
      SyncIdFileBackup(idFile, backup, 0);
      return;
    }
    SyncIdFileBackup(idFile, backup, CheckIdFileChanged(backup, idFile) ? 1 : 0);
  } else if (module && CommunityHandling()) {
    std::string now = ReadCommName(paths, nullptr);
    CMibSnmp snmp;
    snmp.SetSnmpVersion(1);
    snmp.SetPduAndTimeoutAndAddress(kPrinterNameOid, 3, address.c_str());
    snmp.SetReadCommunity(now.c_str());
    std::string answer = GetText(snmp);
    if (answer.empty() || !std::isalnum(static_cast<unsigned char>(answer[0]))) {
      ErrorBox(Text(246), Text(46));
      restoreCommunity();
      return;
    }
    RemoveV1V2RowsIfCommunityChanged(dialog.community(), now);
  }
  AddRow({dialog.name(), address, Text(version == 3 ? 193 : 192), dialog.location(), ""});
}

}  // namespace lst::seek
