// Texts between the system's ANSI code page and wx, and the help book of the
// discovery dialogs.
#pragma once
#include <wx/string.h>

#include <memory>
#include <string>

#include "platform/codepage.h"

class wxDialog;
class wxHtmlHelpController;
class wxWindow;

namespace lst::seek {

inline wxString Wx(const std::string& ansi) { return wxString::FromUTF8(cp::AnsiToUtf8(ansi)); }
inline std::string Ansi(const wxString& text) { return cp::Utf8ToAnsi(text.ToStdString(wxConvUTF8)); }

class SeekLanguage;

// The help window of a discovery dialog: the discovery help book (string 168, or
// the module's "HELP" string) in the library's folder.  Over a modal dialog the
// window holds the input in an event loop of its own, which runs inside Show.
// wx ends no modal loop from inside a nested one, so a dialog ending meanwhile
// (Escape reaches it) closes the window and ends once Show has returned.
class DiscoveryHelp {
 public:
  DiscoveryHelp();
  ~DiscoveryHelp();  // closes the window
  DiscoveryHelp(const DiscoveryHelp&) = delete;
  DiscoveryHelp& operator=(const DiscoveryHelp&) = delete;

  // Shows the topic; the controller is made on first use and kept.
  void Show(wxDialog* owner, int caller, const SeekLanguage& lang, int context);
  // Closes the window as its close box does.
  void Close();
  // Closes the window and ends the dialog with the code (its return code when
  // it is not modal).
  void EndDialog(wxDialog* dialog, int code);

 private:
  std::unique_ptr<wxHtmlHelpController> help_;
  bool showing_ = false;
  wxDialog* pendingDialog_ = nullptr;
  int pendingCode_ = 0;
};

}  // namespace lst::seek
