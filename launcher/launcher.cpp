/*
 * Runs the address viewer from a library in the "Common" folder, with every box text drawn from a
 * language module that is loaded first. RunLauncher loads the language module, parses the command
 * tail, loads the viewer library whose file name is itself a language string, and loads the box
 * strings it will need before it looks up an entry point. A stand-alone command calls
 * OpenAddressViewer and returns. Otherwise it finds the calling program's top-level X11 window by
 * title, hides it and runs OpenAddressViewerNew. It then frees both libraries, shows the window
 * again and sends its first child the command's message number.
 */
#include "launcher/launcher.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>

#include "common/langmodule.h"
#include "common/ui/x11window.h"
#include "launcher/cmdline.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/kobjects.h"
#include "platform/msgbox.h"

namespace lst::launch {
namespace {
using OpenAddressViewerFn = int (*)(const char*, unsigned, const char*);
using OpenAddressViewerNewFn = int (*)(const char*, int, const char*, int, int);

constexpr unsigned kNoMemoryText = 101;
constexpr unsigned kNoEntryPointText = 102;
constexpr unsigned kNoViewerText = 340;
constexpr unsigned kCaption = 574;
constexpr unsigned kViewerFile = 582;

// The launcher's string loader: trailing spaces cut; a missing string shows its
// box and reads as empty.
int LoadLangString(HMODULE module, unsigned id, char* buf, int size) {
  // A result of zero or less counts as missing. The box uses fixed English text because the
  // missing string cannot supply it, and the buffer is cleared only when size is positive, so a
  // zero-size buffer is never written.
  if (lst::ReadLangString(module, id, buf, size) <= 0) {
    MessageBox(nullptr, "Failed to load the string from the Language Dll", "Address Book",
               MB_ICONERROR);
    if (size > 0) buf[0] = '\0';
    return 0;
  }
  // Returns the length left after trailing spaces are cut, e.g. "Viewer  " gives 6; the 0 above
  // lets callers such as the box-string check tell a missing string apart.
  return lst::TrimTrailing(buf, lst::Trim::Spaces);
}

// The viewer ends without a word where it cannot start; the reasons it would
// meet are told on standard error before it is called.
void TellWhyTheViewerCannotStart(const std::string& commonFolder) {
  std::string folder = commonFolder;
  // One trailing slash is dropped so the length test measures the folder itself, e.g.
  // "/opt/x/Common/" is tested as 13 bytes.
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  // A size of MAX_PATH or more leaves no room for the terminator, so the message gives MAX_PATH -
  // 1 as the limit.
  if (folder.size() >= MAX_PATH)
    std::fprintf(stderr, "lstlaunch: the folder %s is longer than %d bytes: the viewer cannot start\n",
                 folder.c_str(), static_cast<int>(MAX_PATH - 1));
  std::string runtime;
  // Both tests only print to standard error; neither stops the run.
  if (!NamedObjectFolder(runtime))
    std::fprintf(stderr,
                 "lstlaunch: the runtime folder %s is not a folder of the user's own: the viewer "
                 "cannot start\n",
                 runtime.c_str());
}

// Holds one library handle and frees it when the holder goes out of scope, so every early return
// of RunLauncher releases what it loaded. Free resets the handle, so a later destructor call after
// an explicit Free frees nothing twice.
struct Library {
  HMODULE handle = nullptr;
  ~Library() { Free(); }
  void Free() {
    if (handle) FreeLibrary(handle);
    handle = nullptr;
  }
};
}  // namespace

int RunLauncher(const std::string& commonFolder, const std::string& commandTail) {
  Library language;
  // An empty folder skips the load, leaves the handle null and ends with kNoLanguageModule.
  if (!commonFolder.empty())
    language.handle = lst::LoadLanguageModule(commonFolder, lst::kLanguageModuleFile);
  if (!language.handle) {
    MessageBox(nullptr, "Unable to load Language dll", nullptr, MB_ICONERROR);
    return kNoLanguageModule;
  }

  // The nothrow form turns a failed allocation into the language box below instead of an
  // exception; if string 101 is missing, that box shows empty text after the fixed one.
  std::unique_ptr<CommandLine> command(new (std::nothrow) CommandLine);
  if (!command) {
    char text[256];
    LoadLangString(language.handle, kNoMemoryText, text, sizeof text);
    MessageBox(nullptr, text, nullptr, MB_ICONERROR);
    return kNoMemory;
  }
  *command = ParseCommandLine(commandTail);
  // An incomplete command ends without a box, before the viewer library is touched.
  if (command->kind == CommandLine::Kind::Incomplete) return kIncompleteCommand;

  Library viewer;
  char file[MAX_PATH];
  LoadLangString(language.handle, kViewerFile, file, sizeof file);
  // The viewer's file name is language string 582 joined to the folder; a missing string leaves
  // the name empty, skips LoadLibrary and ends with kNoViewerLibrary.
  if (file[0] != '\0') viewer.handle = LoadLibrary(lst::JoinPath(commonFolder, file).c_str());
  if (!viewer.handle) {
    char text[256];
    LoadLangString(language.handle, kNoViewerText, text, sizeof text);
    MessageBox(nullptr, text, nullptr, MB_ICONERROR);
    return kNoViewerLibrary;
  }

  char missingText[256];
  char caption[256];
  // Both strings are loaded before either entry point is looked up so the missing-entry box can
  // always be shown; the || stops at the first missing string.
  if (LoadLangString(language.handle, kNoEntryPointText, missingText, sizeof missingText) == 0 ||
      LoadLangString(language.handle, kCaption, caption, sizeof caption) == 0) {
    MessageBox(nullptr, "Failed to load the string in the Language Dll", "Address Book",
               MB_ICONERROR);
    return kNoBoxStrings;
  }

  if (command->kind == CommandLine::Kind::StandAlone) {
    auto open = GetProc<OpenAddressViewerFn>(viewer.handle, "OpenAddressViewer");
    if (!open) {
      MessageBox(nullptr, missingText, caption, MB_ICONERROR);
      return kNoEntryPoint;
    }
    // Called just before the viewer because the viewer itself reports nothing when it cannot
    // start.
    TellWhyTheViewerCannotStart(commonFolder);
    open("", 0xFFFFFFFFu, "");
    return kCompleted;
  }

  // A calling program's start: its window is hidden while the viewer runs.
  lst::x11::X11Session x;
  // The title is converted from ANSI to UTF-8 for the search; without a display the id is 0 and
  // the run stops below.
  lst::x11::WindowId caller =
      x.ok() ? x.FindTopLevelByTitle(lst::cp::AnsiToUtf8(command->title)) : 0;
  if (!caller) {
    // x.ok() picks the message, so "no display" and "no such window" are told apart.
    std::fprintf(stderr, x.ok() ? "lstlaunch: no window titled \"%s\": nothing opened\n"
                                : "lstlaunch: no display to find the window \"%s\" on\n",
                 lst::cp::AnsiToUtf8(command->title).c_str());
    return kCallerNotFound;
  }
  auto openNew = GetProc<OpenAddressViewerNewFn>(viewer.handle, "OpenAddressViewerNew");
  if (!openNew) {
    MessageBox(nullptr, missingText, caption, MB_ICONERROR);
    return kNoEntryPoint;
  }
  TellWhyTheViewerCannotStart(commonFolder);
  // The caller stays hidden from before openNew until openNew returns.
  x.Hide(caller);
  openNew(command->title, command->MaximumDestinations(), command->resultPath,
          command->FaxAllowed() ? 1 : 0, command->MailAllowed() ? 1 : 0);
  // Both libraries are freed before the caller is shown and messaged; the holders' destructors
  // then find null handles.
  viewer.Free();
  language.Free();
  x.Show(caller);
  // Only the first child gets the message and is raised; with no child the run still ends with
  // kCompleted.
  if (lst::x11::WindowId child = x.FirstChild(caller)) {
    x.SendMessage(child, command->MessageNumber(), 0, 0);
    x.BringToFront(child);
  }
  return kCompleted;
}
}  // namespace lst::launch
