/*
 * Holds the manager library's application object, the install folder it reads, the language-string
 * helpers and a table that maps each book type to its language string ids. Construct finds the
 * install location and loads the language module from its Common folder. It reads the registry key
 * path from string 571 and stores the key's install value, with a trailing slash, in
 * g_installFolder. InstallFolder, CommonFolder and LangModule read that folder, so Construct must
 * run first; until then CommonFolder gives "". Each book lookup loads a table row's string through
 * the language module it is handed.
 */
#include "manager/app.h"

#include <cstring>

#include "common/installfolder.h"
#include "common/langmodule.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/winver.h"

namespace lst::mngr {
namespace {
// Written only by Construct and read by InstallFolder, CommonFolder and LangModule.
std::string g_installFolder;

struct BookRow {
  int type;
  unsigned text;
  unsigned contactFile;
  unsigned groupFile;  // 0: none
};

// Each row gives a book type, the string id of its display text, and the ids of its contact and
// group file names.
constexpr BookRow kBooks[] = {
    {kPrivateBook, 59, 148, 149}, {kDeviceBook, 60, 150, 151}, {kMapiBook, 61, 152, 153},
    {kOutlookBook, 62, 154, 155}, {kResultsBook, 63, 156, 0},  {kImportBook, 66, 157, 158},
};

unsigned BookText(const BookRow& row) {
  // On Vista or later the Outlook row's text becomes string 498, so BookTypeOfText matches that
  // string there instead of 62.
  return (row.type == kOutlookBook && IsVistaOrLater()) ? 498u : row.text;
}

// A null buffer or non-positive size returns 0 without a box and without writing.
int LoadTrimmed(HMODULE module, unsigned id, char* buffer, int size, Trim how) {
  if (buffer == nullptr || size <= 0) return 0;
  if (ReadLangString(module, id, buffer, size) <= 0) {
    buffer[0] = '\0';
    MessageBox(nullptr, kNoLanguageString, kBoxCaptionFixed, MB_ICONERROR);
    return 0;
  }
  return TrimTrailing(buffer, how);
}
}  // namespace

CLSTManagerApp& App() {
  static CLSTManagerApp app;
  return app;
}

void CLSTManagerApp::Construct() {
  constructed_ = true;
  bookType = kPrivateBook;
  contactEditFlag = 0;
  groupEditFlag = 0;
  // Cleared first so a construction that stops early leaves the folder unknown.
  g_installFolder.clear();
  char location[MAX_PATH] = {};
  ReadInstallLocation(location);
  // An empty location gives no module, so the box is shown and the folder stays empty;
  // constructed_ is already true, so EnsureConstructed does not retry.
  HMODULE lang = location[0] != '\0' ? LoadLanguageModule(JoinPath(location, "Common")) : nullptr;
  if (lang == nullptr) {
    ShowNoLanguageModule();
    return;
  }
  // The install key's path comes from the language module, as every reader of
  // the install folder finds it.
  char keyPath[MAX_PATH] = {};
  LoadLangStringForApp(this, lang, 571, keyPath, sizeof keyPath);
  HKEY key = nullptr;
  char folder[MAX_PATH] = {};
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    // The size is one less than the zeroed buffer, so the value read keeps a terminator. A key
    // that cannot be opened leaves the folder "".
    DWORD type = 0, size = sizeof folder - 1;
    RegQueryValueEx(key, kInstallValue, nullptr, &type, reinterpret_cast<BYTE*>(folder), &size);
    RegCloseKey(key);
  }
  g_installFolder = folder;
  // Exactly one slash is added, e.g. "/opt/lst" becomes "/opt/lst/", which is why CommonFolder
  // appends "Common" with no separator.
  if (!g_installFolder.empty() && g_installFolder.back() != '/') g_installFolder += '/';
  // The module is needed only for the key path, so it is freed once the folder is stored.
  FreeLibrary(lang);
}

const std::string& InstallFolder() { return g_installFolder; }

std::string CommonFolder() {
  return g_installFolder.empty() ? std::string() : g_installFolder + "Common";
}

int ReadInstallLocation(char buffer[260]) {
  std::string folder;
  // A failed read leaves the buffer as it was; the return is 0 either way.
  if (lst::ReadInstallLocation(folder)) cp::BoundedCopy(buffer, MAX_PATH, folder.c_str());
  return 0;
}

int LoadLangStringForApp(CLSTManagerApp*, HMODULE module, unsigned id, char* buffer, int size) {
  return LoadTrimmed(module, id, buffer, size, Trim::WhiteSpace);
}

int LoadLangString(HMODULE module, unsigned id, char* buffer, int size) {
  return LoadTrimmed(module, id, buffer, size, Trim::Spaces);
}

std::string LangString(HMODULE module, unsigned id) {
  char buf[1024];
  // n is the trimmed length and is 0 for a missing string, so the result is then empty.
  int n = LoadLangStringForApp(&App(), module, id, buf, sizeof buf);
  return std::string(buf, static_cast<size_t>(n));
}

LangModule::LangModule() {
  std::string common = CommonFolder();
  // Without an install folder nothing is loaded and ok() stays false.
  if (!common.empty()) module_ = LoadLanguageModule(common);
}

LangModule::~LangModule() {
  if (module_ != nullptr) FreeLibrary(module_);
}

std::string LangModule::Text(unsigned id) const { return LangString(module_, id); }

void ShowNoLanguageModule(const char* caption) {
  MessageBox(nullptr, kNoLanguageModule, caption, MB_ICONERROR | MB_TASKMODAL);
}

int BookTypeOfText(HMODULE module, const char* text) {
  if (text == nullptr) return -1;
  int type = -1;
  for (const BookRow& row : kBooks)
    if (LangString(module, BookText(row)) == text) type = row.type;
  return type;
}

std::string BookContactFile(HMODULE module, int bookType) {
  for (const BookRow& row : kBooks)
    if (row.type == bookType) return LangString(module, row.contactFile);
  return {};
}

std::string BookGroupFile(HMODULE module, int bookType) {
  for (const BookRow& row : kBooks)
    if (row.type == bookType && row.groupFile != 0) return LangString(module, row.groupFile);
  return {};
}

}  // namespace lst::mngr
