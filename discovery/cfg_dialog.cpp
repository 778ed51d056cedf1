#include "discovery/cfg_dialog.h"

#include <wx/filename.h>

#include <algorithm>

#include "discovery/snmp_dialog.h"
#include "discovery/ui_text.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/msgbox.h"

namespace lst::seek {

namespace {

constexpr const char* kNoLanguage = "Could not load language library";
constexpr int kClosedHeight = 28;
constexpr int kHelpContext = 1003;


}  // namespace

CLocalDiscoveryCfgDlg::CLocalDiscoveryCfgDlg(wxWindow* parent, int caller, const DiscoveryCfg& cfg,
                                             HANDLE printer, wxWindow* anchor)
    : wxDialog(parent, 15011, wxEmptyString, wxDefaultPosition, wxSize(530, 360)),
      caller_(caller),
      cfg_(cfg),
      printer_(printer),
      anchor_(anchor) {
  lang_ = std::make_unique<SeekLanguage>(caller_);
  ipv6Allowed_ = cfg_.ipv6Present && Ipv6RangesAllowed(caller_);
  if (!cfg_.ipv4Present) {
    cfg_.ipv4 = false;
    cfg_.from = cfg_.to = Ipv4{};
  }
  if (!ipv6Allowed_) {
    cfg_.ipv6 = false;
    cfg_.v6From.clear();
    cfg_.v6To.clear();
  }
  Build();
  Init();
}

CLocalDiscoveryCfgDlg::~CLocalDiscoveryCfgDlg() = default;

std::string CLocalDiscoveryCfgDlg::Text(int id) const { return lang_ ? lang_->Text(id) : std::string(); }

void CLocalDiscoveryCfgDlg::Build() {
  network_ = new wxStaticBox(this, kNetworkGroup, wxEmptyString, wxPoint(10, 5), wxSize(300, 300));
  tcp_ = new wxCheckBox(this, kTcp, wxEmptyString, wxPoint(20, 28));
  subnet_ = new wxRadioButton(this, kSubnet, wxEmptyString, wxPoint(40, 54), wxDefaultSize, wxRB_GROUP);
  range_ = new wxRadioButton(this, kRange, wxEmptyString, wxPoint(40, 80));
  ipv4_ = new wxCheckBox(this, kIpv4, wxEmptyString, wxPoint(55, 108));
  fromLabel_ = new wxStaticText(this, kFromLabel, wxEmptyString, wxPoint(70, 140));
  from_ = new IpAddressCtrl(this, kFrom, wxPoint(115, 134));
  toLabel_ = new wxStaticText(this, kToLabel, wxEmptyString, wxPoint(70, 174));
  to_ = new IpAddressCtrl(this, kTo, wxPoint(115, 168));
  ipv6_ = new wxCheckBox(this, kIpv6, wxEmptyString, wxPoint(55, 206));
  v6FromLabel_ = new wxStaticText(this, kV6FromLabel, wxEmptyString, wxPoint(70, 238));
  v6From_ = new wxTextCtrl(this, kV6From, wxEmptyString, wxPoint(120, 232), wxSize(180, -1));
  v6ToLabel_ = new wxStaticText(this, kV6ToLabel, wxEmptyString, wxPoint(70, 272));
  v6To_ = new wxTextCtrl(this, kV6To, wxEmptyString, wxPoint(120, 266), wxSize(180, -1));
  v6From_->SetMaxLength(39);
  v6To_->SetMaxLength(39);

  devicesGroup_ = new wxStaticBox(this, kDevicesGroup, wxEmptyString, wxPoint(320, 5), wxSize(200, 300));
  devicesButton_ = new wxButton(this, kDevicesButton, wxString::FromUTF8("\xE2\x96\xBC"), wxPoint(330, 28),
                                wxSize(180, -1));
  devices_ = new wxCheckListBox(this, kDevices, wxPoint(330, 64), wxSize(180, kClosedHeight));
  ipx_ = new wxCheckBox(this, kIpx, wxEmptyString, wxPoint(330, 104));
  snmp_ = new wxButton(this, kSnmpSettings, wxEmptyString, wxPoint(330, 262), wxSize(180, -1));
  ok_ = new wxButton(this, wxID_OK, wxEmptyString, wxPoint(215, 315), wxSize(95, -1));
  cancel_ = new wxButton(this, wxID_CANCEL, wxEmptyString, wxPoint(320, 315), wxSize(95, -1));
  helpButton_ = new wxButton(this, kHelp, wxEmptyString, wxPoint(425, 315), wxSize(95, -1));
  devices_->Raise();

  Bind(wxEVT_CHECKBOX, &CLocalDiscoveryCfgDlg::OnTcp, this, kTcp);
  Bind(wxEVT_CHECKBOX, &CLocalDiscoveryCfgDlg::OnIpx, this, kIpx);
  Bind(wxEVT_CHECKBOX, &CLocalDiscoveryCfgDlg::OnIpv4, this, kIpv4);
  Bind(wxEVT_CHECKBOX, &CLocalDiscoveryCfgDlg::OnIpv6, this, kIpv6);
  Bind(wxEVT_RADIOBUTTON, &CLocalDiscoveryCfgDlg::OnSubnet, this, kSubnet);
  Bind(wxEVT_RADIOBUTTON, &CLocalDiscoveryCfgDlg::OnRangeRadio, this, kRange);
  Bind(wxEVT_BUTTON, &CLocalDiscoveryCfgDlg::OnDevicesButton, this, kDevicesButton);
  Bind(wxEVT_BUTTON, &CLocalDiscoveryCfgDlg::OnSnmpSettings, this, kSnmpSettings);
  Bind(wxEVT_BUTTON, &CLocalDiscoveryCfgDlg::OnHelp, this, kHelp);
  Bind(wxEVT_BUTTON, &CLocalDiscoveryCfgDlg::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CLocalDiscoveryCfgDlg::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_CHAR_HOOK, &CLocalDiscoveryCfgDlg::OnCharHook, this);
}

void CLocalDiscoveryCfgDlg::Init() {
  if (!lang_->ok()) {
    MessageBox(nullptr, kNoLanguage, "", MB_OK);
    return;
  }
  LDDM::CDiscoveryModule* m = LDDM::GetDiscoveryModule();
  bool moduleMode = ModuleMode(caller_);
  bool showSnmp = moduleMode && m->GenericResIDs.GetID("SNMPCOMMNAME") == 1 ? true : bSNMPV1V2V3 != 0;
  if (moduleMode && m->GetCheck("SNMP_SUPPORT") == "OFF") showSnmp = false;
  snmp_->Show(showSnmp);

  tcp_->Enable(cfg_.tcpPresent);
  ipx_->Enable(cfg_.ipxPresent);
  if (!cfg_.tcpPresent) cfg_.tcp = false;
  if (!cfg_.ipxPresent) cfg_.ipx = false;
  tcp_->SetValue(cfg_.tcp);
  ipx_->SetValue(cfg_.ipx);
  ipv4_->SetValue(cfg_.ipv4);
  ipv6_->SetValue(cfg_.ipv6);
  (cfg_.useSubnet ? subnet_ : range_)->SetValue(true);
  from_->SetAddress(cfg_.from);
  to_->SetAddress(cfg_.to);
  v6From_->ChangeValue(Wx(cfg_.v6From));
  v6To_->ChangeValue(Wx(cfg_.v6To));
  FillDevices();

  SetTitle(Wx(Text(70)));
  network_->SetLabel(Wx(Text(13)));
  devicesGroup_->SetLabel(Wx(Text(12)));
  ipx_->SetLabel(Wx(Text(42)));
  tcp_->SetLabel(Wx(Text(6)));
  subnet_->SetLabel(Wx(Text(7)));
  range_->SetLabel(Wx(Text(8)));
  ok_->SetLabel(Wx(Text(4)));
  cancel_->SetLabel(Wx(Text(3)));
  helpButton_->SetLabel(Wx(Text(2)));
  for (wxStaticText* t : {fromLabel_, v6FromLabel_}) t->SetLabel(Wx(Text(9)));
  for (wxStaticText* t : {toLabel_, v6ToLabel_}) t->SetLabel(Wx(Text(10)));
  ipv4_->SetLabel(Wx(Text(134)));
  ipv6_->SetLabel(Wx(Text(135)));
  snmp_->SetLabel(Wx(Text(190)));
  for (wxControl* c : std::initializer_list<wxControl*>{tcp_, ipx_, ipv4_, ipv6_, subnet_, range_, fromLabel_,
                                                        toLabel_, v6FromLabel_, v6ToLabel_})
    c->SetSize(c->GetBestSize());

  if (cfg_.tcp && cfg_.useSubnet) {
    wxCommandEvent none;
    OnSubnet(none);
  }
  ApplyTcp();
  ApplyIpx();
  paths_ = BuildToolPaths(caller_, PathsFor::Dialog, *lang_);
  community_ = ReadCommName(paths_, printer_);
}

void CLocalDiscoveryCfgDlg::FillDevices() {
  devices_->Clear();
  if (ModuleMode(caller_)) {
    // One row per enabled product, in Priority order.
    std::vector<LDDM::COID*> rows;
    for (LDDM::COID* p : LDDM::GetDiscoveryModule()->GetProducts()->List())
      if (p->Enabled) rows.push_back(p);
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->Priority < b->Priority; });
    for (LDDM::COID* p : rows) {
      int row = devices_->Append(Wx(Text(p->GetResID("FIND"))));
      devices_->Check(row, p->Checked != 0);
    }
    return;
  }
  for (int id : FamilyRows(caller_)) {
    int row = devices_->Append(Wx(Text(id)));
    devices_->Check(row, cfg_.families[id]);
  }
}

// The rows' checks to the family switches (numeric callers).
void CLocalDiscoveryCfgDlg::TakeChecks() {
  if (ModuleMode(caller_)) return;
  std::vector<int> rows = FamilyRows(caller_);
  for (size_t i = 0; i < rows.size() && i < devices_->GetCount(); ++i)
    cfg_.families[rows[i]] = devices_->IsChecked(static_cast<unsigned>(i));
}

void CLocalDiscoveryCfgDlg::SetListOpen(bool open) {
  if (open == open_) return;
  open_ = open;
  int height = open ? static_cast<int>(kClosedHeight * 4.5) : kClosedHeight;
  devices_->SetSize(wxSize(devices_->GetSize().x, height));
  devices_->SetWindowStyleFlag((devices_->GetWindowStyleFlag() & ~wxLB_NEEDED_SB) |
                               (open ? wxLB_ALWAYS_SB : wxLB_NEEDED_SB));
  ipx_->Show(!open);
  devicesButton_->SetLabel(wxString::FromUTF8(open ? "\xE2\x96\xB2" : "\xE2\x96\xBC"));
  if (open) devices_->SetSelection(wxNOT_FOUND);
  devices_->Raise();
  TakeChecks();
  if (!ModuleMode(caller_)) FillDevices();
}

void CLocalDiscoveryCfgDlg::OnDevicesButton(wxCommandEvent&) { SetListOpen(!open_); }

void CLocalDiscoveryCfgDlg::ApplyTcp() {
  bool on = cfg_.tcp;
  subnet_->Enable(on);
  range_->Enable(on);
  ipv4_->Enable(on && cfg_.ipv4Present);
  if (!cfg_.ipv4Present) ipv4_->SetValue(false);
  ipv6_->Enable(on && cfg_.tcpPresent && ipv6Allowed_);
  if (!ipv6Allowed_) ipv6_->SetValue(false);
  ApplyIpv4();
  ApplyIpv6();
}

void CLocalDiscoveryCfgDlg::ApplyIpx() { cfg_.ipx = ipx_->GetValue(); }

void CLocalDiscoveryCfgDlg::ApplyIpv4() {
  if (cfg_.ipv4Present) cfg_.ipv4 = cfg_.tcp && ipv4_->GetValue();
  bool enable = cfg_.ipv4 && range_->GetValue();
  for (wxWindow* w : std::initializer_list<wxWindow*>{from_, to_, fromLabel_, toLabel_}) w->Enable(enable);
}

void CLocalDiscoveryCfgDlg::ApplyIpv6() {
  if (cfg_.tcpPresent && ipv6Allowed_) cfg_.ipv6 = cfg_.tcp && ipv6_->GetValue();
  bool enable = cfg_.ipv6 && ipv6Allowed_ && range_->GetValue();
  for (wxWindow* w : std::initializer_list<wxWindow*>{v6From_, v6To_, v6FromLabel_, v6ToLabel_})
    w->Enable(enable);
}

void CLocalDiscoveryCfgDlg::OnTcp(wxCommandEvent&) {
  cfg_.tcp = tcp_->GetValue();
  ApplyTcp();
}
void CLocalDiscoveryCfgDlg::OnIpx(wxCommandEvent&) { ApplyIpx(); }
void CLocalDiscoveryCfgDlg::OnIpv4(wxCommandEvent&) { ApplyIpv4(); }
void CLocalDiscoveryCfgDlg::OnIpv6(wxCommandEvent&) { ApplyIpv6(); }

void CLocalDiscoveryCfgDlg::OnSubnet(wxCommandEvent&) {
  subnet_->SetValue(true);
  cfg_.useSubnet = true;
  v6From_->ChangeValue(wxEmptyString);
  v6To_->ChangeValue(wxEmptyString);
  if (cfg_.ipv4Present) {
    std::string first, last;
    ComputeSubnetRange(cfg_.mask, cfg_.ownAddress, first, last);
    Ipv4 a{}, b{};
    ParseDotted(first, a);
    ParseDotted(last, b);
    from_->SetAddress(a);
    to_->SetAddress(b);
  }
  ApplyIpv4();
  ApplyIpv6();
}

void CLocalDiscoveryCfgDlg::OnRangeRadio(wxCommandEvent&) {
  range_->SetValue(true);
  cfg_.useSubnet = false;
  cfg_.from = from_->GetAddress();
  cfg_.to = to_->GetAddress();
  ApplyIpv4();
  ApplyIpv6();
}

void CLocalDiscoveryCfgDlg::Fail(const CheckResult& r) {
  if ((r.message == 98 || r.message == 136) && open_) SetListOpen(false);
  MessageBox(this, Text(r.message).c_str(), Text(r.caption).c_str(), r.icon);
  switch (r.focus) {
    case Focus::OkButton: ok_->SetFocus(); break;
    case Focus::DevicesList: SetListOpen(true); break;
    case Focus::Ipv4From: from_->Field(0)->SetFocus(); break;
    case Focus::Ipv6From: v6From_->SetFocus(); break;
    case Focus::Ipv6To: v6To_->SetFocus(); break;
    case Focus::None: break;
  }
}

void CLocalDiscoveryCfgDlg::OnOK(wxCommandEvent&) {
  CopyIdFileBackup(paths_, 2);
  bool anyRow = false;
  for (unsigned i = 0; i < devices_->GetCount(); ++i) anyRow = anyRow || devices_->IsChecked(i);
  bool anyChecked;
  if (ModuleMode(caller_)) {
    LDDM::CProducts* products = LDDM::GetDiscoveryModule()->GetProducts();
    if (anyRow)
      for (unsigned i = 0; i < devices_->GetCount(); ++i)
        if (LDDM::COID* p = products->FindByPriority(static_cast<int>(i))) p->Checked = devices_->IsChecked(i);
    anyChecked = cfg_.anyChecked = anyRow;
    cfg_.families.clear();
  } else {
    TakeChecks();
    anyChecked = anyRow;
  }
  DiscoveryChoice c;
  c.tcpPresent = cfg_.tcpPresent;
  c.ipxPresent = cfg_.ipxPresent;
  c.ipv4Present = cfg_.ipv4Present;
  c.ipv6Allowed = ipv6Allowed_;
  c.tcp = cfg_.tcp;
  c.ipx = cfg_.ipx;
  c.ipv4 = cfg_.ipv4;
  c.ipv6 = cfg_.ipv6;
  c.range = range_->GetValue();
  c.anyChecked = anyChecked;
  c.from = from_->GetAddress();
  c.to = to_->GetAddress();
  c.v6From = cp::Utf8ToAnsi(v6From_->GetValue().ToStdString(wxConvUTF8));
  c.v6To = cp::Utf8ToAnsi(v6To_->GetValue().ToStdString(wxConvUTF8));
  CheckResult r = CheckDiscoveryChoice(c);
  if (r.message) return Fail(r);
  cfg_.useSubnet = !c.range;
  cfg_.from = c.from;
  cfg_.to = c.to;
  if (!r.v6From.empty()) {
    cfg_.v6From = r.v6From;
    cfg_.v6To = r.v6To;
  } else {
    cfg_.v6From = c.v6From;
    cfg_.v6To = c.v6To;
  }
  if (IsModal())
    EndModal(wxID_OK);
  else
    SetReturnCode(wxID_OK);
}

void CLocalDiscoveryCfgDlg::OnCancel(wxCommandEvent&) {
  CopyIdFileBackup(paths_, 1);
  if (!paths_.communityKey.empty() || paths_.printerCommunity) WriteCommName(paths_, community_, printer_);
  help_.EndDialog(this, wxID_CANCEL);
}

void CLocalDiscoveryCfgDlg::OnSnmpSettings(wxCommandEvent&) {
  wxWindow* corner = anchor_ ? anchor_ : snmp_;
  CSNMPSettingsDlg dialog(this, caller_, true, corner->GetScreenPosition(), printer_);
  dialog.ShowModal();
}

void CLocalDiscoveryCfgDlg::OnHelp(wxCommandEvent&) {
  help_.Show(this, caller_, *lang_, kHelpContext);
}

void CLocalDiscoveryCfgDlg::OnCharHook(wxKeyEvent& e) {
  if (e.GetKeyCode() == WXK_F1) {
    wxCommandEvent none;
    OnHelp(none);
    return;
  }
  if (open_ && e.GetKeyCode() == WXK_TAB) {
    SetListOpen(false);
    return;
  }
  if (open_ && (e.GetKeyCode() == WXK_DOWN || e.GetKeyCode() == WXK_UP || e.GetKeyCode() == WXK_SPACE)) {
    int n = static_cast<int>(devices_->GetCount());
    int sel = devices_->GetSelection();
    if (e.GetKeyCode() == WXK_SPACE) {
      if (sel != wxNOT_FOUND) devices_->Check(sel, !devices_->IsChecked(sel));
    } else if (n > 0) {
      sel = e.GetKeyCode() == WXK_DOWN ? std::min(sel + 1, n - 1) : std::max(sel - 1, 0);
      devices_->SetSelection(sel);
    }
    return;
  }
  e.Skip();
}

}  // namespace lst::seek
