/*
 * Collects what the editor sheets share: a holder for the language module of the Common folder,
 * message boxes whose texts and caption come from that module, a per-user registry DWORD under the
 * key named by language string 517, the configuration file, help and a plain input context for
 * text fields. EditorSheet wraps wxPropertySheetDialog. Its constructor binds OK, Help and F1. Its
 * OnInitDialog labels the stock buttons from the language module and then calls the subclass's
 * InitPages. EndSheet lets set-up end the sheet with Cancel, and Run reports that as wxID_CANCEL.
 */
#include "manager/editors/editor_support.h"

#include <dlfcn.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/textctrl.h>

#include "common/installfolder.h"
#include "common/langmodule.h"
#include "common/ui/owner.h"
#include "manager/app.h"
#include "manager/editors/xml_reader.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/registry.h"

namespace lst::mngr {
namespace {
constexpr const char* kNoLanguage = "Unable to load language dll";
constexpr const char* kNoLanguageForBox = "Unable to loadLanguage.dll";
constexpr const char* kFixedCaption = "Address Book";

// Boxes are owned by the top-level window that contains the given window, not by the window
// itself; a null window gives a box with no owner.
HWND OwnerOf(wxWindow* window) {
  return window ? lst::ui::HandleOf(wxGetTopLevelParent(window)) : nullptr;
}
}  // namespace

// The module is only loaded when the registry names a Common folder; otherwise ok() stays false
// and every Ansi call returns an empty string.
EditorLang::EditorLang() : common_(lst::CommonFolderFromRegistry()) {
  if (!common_.empty()) module_ = lst::LoadLanguageModule(common_);
}

EditorLang::~EditorLang() {
  if (module_) FreeLibrary(module_);
}

std::string EditorLang::Ansi(unsigned id) const {
  return module_ ? lst::ReadLangString(module_, id) : std::string();
}

wxString EditorLang::Text(unsigned id) const {
  return wxString::FromUTF8(lst::cp::AnsiToUtf8(Ansi(id)));
}

void ShowNoLanguageBox(wxWindow* owner) {
  MessageBox(OwnerOf(owner), kNoLanguage, kFixedCaption, MB_OK | MB_ICONERROR);
}

void ShowNoLanguageForBox(wxWindow* owner) {
  MessageBox(OwnerOf(owner), kNoLanguageForBox, kFixedCaption, MB_OK | MB_ICONERROR);
}

// Loads the module for this one box and frees it on return. Without the module the fixed box
// appears instead, and IDOK is returned as if the user had confirmed. MB_OK is always set; flags
// only add to it.
int EditorMessage(wxWindow* owner, unsigned text, unsigned flags) {
  EditorLang lang;
  if (!lang.ok()) {
    ShowNoLanguageForBox(owner);
    return IDOK;
  }
  std::string body = lang.Ansi(text), caption = lang.Ansi(574);
  return MessageBox(OwnerOf(owner), body.c_str(), caption.c_str(), MB_OK | flags);
}

// found is cleared first so that every early return leaves it false. The value is only taken when
// the stored type is REG_DWORD, so a string value of the same name reads as 0 with found false.
DWORD ReadSettingDword(const EditorLang& lang, const char* name, bool* found) {
  if (found) *found = false;
  std::string path = lang.Ansi(517);
  HKEY key = nullptr;
  DWORD value = 0, size = sizeof value, type = 0;
  if (path.empty() || RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_DWORD) return 0;
  if (found) *found = true;
  return value;
}

// Only a return of exactly 1 from OpenXmlFile counts as loaded; an unknown install folder fails
// before any file is tried.
bool OpenConfigFile(const EditorLang& lang) {
  std::string install;
  if (!lst::ReadInstallLocation(install)) return false;
  std::string file = lst::JoinPath(install, lang.Ansi(569));
  return OpenXmlFile(file.c_str()) == 1;
}

int ConfigValue(const char* section, const char* key) { return GetXmlVal(section, key); }

void ShowEditorHelp(wxWindow* owner, std::unique_ptr<wxHtmlHelpController>& controller,
                    bool& boxUp, int context) {
  EditorLang lang;
  if (!lang.ok()) {
    ShowNoLanguageBox(owner);
    return;
  }
  std::string name = lang.Ansi(238);
  std::string file = lst::JoinPath(lang.commonFolder(), name);
  // An empty name would make file the folder itself, so it is rejected together with a missing
  // file.
  if (name.empty() || !lst::FileExists(file)) {
    // boxUp stays true for as long as the error box is up, so the sheet's F1 handler does not
    // start help again behind it.
    boxUp = true;
    EditorMessage(owner, 341, MB_ICONERROR);
    boxUp = false;
    return;
  }
  // Help books are zip archives: their pages are read through the archive handler.
  static bool archives = [] {
    // Runs only once per process through the static initialiser, so repeated help requests do not
    // register the handler again.
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    return true;
  }();
  (void)archives;
  // The controller is created on first use and kept by the caller, so later requests reuse it.
  if (!controller) controller = std::make_unique<wxHtmlHelpController>();
  if (controller->AddBook(wxString::FromUTF8(lst::cp::AnsiToUtf8(file)))) controller->Display(context);
}

void UseSimpleInputContext(wxTextCtrl* edit) {
  // GtkEntry and GtkTextView name their input method by the "im-module" property.
  using SetProperty = void (*)(void*, const char*, ...);
  // Resolved once with dlsym from the symbols already in the process; when it is absent, set stays
  // null and the call below is skipped.
  static auto set = reinterpret_cast<SetProperty>(dlsym(RTLD_DEFAULT, "g_object_set"));
  void* widget = edit ? edit->GetHandle() : nullptr;
  // Only single-line fields change; a null control, a missing native handle or a multi-line
  // control keeps its input method. The null pointer ends the property list for g_object_set.
  if (set && widget && !edit->IsMultiLine())
    set(widget, "im-module", "gtk-im-context-simple", static_cast<void*>(nullptr));
}

}  // namespace lst::mngr

namespace lst::mngr {

// bookType_ is copied from the application object once, so the sheet keeps the book it was opened
// for.
EditorSheet::EditorSheet(wxWindow* parent, const wxString& title, bool editFlag, int helpNew,
                         int helpExisting)
    : bookType_(App().bookType), editFlag_(editFlag), helpNew_(helpNew), helpExisting_(helpExisting) {
  Create(parent, wxID_ANY, title);
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (OnOk()) EndModal(wxID_OK);
  }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowHelp(); }, wxID_HELP);
  // F1 opens help unless the help error box is already up; every other key goes on with Skip, so
  // normal dialog keys still work.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_F1 && !helpBoxUp_) {
      ShowHelp();
      return;
    }
    e.Skip();
  });
}

EditorSheet::~EditorSheet() = default;

// initialised_ makes a second call skip the labels and pages and only report whether EndSheet was
// called, so a test's early call and the framework's later one do not build the pages twice.
bool EditorSheet::OnInitDialog() {
  if (initialised_) return !ended_;
  initialised_ = true;
  EditorLang lang;
  if (!lang.ok()) {
    ShowNoLanguageBox(this);
    return false;
  }
  if (auto* cancel = FindWindow(wxID_CANCEL)) cancel->SetLabel(lang.Text(357));
  if (auto* help = FindWindow(wxID_HELP)) help->SetLabel(lang.Text(359));
  // Outside the private book the sheet is read-only: OK is hidden and Cancel takes language string
  // 127.
  if (bookType_ != kPrivateBook) {
    if (auto* ok = FindWindow(wxID_OK)) ok->Hide();
    if (auto* cancel = FindWindow(wxID_CANCEL)) cancel->SetLabel(lang.Text(127));
  }
  if (auto* help = FindWindow(wxID_HELP)) help->Enable();
  // InitPages may call EndSheet, so ended_ is checked after it as well.
  return InitPages(lang) && !ended_;
}

void EditorSheet::ShowHelp() {
  ShowEditorHelp(this, help_, helpBoxUp_, editFlag_ ? helpExisting_ : helpNew_);
}

// When the sheet is modal, EndModal is posted with CallAfter and checked again when it runs, since
// the loop may have ended by then. When the sheet is not modal yet, nothing is posted and Run
// turns its result into wxID_CANCEL.
void EditorSheet::EndSheet() {
  ended_ = true;
  if (IsModal())
    CallAfter([this] {
      if (IsModal()) EndModal(wxID_CANCEL);
    });
}

int EditorSheet::Run() {
  int result = ShowModal();
  return ended_ ? wxID_CANCEL : result;
}

}  // namespace lst::mngr
