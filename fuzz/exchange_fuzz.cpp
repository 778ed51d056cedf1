// The exchange file between the address-book readers and the import: a vCard
// through the reader's line writer and the import's line reader, and any line
// straight into the import's reader.
#include <cstring>

#include "fuzz/fuzz_util.h"
#include "fuzz/record_check.h"
#include "manager/import/import.h"
#include "modules/readers/exchange.h"
#include "platform/codepage.h"

using lst::readers::ExchangeLine;
using lst::readers::NotesBreaks;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lst::fuzz::Input in(data, size);
  lst::fuzz::UseCodePageOf(in.Byte());
  const bool wab = in.Byte() & 1;
  std::string_view rest = in.Rest();

  // Any line as a reader might have left it.
  ContactRecord r;
  std::string raw(rest.substr(0, rest.find('\n')));
  if (lst::mngr::ParseExchangeLine(raw, wab, &r)) {
    lst::fuzz::CheckRecord(r);
    FUZZ_CHECK(std::strlen(r.DisplayName) <= 80);
  }

  // A card through both sides: one line, twelve fields, read back whole.
  for (const auto& card : lst::vcard::Parse(rest)) {
    auto contact = lst::readers::FromVCard(card);
    std::string line = ExchangeLine(contact, wab ? NotesBreaks::DbDb : NotesBreaks::Space);
    FUZZ_CHECK(!line.empty() && line.back() == '\n');
    FUZZ_CHECK(line.find_first_of("\r\n") == line.size() - 1);
    line.pop_back();
    std::string fields[lst::readers::kFieldCount];
    FUZZ_CHECK(lst::mngr::CutFields(line, lst::readers::kFieldCount, fields));
    FUZZ_CHECK(line.size() >= 3 && line.compare(line.size() - 3, 3, "/*/") == 0);
    if (lst::mngr::ParseExchangeLine(line, wab, &r)) {
      lst::fuzz::CheckRecord(r);
      // A name without separators or breaks comes back as it went.
      for (auto [field, got] : {std::pair{lst::readers::kFirstName, r.FirstName},
                                std::pair{lst::readers::kLastName, r.LastName}}) {
        std::string ansi = lst::cp::Utf8ToAnsi(contact[field]);
        if (ansi.find_first_of(std::string_view("/*\r\n\0", 5)) != std::string::npos) continue;
        ansi.resize(lst::cp::WholeCharPrefix(ansi.c_str(), ansi.size(), 32));
        if (ansi != got) std::fprintf(stderr, "sent [%s] read [%s]\n", ansi.c_str(), got);
        FUZZ_CHECK(ansi == got);
      }
    }
  }
  return 0;
}
