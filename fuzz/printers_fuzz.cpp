// A damaged printers file and device URIs: every row has three fields, an
// address is a part of its URI, and a printer found by name is a parsed row.
#include <string>

#include "fuzz/fuzz_util.h"
#include "platform/printers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  struct Seen {
    int rows = 0;
    std::string firstName;
  } seen;
  std::string error;
  bool ok = lst::printers::ParsePrintersText(
      text, &error,
      [](const lst::printers::PrinterInfo& row, void* context) {
        auto* s = static_cast<Seen*>(context);
        FUZZ_CHECK(row.name.find('\t') == std::string::npos);
        FUZZ_CHECK(row.port.find('\t') == std::string::npos);
        FUZZ_CHECK(row.port.find('\n') == std::string::npos);
        FUZZ_CHECK(row.address.empty() || row.port.find(row.address) != std::string::npos);
        if (s->rows++ == 0) s->firstName = row.name;
      },
      &seen);
  FUZZ_CHECK(ok == error.empty());

  std::string address = lst::printers::DeviceAddressOfUri(text);
  FUZZ_CHECK(address.empty() || text.find(address) != std::string::npos);

  if (seen.rows > 0) {
    static const std::string file = lst::fuzz::ScratchDir() + "/printers.txt";
    lst::fuzz::WriteFile(file, data, size);
    lst::printers::PrinterInfo info;
    FUZZ_CHECK(lst::printers::GetPrinterInfoFromFile(file, seen.firstName, &info));
    FUZZ_CHECK(info.name == seen.firstName);
  }
  return 0;
}
