// What the exported entry points do, apart from finding the running window and
// running the main window, which the toolkit side supplies.
#pragma once
#include <cstdint>
#include <string>

#include "platform/wintypes.h"

namespace lst::core {

struct EntryArgs {
  const char* printerName = "";
  uint32_t maxDestinations = 0;
  const char* resultPath = "";
  int faxFlag = 0;
  int mailFlag = 0;
  HWND parent = nullptr;  // owner of the "already running" box; null for none
};

class EntryHost {
 public:
  virtual ~EntryHost() = default;
  // The viewer library's folder into folder[260]; 0 or -100.
  virtual int ModuleFolder(char* folder);
  // Brings the window of the viewer that holds the mutex to the front (restoring
  // it when minimised); nothing when none answers in time.
  virtual void BringRunningViewerToFront(const std::string& instanceName) = 0;
  // Runs the main window modally until it ends; the window serves the instance
  // probe under instanceName while it is open.
  virtual void RunWindow(HWND parent, const std::string& instanceName) = 0;
};

int RunOpenAddressViewer(const EntryArgs& args, EntryHost& host);
int RunOpenAddressViewerSuccess(const EntryArgs& args, EntryHost& host);

// Creates the file at path (an existing one is emptied), closes and deletes it;
// false when it cannot be created there (also for an empty, relative or too long path).
bool TestResultPath(const char* path);

}  // namespace lst::core
