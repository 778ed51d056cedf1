// Texts between the system's ANSI code page and wx, and the help book of the
// discovery dialogs.
#pragma once
#include <wx/string.h>

#include <memory>
#include <string>

#include "platform/codepage.h"

class wxHtmlHelpController;
class wxWindow;

namespace lst::seek {

inline wxString Wx(const std::string& ansi) { return wxString::FromUTF8(cp::AnsiToUtf8(ansi)); }
inline std::string Ansi(const wxString& text) { return cp::Utf8ToAnsi(text.ToStdString(wxConvUTF8)); }

class SeekLanguage;
// Shows a topic of the discovery help book (string 168, or the module's "HELP"
// string) in the library's folder; help is created on first use and kept.
void ShowDiscoveryHelp(std::unique_ptr<wxHtmlHelpController>& help, wxWindow* owner, int caller,
                       const SeekLanguage& lang, int context);

}  // namespace lst::seek
