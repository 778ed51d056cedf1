/*
 * Looks up a printer's driver, device URI and address. The source is a tab-separated file named by
 * LISTARA_PRINTERS, or else the CUPS server asked over IPP. Both paths go through Fill, which
 * derives the address from the URI with DeviceAddressOfUri. The file path parses the whole text
 * with ParsePrintersText, which calls back once per row, and keeps the first row whose name
 * matches.
 */
#include <cups/cups.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/printers.h"

namespace lst::printers {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void Fill(PrinterInfo* info, const std::string& name, const std::string& driver,
          const std::string& uri) {
  info->name = name;
  info->driver = driver;
  info->port = uri;
  info->address = DeviceAddressOfUri(uri);
}

}  // namespace

std::string DeviceAddressOfUri(const std::string& uri) {
  size_t colon = uri.find(':');
  if (colon == std::string::npos || uri.compare(colon, 3, "://") != 0) return {};
  std::string scheme = Lower(uri.substr(0, colon));
  static const char* const kWithHost[] = {"socket", "lpd", "ipp", "ipps", "http", "https", "smb"};
  bool known = false;
  for (const char* s : kWithHost) known = known || scheme == s;
  if (!known) return {};
  std::string rest = uri.substr(colon + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (size_t at = rest.rfind('@'); at != std::string::npos) rest.erase(0, at + 1);
  // "[fe80::1]:631" gives "fe80::1". A missing ']' gives an empty address.
  if (!rest.empty() && rest[0] == '[') {  // [IPv6]:port
    size_t close = rest.find(']');
    return close == std::string::npos ? std::string() : rest.substr(1, close - 1);
  }
  return rest.substr(0, rest.find(':'));
}

bool ParsePrintersText(const std::string& text, std::string* error,
                       void (*each)(const PrinterInfo&, void*), void* context) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Strips the CR of CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t a = line.find('\t');
    size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    // Exactly two tabs are required, and a==0 rejects an empty name. An empty driver or URI is
    // still accepted.
    if (b == std::string::npos || line.find('\t', b + 1) != std::string::npos || a == 0) {
      // The number counts blank and comment lines too, so it matches the file's own line
      // numbering.
      if (error != nullptr) *error = "line " + std::to_string(number) + ": not three fields";
      return false;
    }
    PrinterInfo info;
    Fill(&info, line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1));
    each(info, context);
  }
  return true;
}

bool GetPrinterInfoFromFile(const std::string& file, const std::string& name, PrinterInfo* info) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  struct Search {
    const std::string& name;
    PrinterInfo* info;
    bool found = false;
  } search{name, info};
  // The parse result is ignored. Rows before a malformed line are still searched, so a match above
  // the bad line is still found.
  ParsePrintersText(
      text.str(), nullptr,
      [](const PrinterInfo& row, void* context) {
        auto* s = static_cast<Search*>(context);
        // The first row with the name wins, and later duplicates are ignored.
        if (!s->found && row.name == s->name) {
          *s->info = row;
          s->found = true;
        }
      },
      &search);
  return search.found;
}

bool GetPrinterInfoFromCups(const std::string& name, PrinterInfo* info) {
  if (name.empty()) return false;
  char uri[HTTP_MAX_URI];
  if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                       "/printers/%s", name.c_str()) != HTTP_URI_STATUS_OK)
    return false;
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const kWanted[] = {"printer-make-and-model", "device-uri"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                kWanted);
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (response == nullptr) return false;
  // Status codes up to IPP_STATUS_OK_CONFLICTING are the successful ones.
  bool ok = ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING;
  if (ok) {
    ipp_attribute_t* model = ippFindAttribute(response, "printer-make-and-model", IPP_TAG_TEXT);
    ipp_attribute_t* device = ippFindAttribute(response, "device-uri", IPP_TAG_URI);
    const char* m = model != nullptr ? ippGetString(model, 0, nullptr) : nullptr;
    const char* d = device != nullptr ? ippGetString(device, 0, nullptr) : nullptr;
    // A missing attribute leaves the driver or port empty and still counts as found.
    Fill(info, name, m != nullptr ? m : "", d != nullptr ? d : "");
  }
  ippDelete(response);
  return ok;
}

bool GetPrinterInfo(const std::string& name, PrinterInfo* info) {
  const char* file = std::getenv("LISTARA_PRINTERS");
  // An empty variable falls back to CUPS. A set variable never does, even when the file lacks the
  // printer.
  if (file != nullptr && *file != '\0') return GetPrinterInfoFromFile(file, name, info);
  return GetPrinterInfoFromCups(name, info);
}

}  // namespace lst::printers
