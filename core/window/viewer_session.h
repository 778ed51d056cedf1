// Process-wide values of the viewer library: what the caller asked for, the
// install folder, and the application object with the list's sort state.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/wintypes.h"

namespace lst::core {

constexpr uint32_t kMaxDestinationsLimit = 400;
constexpr size_t kPrinterNameBytes = 256;
constexpr size_t kResultPathBytes = 260;

// Set by the entry points, read by the window for the life of the process.
struct ViewerSession {
  char printerName[kPrinterNameBytes] = {};
  char resultPath[kResultPathBytes] = {};
  uint32_t maxDestinations = 0;
  uint8_t faxAllowed = 0;
  uint8_t mailAllowed = 0;
  uint8_t selectionMode = 0;
};

ViewerSession& Session();

// 1 while a delete, CSV export, CSV import or destination removal runs on a worker.
extern std::atomic<int32_t> g_bWorkerBusy;
// The cancel flag of the worker that runs (its progress dialog's), null when none.
extern std::atomic<std::atomic<uint8_t>*> g_pWorkerCancel;

// Back to the values of a freshly loaded library.
void ResetModuleState();

// The install folder with a trailing "/", filled at each start of the window.
std::string& InstallFolder();

// Reads the machine-wide install key (its path is language string 571) into
// InstallFolder(); a lone "/" when the key or value is missing.
void LoadInstallFolderPath(HMODULE languageModule);

// The library's application object: the list's sort state, which outlives a window.
class CLSTDllApp {
 public:
  uint8_t m_bSortAscending = 1;
  int32_t m_nSortField = 0;  // 0 name, 1 fax, 2 e-mail, 3 furigana
  uint8_t m_bSortingGroups = 0;
};

CLSTDllApp& TheApp();

// Folder of the viewer library (cut at its last "/") into folder[260]: 0, or -100
// when the name cannot be had, does not fit (folder cleared) or holds no "/".
int GetViewerModuleFolder(char* folder);

// 1 on Windows NT 5.1 / 5.2 (refuses IPv6 device addresses), else 0.
int IsWindowsXpFamily();

}  // namespace lst::core
