// What the contact sheet, the group sheet and the selection dialog share: their
// language texts and boxes, the per-user settings they read, help, and the
// plain input context of number and address fields.
#pragma once
#include <wx/string.h>

#include <memory>
#include <string>

#include "platform/wintypes.h"

class wxWindow;
class wxTextCtrl;
class wxHtmlHelpController;

namespace lst::mngr {

// The language module of the Common folder for the life of the object.
class EditorLang {
 public:
  EditorLang();
  ~EditorLang();
  EditorLang(const EditorLang&) = delete;
  EditorLang& operator=(const EditorLang&) = delete;
  bool ok() const { return module_ != nullptr; }
  HMODULE module() const { return module_; }
  const std::string& commonFolder() const { return common_; }
  std::string Ansi(unsigned id) const;  // "" when missing
  wxString Text(unsigned id) const;

 private:
  std::string common_;
  HMODULE module_ = nullptr;
};

// The fixed box of a missing language module, and the one its later boxes show.
void ShowNoLanguageBox(wxWindow* owner);
void ShowNoLanguageForBox(wxWindow* owner);
// Language string text titled 574; a missing module gives the fixed box instead.
int EditorMessage(wxWindow* owner, unsigned text, unsigned flags);

// A DWORD under the per-user settings key (language string 517); found tells
// whether the key and value exist.
DWORD ReadSettingDword(const EditorLang& lang, const char* name, bool* found = nullptr);

// Opens the configuration file (install folder + language string 569); false
// when it does not load.
bool OpenConfigFile(const EditorLang& lang);
int ConfigValue(const char* section, const char* key);

// Help: language string 238's file in the Common folder at context, or box 341
// (boxUp is set while that box is up).
void ShowEditorHelp(wxWindow* owner, std::unique_ptr<wxHtmlHelpController>& controller,
                    bool& boxUp, int context);

// Typing into the field goes without input-method conversion.
void UseSimpleInputContext(wxTextCtrl* edit);

}  // namespace lst::mngr

#include <wx/propdlg.h>

namespace lst::mngr {

// What both editor sheets share: the book and edit flag of the application
// object, OK / Cancel / Help with their texts, help, and ending during set-up.
class EditorSheet : public wxPropertySheetDialog {
 public:
  EditorSheet(wxWindow* parent, const wxString& title, bool editFlag, int helpNew,
              int helpExisting);
  ~EditorSheet() override;

  int bookType() const { return bookType_; }
  // Runs the sheet modally: wxID_OK or wxID_CANCEL.
  int Run();
  // Set-up failed: the sheet ends with Cancel.
  void EndSheet();
  bool ended() const { return ended_; }
  void ShowHelp();
  // The framework's dialog initialisation (tests call it to show the sheet
  // without running it); false when set-up failed.
  bool OnInitDialog();
  // OK: true when the sheet may end with OK.
  virtual bool OnOk() = 0;

 protected:
  // The sheet's own set-up after the buttons got their texts.
  virtual bool InitPages(const EditorLang& lang) = 0;

 private:
  int bookType_;
  bool editFlag_;
  int helpNew_, helpExisting_;
  std::unique_ptr<wxHtmlHelpController> help_;
  bool helpBoxUp_ = false;
  bool ended_ = false;
  bool initialised_ = false;
};

}  // namespace lst::mngr
