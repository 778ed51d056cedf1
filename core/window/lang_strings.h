// The viewer's language strings: loaders that trim and report a missing string,
// and the fixed boxes shown when the language module itself is missing.
#pragma once
#include <string>

#include "platform/wintypes.h"

namespace lst::core {

constexpr const char* kCaptionAddressBook = "Address Book";
constexpr const char* kCaptionAddbk = "ADDBK";
// Window operations and ShowLangMessage.
constexpr const char* kNoLanguageModuleWindow = "Unable to load Language dll";
// Entry points, device-family probe, start-book setting.
constexpr const char* kNoLanguageModuleEntry = "Unable to load language dll";
// The help commands.
constexpr const char* kNoHelpLanguageModule = "Failed to load Language.dll";
constexpr const char* kMissingString = "Failed to load the string from the Language Dll";

// Reads string id into buf[size], cuts trailing white space and returns the length.
// A missing string shows the missing-string box owned by owner and leaves buf empty.
int LoadLangStringForWindow(HWND owner, HMODULE module, unsigned id, char* buf, int size);
// The same with no owner for the box.
int LoadLangStringUnowned(HMODULE module, unsigned id, char* buf, int size);

// The language module loaded from a folder for one operation, freed at the end.
class LangModule {
 public:
  explicit LangModule(const std::string& folder);
  ~LangModule();
  LangModule(const LangModule&) = delete;
  LangModule& operator=(const LangModule&) = delete;

  bool ok() const { return module_ != nullptr; }
  HMODULE get() const { return module_; }
  // Frees the module now (the destructor then does nothing).
  void Free();

  // A display text: "" (after the missing-string box) when missing.
  std::string Text(HWND owner, unsigned id) const;
  // A text that names a file, folder, key or kernel object: false (after the
  // missing-string box) when missing or empty, and the operation ends.
  bool Name(HWND owner, unsigned id, std::string& out) const;

 private:
  HMODULE module_ = nullptr;
};

// Shows the box made of language strings text and caption (256 bytes each), owned
// by owner, with helpSuppressed set while it is up; returns the answer, or 0 after
// the "Unable to load Language dll" box when the module is missing.
int ShowLangMessageFrom(HWND owner, const std::string& moduleFolder, unsigned text,
                        unsigned caption, UINT flags, int32_t& helpSuppressed);

}  // namespace lst::core
