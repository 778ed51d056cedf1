// What the settings and converter dialogs share: language texts from lstres6 of
// the "Common" folder, boxes under caption 574, and the help book.
#pragma once
#include <wx/dialog.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/wintypes.h"

class wxHtmlHelpController;
class wxTextCtrl;

namespace lst::mngr {

class LangDialog : public wxDialog {
 public:
  LangDialog(wxWindow* parent, int id);
  ~LangDialog() override;

  // Language string id as a window text; "" when missing.
  wxString Text(unsigned id) const;
  // A box of language strings (caption 574), owned by this dialog.
  int Message(unsigned text, long flags);
  // False (after the fixed box) when the language module cannot be loaded.
  bool LanguageLoads();
  // Opens the help book (language string 238) from the first folder that holds
  // it, at context (< 0: its index); missing everywhere: message 341, failing: 102.
  void ShowHelp(const std::vector<std::string>& folders, int context);
  // Ends the dialog with code, shown modally or not.
  void End(int code);

 protected:
  std::string commonFolder_;

 private:
  std::unique_ptr<wxHtmlHelpController> help_;
  bool helpBoxUp_ = false;
};

// Language string id of the module in folder as a window text; "" when missing.
wxString LangText(const std::string& folder, unsigned id);
// A box of language string text under caption 574 (the fixed box without the
// module).
int LangMessage(wxWindow* owner, const std::string& folder, unsigned text, long flags);
// "UseConfigFile" under the key of language string 517.
DWORD ReadUseConfigFile(HMODULE lang);

// A text control's text in the ANSI code page, and the reverse.
std::string AnsiOf(const wxTextCtrl* ctrl);
wxString FromAnsiText(const std::string& ansi);
// Keeps a text control within maxBytes of the ANSI code page, never splitting a
// character.
void LimitAnsiBytes(wxTextCtrl* ctrl, size_t maxBytes);

}  // namespace lst::mngr
