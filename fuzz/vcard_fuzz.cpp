// The vCard reader on any bytes, and every accessor on what it found.
#include "common/vcard/vcard.h"
#include "fuzz/fuzz_util.h"

namespace {
bool NoLowerCase(const std::string& s) {
  for (char c : s)
    if (c >= 'a' && c <= 'z') return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lst::fuzz::Input in(data, size);
  lst::fuzz::UseCodePageOf(in.Byte());
  auto cards = lst::vcard::Parse(in.Rest());
  for (const auto& card : cards) {
    for (const auto& p : card.properties) {
      FUZZ_CHECK(NoLowerCase(p.name));
      for (const auto& param : p.params) FUZZ_CHECK(NoLowerCase(param.name));
      (void)p.HasType("FAX");
      (void)p.Preference();
      (void)p.ParamValues("type");
      std::string text = p.TextValue();
      FUZZ_CHECK(text.size() <= p.value.size());
      for (const std::string& c : p.Components()) FUZZ_CHECK(c.size() <= p.value.size());
    }
    (void)card.Find("N");
    (void)card.FindAll("TEL");
    FUZZ_CHECK(card.ended || &card == &cards.back());  // only the last card can be cut
  }
  return 0;
}
