#include "core/window/entry_logic.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "common/langmodule.h"
#include "core/window/lang_strings.h"
#include "core/window/viewer_session.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/kobjects.h"
#include "platform/lasterror.h"
#include "platform/msgbox.h"

namespace lst::core {

int EntryHost::ModuleFolder(char* folder) { return GetViewerModuleFolder(folder); }

namespace {

// The entry points keep the language module loaded for the life of the process.
HMODULE g_entryLanguageModule = nullptr;

struct Started {
  int result = 0;     // the entry's result when it ends here
  bool ended = true;  // false: the mutex is ours and the entry goes on
  HANDLE mutex = nullptr;
  std::string name;      // the mutex's name (language string 521)
  bool existed = false;  // another viewer holds the mutex (mutex is then open, not ours)
};

// Steps common to both entries: module folder, language module, the mutex.
Started Start(EntryHost& host) {
  Started s;
  char folder[MAX_PATH];
  if (host.ModuleFolder(folder) != 0) return s;  // 0
  HMODULE lang = lst::LoadLanguageModule(folder);
  if (lang == nullptr) {
    MessageBox(nullptr, kNoLanguageModuleEntry, kCaptionAddressBook, MB_ICONERROR | MB_TASKMODAL);
    return s;  // 0
  }
  if (g_entryLanguageModule == nullptr)
    g_entryLanguageModule = lang;
  else
    FreeLibrary(lang);
  char name[256];
  if (LoadLangStringUnowned(g_entryLanguageModule, 521, name, sizeof name) == 0) return s;  // 0
  s.result = 1;
  SetLastError(ERROR_SUCCESS);
  s.name = name;
  s.mutex = CreateMutex(nullptr, TRUE, name);
  if (s.mutex == nullptr) return s;  // 1
  s.existed = GetLastError() == ERROR_ALREADY_EXISTS;
  s.ended = false;
  return s;
}

void ReleaseAndClose(HANDLE mutex) {
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

std::string AlreadyRunningText() {
  char text[256];
  LoadLangStringUnowned(g_entryLanguageModule, 545, text, sizeof text);
  return text;
}

void StorePrinterName(const char* printerName) {
  lst::cp::BoundedCopy(Session().printerName, kPrinterNameBytes, printerName ? printerName : "");
}

void StoreRequest(const EntryArgs& args) {
  ViewerSession& s = Session();
  s.maxDestinations = args.maxDestinations;
  std::strcpy(s.resultPath, args.resultPath);  // TestResultPath checked its length
}

bool HasText(const char* text) { return text != nullptr && text[0] != '\0'; }

}  // namespace

bool TestResultPath(const char* path) {
  if (path == nullptr || path[0] != '/' || std::strlen(path) >= kResultPathBytes) return false;
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(path);
  return true;
}

int RunOpenAddressViewer(const EntryArgs& args, EntryHost& host) {
  Started s = Start(host);
  if (s.ended) return s.result;
  bool hasPrinter = HasText(args.printerName);
  if (s.existed) {
    if (hasPrinter)
      MessageBox(nullptr, AlreadyRunningText().c_str(), kCaptionAddressBook, MB_OK);
    else
      host.BringRunningViewerToFront(s.name);
    CloseHandle(s.mutex);
    return 1;
  }
  StorePrinterName(args.printerName);
  if (hasPrinter && args.maxDestinations > kMaxDestinationsLimit) {
    ReleaseAndClose(s.mutex);
    return -1;
  }
  if (hasPrinter && !TestResultPath(args.resultPath)) {
    ReleaseAndClose(s.mutex);
    return 1;
  }
  ViewerSession& session = Session();
  session.maxDestinations = args.maxDestinations;
  lst::cp::BoundedCopy(session.resultPath, kResultPathBytes,
                       args.resultPath ? args.resultPath : "");
  // A plain start is never in selection mode, whatever ran before in the process.
  session.selectionMode = 0;
  session.faxAllowed = 0;
  session.mailAllowed = 0;
  host.RunWindow(nullptr, s.name);
  ReleaseAndClose(s.mutex);
  return 1;
}

int RunOpenAddressViewerSuccess(const EntryArgs& args, EntryHost& host) {
  Started s = Start(host);
  if (s.ended) return s.result;
  bool hasPrinter = HasText(args.printerName);
  if (s.existed) {
    CloseHandle(s.mutex);
    if (hasPrinter) {
      MessageBox(args.parent, AlreadyRunningText().c_str(), kCaptionAddressBook, MB_OK);
      return 0;
    }
    host.BringRunningViewerToFront(s.name);
    return 1;
  }
  StorePrinterName(args.printerName);
  if (hasPrinter && args.maxDestinations > kMaxDestinationsLimit) {
    ReleaseAndClose(s.mutex);
    return -1;
  }
  if (!TestResultPath(args.resultPath)) {
    ReleaseAndClose(s.mutex);
    return 1;
  }
  StoreRequest(args);
  ViewerSession& session = Session();
  session.selectionMode = 1;
  session.faxAllowed = args.faxFlag == 1 ? 1 : 0;
  session.mailAllowed = args.mailFlag == 1 ? 1 : 0;
  host.RunWindow(args.parent, s.name);
  ReleaseAndClose(s.mutex);
  return 1;
}

}  // namespace lst::core
