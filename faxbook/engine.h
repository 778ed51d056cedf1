// The fax book download: walks the device's contact and group tables over SNMP
// and writes the two list files.  Runs on a worker thread; it touches no window:
// progress goes to a sink that the caller hands to its own thread.
#pragma once
#include <atomic>
#include <string>

#include "platform/wintypes.h"

namespace lst::faxbook {

// Results of a download.
constexpr int kResultFull = 100;          // contact and group file written
constexpr int kResultReduced = 101;       // contact file written, no group table
constexpr int kResultBadAddress = -102;
constexpr int kResultCountError = -103;   // a count failed (not a time-out or noSuchName)
constexpr int kResultFileError = -104;
constexpr int kResultNoResource = -105;   // memory, dialog, thread, settings key
constexpr int kResultCountTimeout = -106;
constexpr int kResultNoTables = -107;
constexpr int kResultNoContacts = -108;
constexpr int kResultNoGroups = -109;
constexpr int kResultNoModule = 0;        // language or crypto module missing

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void SetRange(int max) = 0;
  virtual void SetPos(int pos) = 0;
};

// The whole worker: settings, probe, walks, files.  cancel is polled between
// cells.  Message boxes (a missing language module) have no owner window.
int DownloadFaxBook(const std::string& deviceAddress, const std::atomic<bool>& cancel,
                    ProgressSink& progress);

// Layout decision from a sysObjectID text (substring tests in the table order):
// 1 full layout, -1 unknown; singleName is set for the single-name families.
int LayoutFromSysObjectId(const std::string& sysObjectId, bool& singleName);

// Language-string loader with the boxes of this library: trailing white space
// cut; a missing string shows "Failed to load the string from the Language Dll"
// ("Address Book", error icon, owned by owner) and gives 0 with an empty buffer.
int LoadLangStringForWindow(HWND owner, HMODULE module, unsigned id, char* buffer, int size);

}  // namespace lst::faxbook
