// Printer handles and their per-printer data values (GetPrinterData and
// SetPrinterData), kept in the user hive under "Printers\<name>\PrinterData".
// Results are Windows error codes: ERROR_INVALID_HANDLE for a handle that is not
// open, ERROR_FILE_NOT_FOUND for a missing value, ERROR_MORE_DATA when the buffer
// is too small (*needed then tells the size).
#pragma once
#include "platform/wintypes.h"

// FALSE for an empty name or one holding "\".
LST_API BOOL OpenPrinter(const char* name, HANDLE* printer, void* defaults);
LST_API BOOL ClosePrinter(HANDLE printer);
LST_API DWORD GetPrinterData(HANDLE printer, const char* valueName, DWORD* type, BYTE* data,
                             DWORD size, DWORD* needed);
LST_API DWORD SetPrinterData(HANDLE printer, const char* valueName, DWORD type, const BYTE* data,
                             DWORD size);
