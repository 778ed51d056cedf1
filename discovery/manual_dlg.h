// The manual selection dialog (102): a device entered by hand with an IPv4,
// IPv6 or IPX address, a name and a location.
#pragma once
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>

#include "discovery/frame.h"
#include "discovery/ipv4_ctrl.h"
#include "discovery/manual_rules.h"

namespace lst::seek {

// The caller builds it with Options and shows it modally. Only after wxID_OK do address, name and
// location hold checked values.
class CManualSelection : public wxDialog {
 public:
  // Init looks the label ids up with FindWindow, so each id must be unique within the dialog.
  enum Id {
    kName = 1000, kLocation = 1002, kIpv4Address = 1004, kNameLabel = 214, kIpv4Label = 215,
    kLocationLabel = 216, kIpxLabel = 218, kIpxNetwork = 219, kIpxNode = 220, kIpxColon = 221,
    kIpv6Label = 222, kRadioIpv4 = 3012, kRadioIpv6 = 3013, kIpv6Address = 3014, kSnmpSettings = 3039,
  };
  // ipPresent gates both radio handlers, and ipv4Present and ipv6Present pick the forms Init
  // enables. printer and iniPath go to the SNMP settings dialog, and printer also to the community
  // read and write.
  struct Options {
    bool ipxAllowed = false, ipPresent = true, ipv4Present = true, ipv6Present = false;
    int positionTop = 0;
    HANDLE printer = nullptr;
    std::string iniPath;
  };
  CManualSelection(wxWindow* parent, const Options& o);
  ~CManualSelection() override;

  // Results after OK.
  const std::string& address() const { return address_; }
  const std::string& name() const { return name_; }
  const std::string& location() const { return location_; }
  // The community of the caller's community key when the dialog opened.
  const std::string& community() const { return community_; }

  // The dummy_ default lets code call these handlers directly, for example OnOK(), with no event.
  void OnOK(wxCommandEvent& = dummy_);
  void OnCancel(wxCommandEvent& = dummy_);
  void OnIPv4(wxCommandEvent& = dummy_);
  void OnIPv6(wxCommandEvent& = dummy_);

 private:
  // A single shared event object, used only as the default argument.
  static inline wxCommandEvent dummy_;
  void Build();
  bool Init();
  void OnSnmpSettings(wxCommandEvent& e);
  std::string Text(int id) const;

  Options o_;
  // These decide which address form OK validates. Both are false until Init or a radio handler
  // sets one.
  bool ipv4Mode_ = false, ipv6Mode_ = false;
  // address_, name_ and location_ are set only by an accepted OK; community_ is set in Init.
  std::string address_, name_, location_, community_;
  std::unique_ptr<SeekLanguage> lang_;
  wxRadioButton* radio4_ = nullptr;
  wxRadioButton* radio6_ = nullptr;
  IpAddressCtrl* ip_ = nullptr;
  wxTextCtrl* ipv6_ = nullptr;
  wxTextCtrl* network_ = nullptr;
  wxTextCtrl* node_ = nullptr;
  wxTextCtrl* nameEdit_ = nullptr;
  wxTextCtrl* locationEdit_ = nullptr;
  wxButton* snmp_ = nullptr;
};

}  // namespace lst::seek
