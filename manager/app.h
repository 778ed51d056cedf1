// The manager library's frame: its application object, the install folder, the
// language-string helpers and the book table.
#pragma once
#include <cstdint>
#include <string>

#include "common/find_contact_request.h"  // what the viewer hands to FindContact
#include "platform/wintypes.h"

namespace lst::mngr {

constexpr const char* kBoxCaptionFixed = "Address Book";
constexpr const char* kNoLanguageModule = "Unable to load language dll";
constexpr const char* kNoLanguageString = "Failed to load the string from the Language Dll";

// Book types of the book table.
enum BookType : int32_t {
  kPrivateBook = 0,
  kDeviceBook = 1,
  kMapiBook = 2,
  kOutlookBook = 3,
  kResultsBook = 4,
  kImportBook = 5,
};

// The process-wide application object; one instance while the library is loaded.
class CLSTManagerApp {
 public:
  // What loading the library does: reads the install folder (an empty one when
  // the language module cannot be loaded, after the fixed box).
  void Construct();
  // A load marks the object for construction; the first export of that load
  // constructs it (the loader's attach hook may not load libraries itself).
  void MarkLoaded() { constructed_ = false; }
  void EnsureConstructed() {
    if (!constructed_) Construct();
  }

  int32_t bookType = kPrivateBook;
  uint8_t contactEditFlag = 0;
  uint8_t groupEditFlag = 0;

 private:
  bool constructed_ = false;
};

CLSTManagerApp& App();

// The install folder with one trailing "/", or "" when it is unknown.
const std::string& InstallFolder();
// The install folder's Common sub-folder, or "" when the install folder is unknown
// (never a guessed path).
std::string CommonFolder();

// "InstallLocation" of the install key into buffer[260]; a missing key or value
// leaves the buffer as it was.  Always 0.
int ReadInstallLocation(char buffer[260]);

// String id into buffer, trailing blanks cut; the remaining length.  A missing
// string shows the fixed box and leaves the buffer empty (0).
int LoadLangStringForApp(CLSTManagerApp* app, HMODULE module, unsigned id, char* buffer, int size);
// The owner-less form used by the settings readers (trailing spaces cut).
int LoadLangString(HMODULE module, unsigned id, char* buffer, int size);
std::string LangString(HMODULE module, unsigned id);

// The language module of the Common folder, freed with the object.  When it
// cannot be loaded, ok() is false; the box is the caller's to show.
class LangModule {
 public:
  LangModule();
  ~LangModule();
  LangModule(const LangModule&) = delete;
  LangModule& operator=(const LangModule&) = delete;
  bool ok() const { return module_ != nullptr; }
  HMODULE get() const { return module_; }
  // String id (trailing blanks cut; "" after the box when missing).
  std::string Text(unsigned id) const;

 private:
  HMODULE module_ = nullptr;
};

// The fixed box of a missing language module (task-modal error, no owner).
void ShowNoLanguageModule(const char* caption = kBoxCaptionFixed);

// The book type whose text (the book table's language strings, compared byte for
// byte, last match winning) equals text; -1 when none does.
int BookTypeOfText(HMODULE module, const char* text);
// Contact and group file names of a book type (group file "" for the results book).
std::string BookContactFile(HMODULE module, int bookType);
std::string BookGroupFile(HMODULE module, int bookType);

}  // namespace lst::mngr
