// lstseek: the exports of the discovery library.
// Before Xlib, whose None macro would clash with an enumerator.
#include "discovery/discovery_dlg.h"

#include <X11/Xlib.h>
#include <wx/toplevel.h>

#include <cstring>
#include <new>

#include "common/ui/owner.h"
#include "common/ui/wxstart.h"
#include "discovery/controller.h"
#include "discovery/frame.h"
#include "discovery/snmp_dialog.h"
#include "discovery/snmp_settings.h"
#include "platform/kobjects.h"
#include "platform/lasterror.h"
#include "platform/printerdata.h"
#include "platform/registry.h"

using namespace lst::seek;

extern "C" {

// Returned by value across the C interface: a 260-byte address text, then a 32-bit status, 264
// bytes in all, which the static_assert holds fixed.
struct PrinterAddressResult {
  char address[260];
  int32_t status;
};
static_assert(sizeof(PrinterAddressResult) == 264);

constexpr int32_t LD_ERROR_SUCCESS = 0;
constexpr int32_t LD_ERROR_DRIVER_NULL = -546;
constexpr int32_t LD_ERROR_OTHER_VALUE = -600;

}  // extern "C"

namespace {

// Loads a module file into the process-wide module; never throws.
bool LoadModuleFile(const char* path) {
  if (!path) return false;
  try {
    // Load returns 0 on success, so any other result, or an exception while reading the file,
    // counts as failure.
    return LDDM::GetDiscoveryModule()->Load(path) == 0;
  } catch (...) {
    return false;
  }
}

// True only when the module's "SNMP" switch is exactly "v1:v2:v3"; any other text or an absent
// switch gives false.
bool VersionFlag() { return LDDM::GetDiscoveryModule()->GetCheck("SNMP") == "v1:v2:v3"; }


// The driver callers' community from the printer data; LD_ERROR_SUCCESS or the
// failure's result code.
int32_t DriverCommunityCheck(HANDLE printer) {
  // The printer-data value name comes from the module's COMMUNITY_NAME switch, with
  // kPrinterCommunity when that switch is absent or empty.
  std::string name = LDDM::GetDiscoveryModule()->GetCheck("COMMUNITY_NAME");
  if (name.empty()) name = kPrinterCommunity;
  char buf[260] = {};
  DWORD type = 0, needed = 0;
  // At most 259 bytes go into the zeroed 260-byte buffer, so the text stays terminated; a longer
  // value is read whole, then cut to 259.
  DWORD rc = GetPrinterData(printer, name.c_str(), &type, reinterpret_cast<BYTE*>(buf), 259, &needed);
  if (rc == ERROR_MORE_DATA) {
    std::string whole(needed, '\0');
    rc = GetPrinterData(printer, name.c_str(), &type, reinterpret_cast<BYTE*>(whole.data()), needed, &needed);
    if (rc == ERROR_SUCCESS) std::memcpy(buf, whole.data(), std::min<size_t>(whole.size(), 259));
  }
  if (rc == ERROR_SUCCESS) {
    // strnlen stops at the first NUL, so a value with a terminator or embedded NULs keeps only its
    // text up to there.
    runCommunity = std::string(buf, strnlen(buf, 259));
    return LD_ERROR_SUCCESS;
  }
  if (rc == ERROR_FILE_NOT_FOUND) {
    runCommunity = kDefaultCommunity;
    return LD_ERROR_SUCCESS;
  }
  // A bad handle maps to LD_ERROR_DRIVER_NULL, and any other failure to LD_ERROR_OTHER_VALUE.
  return rc == ERROR_INVALID_HANDLE ? LD_ERROR_DRIVER_NULL : LD_ERROR_OTHER_VALUE;
}

// Top-left corner of the owner window on the screen (ours or another program's).
wxPoint CornerOf(const lst::ui::Owner& owner) {
  if (owner.window) return owner.window->GetScreenPosition();
  if (owner.foreign) {
    // The X server translates a foreign window's origin to root-window coordinates; with no
    // display or a failed translation, the dialog gets wxDefaultPosition.
    Display* d = lst::ui::OwnerSession().display();
    int x = 0, y = 0;
    Window child = 0;
    if (d && XTranslateCoordinates(d, owner.foreign, DefaultRootWindow(d), 0, 0, &x, &y, &child))
      return wxPoint(x, y);
  }
  return wxDefaultPosition;
}

// Runs the settings dialog modally; true when it ended with OK.
// at: a screen position, or null for the parent window's top-left corner.
bool RunSettingsDialog(HWND parent, int caller, bool both, const wxPoint* at, HANDLE printer,
                       const std::string& ini) {
  if (!lst::ui::EnsureWx()) return false;
  try {
    lst::ui::Owner owner = lst::ui::ResolveOwner(parent);
    wxPoint position = at ? *at : CornerOf(owner);
    CSNMPSettingsDlg dialog(owner.window, caller, both, position, printer, ini);
    lst::ui::ApplyOwner(&dialog, owner);
    return dialog.ShowModal() == wxID_OK;
  } catch (...) {
    return false;
  }
}

int32_t DriverSettings(const char* moduleFile, HANDLE driver, HWND parent, const char* ini, bool pd) {
  // Checks run in a fixed order: arguments (the PD variant needs an ini path), the driver handle,
  // the printer's community, then the module file. The first failure is the result.
  if (!moduleFile || (pd && !ini)) return LD_ERROR_OTHER_VALUE;
  if (!driver) return LD_ERROR_DRIVER_NULL;
  if (int32_t rc = DriverCommunityCheck(driver)) return rc;
  if (!LoadModuleFile(moduleFile)) return LD_ERROR_OTHER_VALUE;
  nCaller = kModuleMode;
  // The dialog's outcome is not part of the result: OK and Cancel both return LD_ERROR_SUCCESS.
  RunSettingsDialog(parent, kModuleMode, VersionFlag(), nullptr, driver, pd ? ini : "");
  return LD_ERROR_SUCCESS;
}

int32_t DriverDiscovery(const char* moduleFile, const char* port, HANDLE driver, const char* ini, bool pd) {
  if (!moduleFile || (pd && !ini) || !port) return LD_ERROR_OTHER_VALUE;
  if (!driver) return LD_ERROR_DRIVER_NULL;
  if (int32_t rc = DriverCommunityCheck(driver)) return rc;
  // nCaller is put back after the load, so this export leaves the caller id as it found it; the
  // load's outcome does not change the result.
  int saved = nCaller;
  LoadModuleFile(moduleFile);
  nCaller = saved;
  return LD_ERROR_SUCCESS;
}

bool AcceptedCaller(int caller) {
  for (int c : {2, 10, 17, 26, 83, 92, 118, 132, 146, 152, kModuleMode})
    if (c == caller) return true;
  return false;
}

// The discovery dialog, modal; its run threads are ended before it goes.
void RunDiscoveryDialog(int caller) {
  if (!lst::ui::EnsureWx()) return;
  CDiscoveryLocal dialog(nullptr, caller);
  // Selection code 4 is set before the dialog shows. EndRuns after ShowModal returns stops the run
  // threads before the dialog is destroyed.
  dialog.SetSelectionCode(4);
  dialog.ShowModal();
  dialog.EndRuns();
}

// The driver exports' result, LD_ERROR_OTHER_VALUE when anything throws.
template <typename F>
int32_t Guarded(F f) {
  try {
    return f();
  } catch (...) {
    return LD_ERROR_OTHER_VALUE;
  }
}

}  // namespace

extern "C" {

// Library with windows: kept mapped; a new load starts with fresh process-wide state.
LST_API void ModuleAttach() {
  // The next GetDiscoveryModule creates an empty module; the caller id, version flag and community
  // are reset with it.
  LDDM::ReleaseDiscoveryModule();
  nCaller = 0;
  bSNMPV1V2V3 = 0;
  runCommunity.clear();
}

LST_API int DoNetworkDiscovery(int caller, BOOL both) {
  // Only the low byte of both is kept, and the caller id and flag are stored even when the caller
  // is rejected below.
  bSNMPV1V2V3 = static_cast<unsigned char>(both & 0xFF);
  nCaller = caller;
  if (!AcceptedCaller(caller)) return 0;
  // Language string 324, cut to 256 characters, names an event used as a one-run lock. If an event
  // of that name already exists, the handle is closed and 0 is returned without a dialog.
  std::string name = SeekLanguage(caller).Text(324).substr(0, 256);
  HANDLE single = CreateEvent(nullptr, FALSE, FALSE, name.c_str());
  if (!single) return 0;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(single);
    return 0;
  }
  // An exception from the dialog is swallowed; the event handle is still closed and the result is
  // still 1.
  try {
    RunDiscoveryDialog(caller);
  } catch (...) {
  }
  CloseHandle(single);
  return 1;
}

LST_API int DoNetworkDiscoveryEx(const char* moduleFile) {
  if (!LoadModuleFile(moduleFile)) return 0;
  return DoNetworkDiscovery(kModuleMode, VersionFlag() ? TRUE : FALSE);
}

LST_API int DoNetworkDiscoveryFax() { return 0; }

LST_API PrinterAddressResult GetPrinterAddress(const char*, int) { return PrinterAddressResult{{}, 1}; }

LST_API int DoNetworkDiscoveryRh() { return 1; }

LST_API int DoNetworkDiscoveryInstaller() { return 1; }

LST_API PrinterAddressResult GetPrinterAddressEx(const char* address, int n, const char* moduleFile) {
  // A failed load gives status 0 with an empty address; otherwise the result is
  // GetPrinterAddress's, after module mode is set.
  if (!LoadModuleFile(moduleFile)) return PrinterAddressResult{{}, 0};
  nCaller = kModuleMode;
  return GetPrinterAddress(address, n);
}

LST_API int DoNetworkDiscoveryRhEx(void*, void*, const char* moduleFile) {
  if (!LoadModuleFile(moduleFile)) return 0;
  nCaller = kModuleMode;
  return 1;
}

LST_API int DoNetworkDiscoveryInstallerEx(const char* moduleFile, const char* folder) {
  if (!folder || !LoadModuleFile(moduleFile)) return 0;
  nCaller = kModuleMode;
  return 1;
}

LST_API int32_t DoNetworkDiscoveryFaxEx(const char* moduleFile, const char* port, HANDLE driver) {
  return Guarded([&] { return DriverDiscovery(moduleFile, port, driver, nullptr, false); });
}

LST_API int32_t DoNetworkDiscoveryPDEx(const char* moduleFile, const char* port, HANDLE driver,
                                       const char* ini) {
  return Guarded([&] { return DriverDiscovery(moduleFile, port, driver, ini, true); });
}

LST_API BOOL CallSNMPSettingsDlg(int caller, BOOL both, HWND parent) {
  // The fixed screen point (150, 150) replaces the parent's corner; no printer handle and no ini
  // path are passed.
  const wxPoint at(150, 150);
  return RunSettingsDialog(parent, caller, both != 0, &at, nullptr, "") ? TRUE : FALSE;
}

LST_API int CallSNMPSettingsDlgEx1(const char* moduleFile, HWND parent, const char* folder) {
  if (!folder || !LoadModuleFile(moduleFile)) return 0;
  nCaller = kModuleMode;
  return CallSNMPSettingsDlg(kModuleMode, VersionFlag(), parent);
}

LST_API int32_t CallSNMPSettingsDlgFaxEx1(const char* moduleFile, HANDLE driver, HWND parent) {
  return Guarded([&] { return DriverSettings(moduleFile, driver, parent, nullptr, false); });
}

LST_API int32_t CallSNMPSettingsDlgPDEx1(const char* moduleFile, HANDLE driver, HWND parent,
                                         const char* ini) {
  return Guarded([&] { return DriverSettings(moduleFile, driver, parent, ini, true); });
}

LST_API int IsControllerCompatible(const char* address) {
  if (!address) return 0;
  try {
    // Model type 22 reads as 12, and every other type or any exception as 11; a null address gives
    // 0.
    return GetControllerModelType(address) == 22 ? 12 : 11;
  } catch (...) {
    return 11;
  }
}

}  // extern "C"
