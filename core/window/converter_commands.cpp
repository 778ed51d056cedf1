// The protocol settings and converter commands (32839, 32840): no menu item
// carries them; the window handles them when they arrive.
#include "core/window/converter_rules.h"
#include "core/window/lang_strings.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/java_runtime.h"
#include "platform/msgbox.h"

namespace lst::core {
namespace {

// Frees the loaded library when the handler returns by any path; a null module is skipped.
struct LibraryFreer {
  HMODULE module;
  ~LibraryFreer() {
    if (module) FreeLibrary(module);
  }
};

}  // namespace

void CLSTDialog::BindConverterCommands() {
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnProtocolSetting(); }, kCmdProtocolSetting);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnRunConverter(); }, kCmdRunConverter);
}

// The library's file name comes from language string 583 in the module folder; library is set even
// when loading fails, and the caller owns it. Load failure and a missing export show different
// messages.
void* CLSTDialog::BindSettingsExport(const LangModule& lang, const char* name, void*& library) {
  library = LoadLibrary(lst::JoinPath(m_szModuleFolder, lang.Text(OwnerHandle(), 583)).c_str());
  if (library == nullptr) {
    ShowLangMessage(335, 574, MB_ICONERROR);
    return nullptr;
  }
  void* fn = GetProcAddress(library, name);
  if (fn == nullptr) ShowLangMessage(102, 574, MB_ICONERROR);
  return fn;
}

void CLSTDialog::OnProtocolSetting() {
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  // Without a current device no library is loaded.
  if (m_probes.m_nCurrentDevice == -1) {
    ShowLangMessage(211, 574, MB_ICONEXCLAMATION);
    return;
  }
  // Declared before the call so the library stays loaded while run executes and is freed only at
  // return.
  LibraryFreer manager{nullptr};
  auto run = reinterpret_cast<void (*)()>(BindSettingsExport(lang, "GetProtocolSettings",
                                                            manager.module));
  if (run) run();
}

void CLSTDialog::OnRunConverter() {
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  // 1: the Java runtime that PATH finds.
  if (int message = JavaCheckMessage(lst::ProbeJavaRuntime())) {
    ShowLangMessage(static_cast<unsigned>(message), 574, MB_ICONERROR);
    return;
  }
  // 2: the converter file.
  std::string jar;
  if (!lang.Name(OwnerHandle(), 568, jar)) return;
  // The converter file is looked for in the install folder, not the module folder.
  if (!lst::FileExists(lst::JoinPath(InstallFolder(), jar))) {
    ShowLangMessage(461, 574, MB_ICONERROR);
    return;
  }
  // 3: the run, then its log.
  LibraryFreer manager{nullptr};
  auto run = reinterpret_cast<int (*)()>(BindSettingsExport(lang, "GetConverterSettings",
                                                           manager.module));
  if (!run) return;
  std::string dataFolder;
  if (!lang.Name(OwnerHandle(), 506, dataFolder)) return;
  std::string profile = lst::UserProfileDir();
  std::string log = lst::JoinPath(lst::JoinPath(profile, dataFolder), "ErrorLog.log");
  // A log the run did not write tells nothing about it.
  std::optional<struct timespec> before = LogModified(log);
  // Any result other than 1 ends the command with no message, and the log is not read.
  if (run() != 1) return;
  // Checked only after the run, which has already happened even when no profile folder is known.
  if (profile.empty()) {
    ShowLangMessage(102, 574, MB_ICONERROR);
    return;
  }
  int message = ConverterLogMessage(ReadConverterLog(log, before));
  // Message 439 is shown as information, every other message as an error.
  if (message)
    ShowLangMessage(static_cast<unsigned>(message), 574,
                    message == 439 ? MB_ICONINFORMATION : MB_ICONERROR);
}

}  // namespace lst::core
