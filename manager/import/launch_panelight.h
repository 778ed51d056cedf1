// CLaunchPanelight: tells the user that the device holds no backup file and
// offers to open the device's web pages.
#pragma once
#include <wx/dialog.h>
#include <wx/stattext.h>

#include <string>

namespace lst::mngr {

class CLaunchPanelight : public wxDialog {
 public:
  static constexpr int kIdLaunch = 1213;
  static constexpr int kIdText = 1215;

  // address: the device's address text (an IPv6 address may carry "%scope").
  CLaunchPanelight(wxWindow* parent, const std::string& address);
  // The texts from the language module; false when it or its folder is missing
  // (after the fixed box), the dialog then keeps its own texts.
  bool OnInitDialog();
  // Opens the device's pages in the browser and closes the dialog.
  void OnLaunchPanelight(wxCommandEvent& event);

 private:
  wxStaticText* text_ = nullptr;
  std::string address_;
};

// The device's web address: "http://" and the address, an IPv6 address cut at
// "%" and enclosed in brackets.
std::string PanelightUrl(const std::string& address);
// Starts "xdg-open url" (found on PATH, no shell) without waiting for it; false
// when it cannot be started.
bool OpenInBrowser(const std::string& url);
// Shows the dialog modally for the address (nothing without a display).
void ShowLaunchPanelight(const std::string& address);

}  // namespace lst::mngr
