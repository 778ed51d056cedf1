// The discovery settings dialog (15011): protocols, the IPv4 and IPv6 ranges
// and the device families or products to search.
#pragma once
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>

#include "discovery/discovery_settings.h"
#include "discovery/ipv4_ctrl.h"
#include "discovery/snmp_settings.h"
#include "discovery/ui_text.h"

namespace lst::seek {

class CLocalDiscoveryCfgDlg : public wxDialog {
 public:
  enum Id {
    kHelp = 9, kDevicesButton = 204, kDevicesGroup = 209, kNetworkGroup = 210, kFromLabel = 211,
    kToLabel = 212, kTcp = 303, kSubnet = 308, kRange = 311, kFrom = 316, kTo = 320, kIpx = 321,
    kIpv6 = 3006, kIpv4 = 3007, kV6From = 3008, kV6To = 3009, kV6FromLabel = 3015, kV6ToLabel = 3016,
    kDevices = 3017, kSnmpSettings = 3039,
  };

  // anchor: the control whose corner places the SNMP settings dialog.
  CLocalDiscoveryCfgDlg(wxWindow* parent, int caller, const DiscoveryCfg& cfg, HANDLE printer = nullptr,
                        wxWindow* anchor = nullptr);
  ~CLocalDiscoveryCfgDlg() override;

  // The choices after IDOK.
  const DiscoveryCfg& cfg() const { return cfg_; }
  bool ListOpen() const { return open_; }

  void OnOK(wxCommandEvent& = dummy_);
  void OnCancel(wxCommandEvent& = dummy_);
  void OnDevicesButton(wxCommandEvent& = dummy_);

 private:
  static inline wxCommandEvent dummy_;
  void Build();
  void Init();
  void FillDevices();
  void TakeChecks();
  void ApplyTcp();
  void ApplyIpx();
  void ApplyIpv4();
  void ApplyIpv6();
  void OnTcp(wxCommandEvent& e);
  void OnIpx(wxCommandEvent& e);
  void OnIpv4(wxCommandEvent& e);
  void OnIpv6(wxCommandEvent& e);
  void OnSubnet(wxCommandEvent& e);
  void OnRangeRadio(wxCommandEvent& e);
  void OnSnmpSettings(wxCommandEvent& e);
  void OnHelp(wxCommandEvent& e);
  void OnCharHook(wxKeyEvent& e);
  void SetListOpen(bool open);
  void Fail(const CheckResult& r);
  std::string Text(int id) const;

  int caller_;
  DiscoveryCfg cfg_;
  HANDLE printer_;
  wxWindow* anchor_;
  bool ipv6Allowed_ = false;
  bool open_ = false;
  ToolPaths paths_;
  std::string community_;  // stored when the dialog opened, for Cancel
  std::unique_ptr<SeekLanguage> lang_;
  DiscoveryHelp help_;

  wxStaticBox* network_ = nullptr;
  wxStaticBox* devicesGroup_ = nullptr;
  wxCheckBox* tcp_ = nullptr;
  wxCheckBox* ipx_ = nullptr;
  wxCheckBox* ipv4_ = nullptr;
  wxCheckBox* ipv6_ = nullptr;
  wxRadioButton* subnet_ = nullptr;
  wxRadioButton* range_ = nullptr;
  wxStaticText* fromLabel_ = nullptr;
  wxStaticText* toLabel_ = nullptr;
  IpAddressCtrl* from_ = nullptr;
  IpAddressCtrl* to_ = nullptr;
  wxStaticText* v6FromLabel_ = nullptr;
  wxStaticText* v6ToLabel_ = nullptr;
  wxTextCtrl* v6From_ = nullptr;
  wxTextCtrl* v6To_ = nullptr;
  wxButton* devicesButton_ = nullptr;
  wxCheckListBox* devices_ = nullptr;
  wxButton* snmp_ = nullptr;
  wxButton* ok_ = nullptr;
  wxButton* cancel_ = nullptr;
  wxButton* helpButton_ = nullptr;
};

}  // namespace lst::seek
