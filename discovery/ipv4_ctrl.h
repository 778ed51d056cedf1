// A four-field IPv4 address control: four boxes of up to three digits.
#pragma once
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "discovery/discovery_settings.h"

namespace lst::seek {

class IpAddressCtrl : public wxPanel {
 public:
  IpAddressCtrl(wxWindow* parent, int id, wxPoint at);
  void SetAddress(const Ipv4& address);
  // Empty fields read as 0, values over 255 as 255.
  Ipv4 GetAddress() const;
  bool Enable(bool enable = true) override;
  wxTextCtrl* Field(int i) const { return fields_[i]; }

 private:
  void OnText(wxCommandEvent& e);
  wxTextCtrl* fields_[4] = {};
};

}  // namespace lst::seek
