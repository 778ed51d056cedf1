/*
 * Helpers for dialogs that load the language module per request instead of keeping it open.
 * LangText and LangMessage load the module from a folder, copy out the strings they need and free
 * it again. LangDialog keeps only the Common folder path. It adds a module check, a help book
 * searched over several folders, and an End that works whether or not the dialog is modal. The
 * ANSI conversions and LimitAnsiBytes let text controls hold text measured in bytes of the ANSI
 * code page.
 */
#include "manager/editors/lang_dialog.h"

#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/textctrl.h>

#include "common/installfolder.h"
#include "common/langmodule.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/registry.h"

namespace lst::mngr {
namespace {
constexpr const char* kNoLanguage = "Unable to load language dll";
constexpr const char* kFixedCaption = "Address Book";
}  // namespace

LangDialog::LangDialog(wxWindow* parent, int id)
    : wxDialog(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      commonFolder_(lst::CommonFolderFromRegistry()) {}

LangDialog::~LangDialog() = default;

wxString LangDialog::Text(unsigned id) const { return LangText(commonFolder_, id); }

// The module is loaded only as a test and freed at once; later texts load it again.
bool LangDialog::LanguageLoads() {
  HMODULE lang = lst::LoadLanguageModule(commonFolder_);
  if (!lang) {
    MessageBox(static_cast<wxWindow*>(this), kNoLanguage, kFixedCaption, MB_OK | MB_ICONERROR);
    return false;
  }
  FreeLibrary(lang);
  return true;
}

// A modeless dialog is hidden with its code stored, so GetReturnCode gives the same result either
// way.
void LangDialog::End(int code) {
  if (IsModal()) {
    EndModal(code);
  } else {
    SetReturnCode(code);
    Hide();
  }
}

int LangDialog::Message(unsigned text, long flags) {
  return LangMessage(this, commonFolder_, text, flags);
}

wxString LangText(const std::string& folder, unsigned id) {
  HMODULE lang = lst::LoadLanguageModule(folder);
  if (!lang) return wxEmptyString;
  wxString s = FromAnsiText(lst::ReadLangString(lang, id));
  FreeLibrary(lang);
  return s;
}

// Body and caption are copied out before the module is freed, so they stay valid for the box.
// Without the module the fixed box is shown, and its result is returned.
int LangMessage(wxWindow* owner, const std::string& folder, unsigned text, long flags) {
  HMODULE lang = lst::LoadLanguageModule(folder);
  if (!lang) return MessageBox(owner, kNoLanguage, kFixedCaption, MB_OK | MB_ICONERROR);
  std::string body = lst::ReadLangString(lang, text), caption = lst::ReadLangString(lang, 574);
  FreeLibrary(lang);
  return MessageBox(owner, body.c_str(), caption.c_str(), MB_OK | static_cast<UINT>(flags));
}

// value starts at 0, and that is what comes back when language string 517, the key or the value
// cannot be read.
DWORD ReadUseConfigFile(HMODULE lang) {
  std::string path = lst::ReadLangString(lang, 517);
  HKEY key = nullptr;
  DWORD value = 0, size = sizeof value, type = 0;
  if (!path.empty() &&
      RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegQueryValueEx(key, "UseConfigFile", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
  }
  return value;
}

// Returns at once while one of its own error boxes is up. Folders are tried in order, empty ones
// are skipped, and the first one holding the file wins.
void LangDialog::ShowHelp(const std::vector<std::string>& folders, int context) {
  if (helpBoxUp_) return;
  std::string name = lst::cp::Utf8ToAnsi(std::string(Text(238).utf8_str()));
  std::string file;
  for (const std::string& folder : folders) {
    std::string candidate = lst::JoinPath(folder, name);
    if (!name.empty() && !folder.empty() && lst::FileExists(candidate)) {
      file = candidate;
      break;
    }
  }
  if (file.empty()) {
    helpBoxUp_ = true;
    Message(341, MB_ICONERROR);
    helpBoxUp_ = false;
    return;
  }
  // Help books are zip archives: their pages are read through the archive handler.
  static bool archives = [] {
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    return true;
  }();
  (void)archives;
  if (!help_) help_ = std::make_unique<wxHtmlHelpController>();
  if (!help_->AddBook(wxString::FromUTF8(lst::cp::AnsiToUtf8(file))) ||
      !(context < 0 ? help_->DisplayIndex() : help_->Display(context))) {
    helpBoxUp_ = true;
    Message(102, MB_ICONERROR);
    helpBoxUp_ = false;
  }
}

std::string AnsiOf(const wxTextCtrl* ctrl) {
  return lst::cp::Utf8ToAnsi(std::string(ctrl->GetValue().utf8_str()));
}

wxString FromAnsiText(const std::string& ansi) {
  return wxString::FromUTF8(lst::cp::AnsiToUtf8(ansi));
}

// Every change is measured in ANSI bytes. Over maxBytes, the text is cut to the prefix
// WholeCharPrefix gives and the caret moves to the end. ChangeValue sends no text event, so the
// handler does not trigger itself. Skip lets other handlers still see the change.
void LimitAnsiBytes(wxTextCtrl* ctrl, size_t maxBytes) {
  ctrl->Bind(wxEVT_TEXT, [ctrl, maxBytes](wxCommandEvent& e) {
    std::string ansi = AnsiOf(ctrl);
    if (ansi.size() > maxBytes) {
      ctrl->ChangeValue(
          FromAnsiText(ansi.substr(0, lst::cp::WholeCharPrefix(ansi.c_str(), maxBytes))));
      ctrl->SetInsertionPointEnd();
    }
    e.Skip();
  });
}

}  // namespace lst::mngr
