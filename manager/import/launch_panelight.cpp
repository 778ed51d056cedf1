/*
 * Shows a modal dialog saying the device holds no backup file and offering to open the device's
 * web pages. The constructor lays out English controls in dialog units, then OnInitDialog swaps in
 * language-module texts. The Launch button builds the address with PanelightUrl, starts the
 * browser through OpenInBrowser and ends the dialog. ShowLaunchPanelight is the entry point and
 * does nothing when EnsureWx fails.
 */
#include "manager/import/launch_panelight.h"

#include <arpa/inet.h>
#include <spawn.h>
#include <sys/wait.h>
#include <wx/button.h>

#include <thread>

#include "common/ui/wxstart.h"
#include "manager/app.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"

extern char** environ;

namespace lst::mngr {
namespace {
wxString FromAnsi(const std::string& text) { return wxString::FromUTF8(cp::AnsiToUtf8(text)); }
}  // namespace

CLaunchPanelight::CLaunchPanelight(wxWindow* parent, const std::string& address)
    : wxDialog(parent, wxID_ANY, "Address Book"), address_(address) {
  auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
  auto size = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
  text_ = new wxStaticText(this, kIdText,
                           "There is no address book file in the MFP. \nPlease use Panelight, "
                           "login as Administrator and create the Backup file.",
                           at(18, 13), size(211, 24));
  auto* ok = new wxButton(this, wxID_OK, "OK", at(25, 42), size(90, 19));
  new wxButton(this, kIdLaunch, "Launch Panelight", at(139, 42), size(90, 19));
  ok->SetDefault();
  SetClientSize(size(244, 71));
  Bind(wxEVT_BUTTON, &CLaunchPanelight::OnLaunchPanelight, this, kIdLaunch);
  // Called directly from the constructor with its result ignored, so a missing language module
  // leaves the English texts set above.
  OnInitDialog();
  CentreOnScreen();
}

bool CLaunchPanelight::OnInitDialog() {
  LangModule lang;
  if (!lang.ok()) {
    MessageBox(static_cast<wxWindow*>(this), "Unable to Load Language dll", kBoxCaptionFixed,
               MB_OK | MB_ICONERROR);
    return false;
  }
  SetTitle(FromAnsi(lang.Text(58)));
  text_->SetLabel(FromAnsi(lang.Text(490)));
  // Rewraps the replaced label to the control's width so a longer text breaks into lines inside
  // the box.
  text_->Wrap(text_->GetSize().GetWidth());
  FindWindow(wxID_OK)->SetLabel(FromAnsi(lang.Text(356)));
  FindWindow(kIdLaunch)->SetLabel(FromAnsi(lang.Text(491)));
  return true;
}

void CLaunchPanelight::OnLaunchPanelight(wxCommandEvent&) {
  OpenInBrowser(PanelightUrl(address_));
  SetReturnCode(wxID_CANCEL);
  EndDialog(wxID_CANCEL);
}

std::string PanelightUrl(const std::string& address) {
  std::string host = address.substr(0, address.find('%'));
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) host = "[" + host + "]";
  return "http://" + host;
}

bool OpenInBrowser(const std::string& url) {
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH for xdg-open, and a nonzero result means no child exists, so no
  // reaper thread is started.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return false;
  // Reaped in the background: the browser may take its time.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

void ShowLaunchPanelight(const std::string& address) {
  if (!lst::ui::EnsureWx()) return;
  CLaunchPanelight dialog(nullptr, address);
  dialog.ShowModal();
}

}  // namespace lst::mngr
