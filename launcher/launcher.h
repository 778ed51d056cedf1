// The launcher's run: loads the language module and the viewer library from the
// "Common" folder and runs the viewer for an end user or for a calling program.
#pragma once
#include <string>

namespace lst::launch {
// Exit codes: 0 for a completed run, one code for each failure.
enum ExitCode : int {
  kCompleted = 0,
  kNoLanguageModule = 1,   // lstres6 cannot be loaded (also: no "Common" folder)
  kNoMemory = 2,           // the field buffers cannot be allocated
  kNoViewerLibrary = 3,    // the viewer library cannot be loaded
  kNoBoxStrings = 4,       // language string 102 or 574 missing
  kNoEntryPoint = 5,       // OpenAddressViewer / OpenAddressViewerNew missing
  kCallerNotFound = 6,     // no top-level window with the caller title (or no display)
  kIncompleteCommand = 7,  // one to five fields after the program path
  kNoDisplay = 8,          // no display: no window can be shown
};

// The "Common" folder beside the program file, with a trailing "/"; false (out
// unchanged) when the program path holds no "/".
bool GetExeCommonFolder(const std::string& programPath, std::string& out);
// The program file of this process.
std::string ProgramPath();

// Steps 2 on of the run, with the "Common" folder and the text after the program
// path.  Boxes go through MessageBox.
int RunLauncher(const std::string& commonFolder, const std::string& commandTail);
}  // namespace lst::launch
