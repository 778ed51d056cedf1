/*
 * Keeps each open printer handle as a heap Printer record in a locked set, holding the registry
 * path "Printers\<name>\PrinterData". Get and Set first look the handle up in that set, then read
 * or write the value under HKEY_CURRENT_USER. A handle never opened or already closed yields
 * ERROR_INVALID_HANDLE, and a second ClosePrinter of one handle returns FALSE.
 */
#include "platform/printerdata.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/registry.h"

namespace {

struct Printer {
  std::string key;
};

std::mutex g_lock;
std::set<Printer*> g_open;

// The data key of an open printer; empty for a handle that is not open.
std::string DataKey(HANDLE printer) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_open.find(static_cast<Printer*>(printer));
  // The key is copied while the lock is held, so a concurrent ClosePrinter cannot free the record
  // mid-read.
  return it == g_open.end() ? std::string() : (*it)->key;
}

}  // namespace

BOOL OpenPrinter(const char* name, HANDLE* printer, void*) {
  if (!printer) return FALSE;
  *printer = nullptr;
  // A backslash would split the name into nested registry keys.
  if (!name || !*name || std::strchr(name, '\\')) return FALSE;
  auto* p = new Printer{std::string("Printers\\") + name + "\\PrinterData"};
  std::lock_guard<std::mutex> hold(g_lock);
  g_open.insert(p);
  *printer = p;
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto* p = static_cast<Printer*>(printer);
  if (!g_open.erase(p)) return FALSE;
  delete p;
  return TRUE;
}

DWORD GetPrinterData(HANDLE printer, const char* valueName, DWORD* type, BYTE* data, DWORD size,
                     DWORD* needed) {
  std::string key = DataKey(printer);
  if (key.empty()) return ERROR_INVALID_HANDLE;
  HKEY h = nullptr;
  // A printer never written has no key yet, so this is answered as a missing value.
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
    return ERROR_FILE_NOT_FOUND;
  // got goes in as the buffer size and comes back as the value's size, which is then reported
  // through needed.
  DWORD got = size;
  LONG rc = RegQueryValueEx(h, valueName, nullptr, type, data, &got);
  RegCloseKey(h);
  if (needed) *needed = got;
  // As the spooler does: asking without a buffer is answered "more data".
  if (rc == ERROR_SUCCESS && data == nullptr && got > size) return ERROR_MORE_DATA;
  return static_cast<DWORD>(rc);
}

DWORD SetPrinterData(HANDLE printer, const char* valueName, DWORD type, const BYTE* data,
                     DWORD size) {
  std::string key = DataKey(printer);
  if (key.empty()) return ERROR_INVALID_HANDLE;
  HKEY h = nullptr;
  // The key is created on the first write of any value.
  LONG rc = RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h,
                           nullptr);
  if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
  rc = RegSetValueEx(h, valueName, 0, type, data, size);
  RegCloseKey(h);
  return static_cast<DWORD>(rc);
}
