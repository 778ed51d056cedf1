// Printers: a printer's driver, port and device address.
//
// Two back ends: the print system (CUPS), or, when $LISTARA_PRINTERS names a
// file, that file.  Its lines are "name<TAB>driver<TAB>device URI"; blank lines
// and lines starting with "#" are skipped.  The driver is the printer's make and
// model, the port its device URI, the address the URI's host for socket, lpd,
// ipp, ipps, http and https, the server for smb, else empty.
#pragma once
#include <string>

#include "platform/wintypes.h"

namespace lst::printers {

struct PrinterInfo {
  std::string name;
  std::string driver;
  std::string port;
  std::string address;
};

// False when the printer is unknown or cannot be read.
LST_API bool GetPrinterInfo(const std::string& name, PrinterInfo* info);
// The two back ends, for callers that must name one.
LST_API bool GetPrinterInfoFromCups(const std::string& name, PrinterInfo* info);
LST_API bool GetPrinterInfoFromFile(const std::string& file, const std::string& name,
                                    PrinterInfo* info);
// The device address of a device URI (rules above).
LST_API std::string DeviceAddressOfUri(const std::string& uri);
// Reads a whole printers file's text; false on the first line that is not
// three fields (the lines before it are kept).
LST_API bool ParsePrintersText(const std::string& text, std::string* error,
                               void (*each)(const PrinterInfo&, void*), void* context);

}  // namespace lst::printers
