/*
 * Loads language strings from the language module, trims their trailing white space and shows the
 * missing-string box when one cannot be read. LangModule first checks the module file through a
 * per-thread kept module, then loads its own reference and frees it in Free or its destructor.
 * ShowLangMessageFrom loads the text and caption, frees the module, and holds helpSuppressed at 1
 * while the box is up.
 */
#include "core/window/lang_strings.h"

#include <vector>

#include "common/kept_module.h"
#include "common/langmodule.h"
#include "platform/env.h"
#include "platform/dynlib.h"
#include "platform/msgbox.h"

namespace lst::core {

int LoadLangStringForWindow(HWND owner, HMODULE module, unsigned id, char* buf, int size) {
  // An unusable buffer returns 0 without showing any box.
  if (buf == nullptr || size <= 0) return 0;
  int n = lst::ReadLangString(module, id, buf, size);
  // On failure buf is emptied, so callers that ignore the result still see "".
  if (n <= 0) {
    buf[0] = '\0';
    MessageBox(owner, kMissingString, kCaptionAddressBook, MB_ICONERROR);
    return 0;
  }
  return lst::TrimTrailing(buf, lst::Trim::WhiteSpace);
}

int LoadLangStringUnowned(HMODULE module, unsigned id, char* buf, int size) {
  return LoadLangStringForWindow(nullptr, module, id, buf, size);
}

namespace {
// The language module stays mapped between the commands of a thread; each
// load re-checks the file with one stat, so a module that went away is still
// reported missing.  Every LangModule holds its own reference besides.
lst::KeptModule& KeptLanguage() {
  // thread_local gives each thread its own kept module.
  thread_local lst::KeptModule kept;
  return kept;
}
}  // namespace

LangModule::LangModule(const std::string& folder) {
  // module_ stays null, and ok() false, when the kept check does not find the file.
  if (KeptLanguage().Get(lst::JoinPath(folder, lst::kLanguageModuleFile)) != nullptr)
    module_ = lst::LoadLanguageModule(folder);
}

LangModule::~LangModule() { Free(); }

void LangModule::Free() {
  if (module_ != nullptr) FreeLibrary(module_);
  module_ = nullptr;
}

std::string LangModule::Text(HWND owner, unsigned id) const {
  char buf[1024];
  // Only the n bytes returned are copied, so a missing string yields "".
  int n = LoadLangStringForWindow(owner, module_, id, buf, sizeof buf);
  return std::string(buf, static_cast<size_t>(n));
}

bool LangModule::Name(HWND owner, unsigned id, std::string& out) const {
  out = Text(owner, id);
  return !out.empty();
}

int ShowLangMessageFrom(HWND owner, const std::string& moduleFolder, unsigned text,
                        unsigned caption, UINT flags, int32_t& helpSuppressed) {
  LangModule lang(moduleFolder);
  if (!lang.ok()) {
    MessageBox(owner, kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return 0;
  }
  char textBuf[256];
  char captionBuf[256];
  // The results are ignored: a missing string shows its box and leaves that buffer empty.
  LoadLangStringForWindow(owner, lang.get(), text, textBuf, sizeof textBuf);
  LoadLangStringForWindow(owner, lang.get(), caption, captionBuf, sizeof captionBuf);
  // The module is released before the modal box waits for an answer.
  lang.Free();
  helpSuppressed = 1;
  int answer = MessageBox(owner, textBuf, captionBuf, flags);
  helpSuppressed = 0;
  return answer;
}

}  // namespace lst::core
