/*
 * A panel of four three-character boxes, 45 pixels apart with a dot between neighbours, edits an
 * IPv4 address. OnText keeps each box to digits and moves the focus on when a box is full, while
 * SetAddress and GetAddress convert between the boxes and an Ipv4.
 */
#include "discovery/ipv4_ctrl.h"

#include <wx/stattext.h>

namespace lst::seek {

IpAddressCtrl::IpAddressCtrl(wxWindow* parent, int id, wxPoint at)
    : wxPanel(parent, id, at, wxSize(176, 30)) {
  for (int i = 0; i < 4; ++i) {
    fields_[i] = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxPoint(i * 45, 0), wxSize(41, -1), wxTE_CENTRE);
    fields_[i]->SetMaxLength(3);
    if (i < 3) new wxStaticText(this, wxID_ANY, ".", wxPoint(i * 45 + 41, 6), wxSize(4, -1));
    fields_[i]->Bind(wxEVT_TEXT, &IpAddressCtrl::OnText, this);
  }
  SetSize(wxSize(4 * 45 - 4, fields_[0]->GetBestSize().y));
}

void IpAddressCtrl::OnText(wxCommandEvent& e) {
  auto* field = static_cast<wxTextCtrl*>(e.GetEventObject());
  wxString text = field->GetValue(), digits;
  for (wxUniChar c : text)
    if (c >= '0' && c <= '9') digits += c;
  // ChangeValue raises no wxEVT_TEXT, so rewriting the box here does not re-enter OnText.
  if (digits != text) field->ChangeValue(digits);
  // A full field moves on to the next.
  for (int i = 0; i < 3; ++i)
    if (field == fields_[i] && digits.length() == 3 && field->HasFocus()) fields_[i + 1]->SetFocus();
  e.Skip();
}

void IpAddressCtrl::SetAddress(const Ipv4& a) {
  for (int i = 0; i < 4; ++i) fields_[i]->ChangeValue(wxString::Format("%u", a[i]));
}

Ipv4 IpAddressCtrl::GetAddress() const {
  Ipv4 a{};
  for (int i = 0; i < 4; ++i) {
    unsigned long v = 0;
    if (!fields_[i]->GetValue().ToULong(&v)) v = 0;
    // An empty or unparsable box reads 0, and "300" reads 255.
    a[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
  }
  return a;
}

bool IpAddressCtrl::Enable(bool enable) {
  for (wxTextCtrl* f : fields_) f->Enable(enable);
  return wxPanel::Enable(enable);
}

}  // namespace lst::seek
