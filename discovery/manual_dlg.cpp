/*
 * Dialog for entering a device by hand. The constructor places the controls at fixed positions,
 * and Init labels them from the language library and enables only the address forms that Options
 * allows. OK copies the fields into a ManualInput for CheckManualEntry. A refusal shows the
 * message and focuses the faulty field. An acceptance stores the address, name and location and
 * ends with wxID_OK. ipv4Mode_ and ipv6Mode_ carry the radio choice from Init and the radio
 * handlers to OK, and Cancel writes back the community read by Init.
 */
#include "discovery/manual_dlg.h"

#include "discovery/engine.h"
#include "discovery/snmp_dialog.h"
#include "discovery/snmp_settings.h"
#include "discovery/ui_text.h"
#include "platform/msgbox.h"
#include "platform/winver.h"

namespace lst::seek {

namespace {
constexpr const char* kNoLanguage = "Could not load language library";
}  // namespace

CManualSelection::CManualSelection(wxWindow* parent, const Options& o)
    : wxDialog(parent, 102, wxEmptyString, wxDefaultPosition, wxSize(420, 330)), o_(o) {
  // lang_ must exist before Build and Init, because Init and every Text call dereference it.
  lang_ = std::make_unique<SeekLanguage>(nCaller);
  Build();
  // A failed Init only shows a message. The dialog is still built, but Init returns before setting
  // labels or enabling fields.
  if (!Init()) MessageBox(nullptr, kNoLanguage, "", MB_OK);
}

CManualSelection::~CManualSelection() = default;

std::string CManualSelection::Text(int id) const { return lang_->Text(id); }

void CManualSelection::Build() {
  // wxRB_GROUP starts a group, so the two radio buttons exclude each other.
  radio4_ = new wxRadioButton(this, kRadioIpv4, wxEmptyString, wxPoint(20, 15), wxSize(90, -1), wxRB_GROUP);
  radio6_ = new wxRadioButton(this, kRadioIpv6, wxEmptyString, wxPoint(120, 15), wxSize(90, -1));
  new wxStaticText(this, kIpv4Label, wxEmptyString, wxPoint(20, 52));
  ip_ = new IpAddressCtrl(this, kIpv4Address, wxPoint(140, 46));
  new wxStaticText(this, kIpv6Label, wxEmptyString, wxPoint(20, 88));
  ipv6_ = new wxTextCtrl(this, kIpv6Address, wxEmptyString, wxPoint(140, 82), wxSize(260, -1));
  // 39 is the length of a full IPv6 text: 8 groups of 4 hex digits plus 7 colons. The IPX limits
  // of 8 and 12 match the exact lengths CheckManualEntry requires. The name and location limits
  // sit below its refusals at 33 and 65 characters.
  ipv6_->SetMaxLength(39);
  new wxStaticText(this, kIpxLabel, wxEmptyString, wxPoint(20, 124));
  network_ = new wxTextCtrl(this, kIpxNetwork, wxEmptyString, wxPoint(140, 118), wxSize(90, -1));
  network_->SetMaxLength(8);
  new wxStaticText(this, kIpxColon, ":", wxPoint(236, 124));
  node_ = new wxTextCtrl(this, kIpxNode, wxEmptyString, wxPoint(248, 118), wxSize(152, -1));
  node_->SetMaxLength(12);
  new wxStaticText(this, kNameLabel, wxEmptyString, wxPoint(20, 170));
  nameEdit_ = new wxTextCtrl(this, kName, wxEmptyString, wxPoint(140, 164), wxSize(260, -1));
  nameEdit_->SetMaxLength(32);
  new wxStaticText(this, kLocationLabel, wxEmptyString, wxPoint(20, 206));
  locationEdit_ = new wxTextCtrl(this, kLocation, wxEmptyString, wxPoint(140, 200), wxSize(260, -1));
  locationEdit_->SetMaxLength(64);
  snmp_ = new wxButton(this, kSnmpSettings, wxEmptyString, wxPoint(20, 260), wxSize(150, -1));
  new wxButton(this, wxID_OK, wxEmptyString, wxPoint(200, 260), wxSize(95, -1));
  new wxButton(this, wxID_CANCEL, wxEmptyString, wxPoint(305, 260), wxSize(95, -1));

  Bind(wxEVT_RADIOBUTTON, &CManualSelection::OnIPv4, this, kRadioIpv4);
  Bind(wxEVT_RADIOBUTTON, &CManualSelection::OnIPv6, this, kRadioIpv6);
  Bind(wxEVT_BUTTON, &CManualSelection::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CManualSelection::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_BUTTON, &CManualSelection::OnSnmpSettings, this, kSnmpSettings);
}

bool CManualSelection::Init() {
  if (!lang_->ok()) return false;
  LDDM::CDiscoveryModule* m = LDDM::GetDiscoveryModule();
  const bool module = ModuleMode(nCaller);
  // Precedence makes this (module && id == 1) ? true : bSNMPV1V2V3 != 0. The "OFF" check below
  // then overrides both cases.
  bool showSnmp = module && m->GenericResIDs.GetID("SNMPCOMMNAME") == 1 ? true : bSNMPV1V2V3 != 0;
  if (m->GetCheck("SNMP_SUPPORT") == "OFF") showSnmp = false;
  snmp_->Show(showSnmp);

  ip_->SetAddress({255, 255, 255, 255});
  SetTitle(Wx(Text(69)));
  // Each pair maps a control id to a language string id.
  const std::pair<int, int> texts[] = {
      {kRadioIpv4, 134}, {kRadioIpv6, 135}, {kSnmpSettings, 190}, {wxID_OK, 4}, {wxID_CANCEL, 3},
      {kIpv4Label, 44},  {kIpv6Label, 44},  {kIpxLabel, 87},      {kNameLabel, 43}, {kLocationLabel, 45}};
  for (auto [id, n] : texts) FindWindow(id)->SetLabel(Wx(Text(n)));

  // Both address forms are disabled first and then enabled per option. The IPv6 field is enabled
  // here only when no IPv4 form is present; otherwise the IPv6 radio handler enables it.
  for (int id : {kRadioIpv4, kIpv4Address, kIpv4Label, kRadioIpv6, kIpv6Address, kIpv6Label})
    FindWindow(id)->Disable();
  if (o_.ipv4Present) {
    for (int id : {kRadioIpv4, kIpv4Address, kIpv4Label}) FindWindow(id)->Enable();
    radio4_->SetValue(true);
    ipv4Mode_ = true;
    ipv6Mode_ = false;
  }
  // Outside module mode, ipv6Present alone decides. In module mode, CheckIpv6Support also weighs
  // the module's OSVERSION check against the running OS major version.
  const bool v6Offered =
      o_.ipv6Present && (!module || CheckIpv6Support(true, m->GetCheck("OSVERSION"), lst::GetOsVersion().major));
  if (v6Offered) {
    radio6_->Enable();
    if (!o_.ipv4Present) {
      radio6_->SetValue(true);
      ipv6_->Enable();
      FindWindow(kIpv6Label)->Enable();
      ipv6Mode_ = true;
      ipv4Mode_ = false;
    }
  }
  if (!o_.ipxAllowed)
    for (int id : {kIpxNetwork, kIpxNode, kIpxLabel, kIpxColon}) FindWindow(id)->Disable();
  // The community read here is written back by OnCancel.
  community_ = ReadCommName(BuildToolPaths(nCaller, PathsFor::Dialog, *lang_), o_.printer);
  return true;
}

void CManualSelection::OnIPv4(wxCommandEvent&) {
  // Does nothing unless ipPresent. Otherwise it switches the enabled controls to the IPv4 field
  // and label.
  if (!o_.ipPresent) return;
  ipv4Mode_ = true;
  ip_->Enable();
  FindWindow(kIpv4Label)->Enable();
  FindWindow(kIpv6Label)->Disable();
  ipv6_->Disable();
}

void CManualSelection::OnIPv6(wxCommandEvent&) {
  // Needs both ipPresent and ipv6Present, since an IPv6 choice without an IPv6 form would have
  // nothing to check.
  if (!o_.ipPresent || !o_.ipv6Present) return;
  ipv6Mode_ = true;
  ipv4Mode_ = false;
  ip_->Disable();
  FindWindow(kIpv4Label)->Disable();
  FindWindow(kIpv6Label)->Enable();
  ipv6_->Enable();
}

void CManualSelection::OnOK(wxCommandEvent&) {
  // Checked again because every message below needs Text from the language library.
  if (!lang_->ok()) {
    MessageBox(nullptr, kNoLanguage, "", MB_OK);
    return;
  }
  ManualInput in;
  in.name = Ansi(nameEdit_->GetValue());
  in.location = Ansi(locationEdit_->GetValue());
  in.ipPresent = o_.ipPresent;
  in.ipv4Present = o_.ipv4Present;
  in.ipv6Present = o_.ipv6Present;
  in.ipxAllowed = o_.ipxAllowed;
  in.ipv4Mode = ipv4Mode_;
  in.ipv6Mode = ipv6Mode_;
  // Both addresses are passed; the two mode flags decide which one CheckManualEntry checks.
  in.v4 = ip_->GetAddress();
  in.v6 = Ansi(ipv6_->GetValue());
  in.ipxNetwork = Ansi(network_->GetValue());
  in.ipxNode = Ansi(node_->GetValue());
  ManualCheck c = CheckManualEntry(in);
  if (c.message != 0) {
    MessageBox(nullptr, Text(c.message).c_str(), Text(46).c_str(), MB_OK | MB_ICONERROR);
    switch (c.focus) {
      case ManualField::Name:
        // Message 51 is the refusal of an empty or all-blank name, so the blanks are cleared
        // before focusing.
        if (c.message == 51) nameEdit_->Clear();
        nameEdit_->SetFocus();
        break;
      case ManualField::Ipv4: ip_->Field(0)->SetFocus(); break;
      case ManualField::Ipv6: ipv6_->SetFocus(); break;
      case ManualField::IpxNetwork: network_->SetFocus(); break;
      case ManualField::IpxNode: node_->SetFocus(); break;
      case ManualField::None: break;
    }
    return;
  }
  // The address is the form CheckManualEntry built: dotted IPv4, short IPv6, or network:node.
  address_ = c.address;
  name_ = in.name;
  location_ = in.location;
  EndModal(wxID_OK);
}

void CManualSelection::OnCancel(wxCommandEvent&) {
  CopyLastSelectedIdFile(1);
  ToolPaths paths = BuildToolPaths(nCaller, PathsFor::Dialog, *lang_);
  // The community is written back only when the caller has a community key or a printer community.
  if (!paths.communityKey.empty() || paths.printerCommunity) WriteCommName(paths, community_, o_.printer);
  EndModal(wxID_CANCEL);
}

void CManualSelection::OnSnmpSettings(wxCommandEvent&) {
  // The SNMP dialog opens at the owner's left edge and at positionTop. The owner is this dialog
  // when there is no parent.
  wxWindow* owner = GetParent() ? GetParent() : this;
  wxPoint at(owner->GetScreenRect().GetLeft(), o_.positionTop);
  CSNMPSettingsDlg dialog(this, nCaller, false, at, o_.printer, o_.iniPath);
  dialog.ShowModal();
}

}  // namespace lst::seek
