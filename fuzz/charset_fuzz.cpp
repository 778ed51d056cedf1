// The character-set converters and the code-page helpers on any bytes, under
// each of the ANSI code pages.
#include <cstring>
#include <memory>
#include <string>

#include "directory/charset/charset.h"
#include "fuzz/fuzz_util.h"
#include "platform/codepage.h"

namespace cs = lst::charset;
namespace cp = lst::cp;

namespace {

using Converter = int (*)(size_t, const void*, size_t, size_t*, void*);
constexpr Converter kDecoders[] = {cs::DecodeUtf8, cs::DecodeShiftJis, cs::DecodeEucJp,
                                   cs::DecodeGb2312, cs::DecodeUhc, cs::DecodeBig5};
constexpr Converter kEncoders[] = {cs::EncodeShiftJis, cs::EncodeGb2312, cs::EncodeUhc,
                                   cs::EncodeBig5, cs::EncodeUtf8};

// A destination of exactly size bytes (one for size 0, never written then).
struct Dest {
  explicit Dest(size_t size) : size(size), p(new char[size ? size : 1]) {}
  size_t size;
  std::unique_ptr<char[]> p;
};

void RunConverter(Converter fn, std::string_view src, size_t dstSize, bool decoder) {
  Dest d(dstSize);
  size_t written = 12345;
  int rc = fn(src.size(), src.data(), d.size, &written, d.p.get());
  FUZZ_CHECK(rc == 0 || rc == 1);
  FUZZ_CHECK(written <= dstSize);
  if (decoder) FUZZ_CHECK(written % 2 == 0);
  fn(src.size(), src.data(), d.size, nullptr, d.p.get());  // without the count
}

void CodePageHelpers(const std::string& text, const std::string& other, size_t limit) {
  const char* t = text.c_str();
  const size_t len = std::strlen(t);  // the helpers see the text up to its zero
  for (size_t i = 0; i < len;) {
    size_t n = cp::CharLen(t + i, len - i);
    FUZZ_CHECK(n >= 1 && n <= len - i);
    FUZZ_CHECK(cp::CharNext(t + i) > t + i && cp::CharNext(t + i) <= t + len);
    i += n;
  }
  FUZZ_CHECK(cp::CharLen(t + len) == 1);
  size_t prefix = cp::WholeCharPrefix(t, limit);
  FUZZ_CHECK(prefix <= limit && prefix <= len);
  prefix = cp::WholeCharPrefix(text.data(), text.size(), limit);
  FUZZ_CHECK(prefix <= limit && prefix <= text.size());
  FUZZ_CHECK(cp::WholeCharPrefix(text.data(), prefix, limit) == prefix);  // a cut cut again

  Dest d(limit);
  size_t copied = cp::BoundedCopy(d.p.get(), d.size, t);
  if (limit > 0) lst::fuzz::CheckText(d.p.get(), limit, copied);
  copied = cp::BoundedCopyN(d.p.get(), d.size, text.data(), text.size());
  if (limit > 0) FUZZ_CHECK(copied < limit && d.p[copied] == '\0');
  // A text that fits is copied whole; only a double-byte lead byte at its end is left out.
  if (limit > len && !cp::IsDbcs(cp::AnsiCodePage())) FUZZ_CHECK(copied == len);
  if (limit > 0) {
    d.p[0] = '\0';
    cp::BoundedCopy(d.p.get(), d.size, other.c_str());
    size_t total = cp::BoundedAppend(d.p.get(), d.size, t);
    lst::fuzz::CheckText(d.p.get(), limit, total);
  }

  const char* o = other.c_str();
  int ab = cp::CompareNoCase(t, o), ba = cp::CompareNoCase(o, t);
  FUZZ_CHECK((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0));
  FUZZ_CHECK(cp::CompareNoCase(t, t) == 0);
  (void)cp::CompareNoCaseN(t, o, limit);
  if (const char* hit = cp::FindNoCase(t, o)) {
    FUZZ_CHECK(hit >= t && hit + std::strlen(o) <= t + len);
    FUZZ_CHECK(cp::CompareNoCaseN(hit, o, std::strlen(o)) == 0);
  }
  if (const char* hit = cp::FindMb(t, o)) {
    FUZZ_CHECK(hit >= t && hit + std::strlen(o) <= t + len);
    FUZZ_CHECK(std::strncmp(hit, o, std::strlen(o)) == 0);
  }
  unsigned ch = other.size() >= 2 ? (static_cast<unsigned char>(other[0]) << 8) |
                                        static_cast<unsigned char>(other[1])
                                  : (other.empty() ? 'a' : static_cast<unsigned char>(other[0]));
  if (const char* hit = cp::FindCharMb(t, ch)) FUZZ_CHECK(hit >= t && hit <= t + len);
  std::string lower(t), upper(t);
  cp::LowerInPlace(lower.data());
  cp::UpperInPlace(upper.data());
  FUZZ_CHECK(std::strlen(lower.c_str()) == len && std::strlen(upper.c_str()) == len);
  FUZZ_CHECK(cp::CompareNoCase(lower.c_str(), upper.c_str()) == 0);

  bool ok = true;
  std::string utf8 = cp::AnsiToUtf8(text, &ok);
  (void)cp::Utf8ToAnsi(utf8, &ok);
  (void)cp::Utf8ToAnsi(text, &ok);
  std::string u16 = cp::AnsiToUtf16Le(text, &ok);
  FUZZ_CHECK(u16.size() % 2 == 0);
  // A line break is never part of another character: what stands on either side
  // of it converts on its own, and nothing after it is lost.
  std::string line = cp::AnsiToUtf8(text + "\n");
  FUZZ_CHECK(!line.empty() && line.back() == '\n');
  FUZZ_CHECK(cp::AnsiToUtf8(text + "\n" + other) == line + cp::AnsiToUtf8(other));
  FUZZ_CHECK(cp::AnsiToUtf16Le(text + "\n" + other) ==
             cp::AnsiToUtf16Le(text + "\n") + cp::AnsiToUtf16Le(other));
  std::string ansi = cp::Utf16LeToAnsi(text, &ok);
  // Every unit becomes a byte of a single-byte page, "?" when the page lacks it.
  if (cp::AnsiCodePage() == 1252 && text.size() % 2 == 0) FUZZ_CHECK(ansi.size() == text.size() / 2);
  FUZZ_CHECK(cp::Utf8ToUtf16Le(text, &ok).size() % 2 == 0);
  (void)cp::Utf16LeToUtf8(text, &ok);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lst::fuzz::Input in(data, size);
  const int codePage = lst::fuzz::UseCodePageOf(in.Byte());
  const size_t dstSize = in.Byte() % 64 + (in.Byte() & 1 ? 512 : 0);
  const int type = in.Byte() % 9;
  std::string other = in.Text();
  std::string_view src = in.Rest();

  for (Converter fn : kDecoders) RunConverter(fn, src, dstSize, true);
  for (Converter fn : kEncoders) RunConverter(fn, src, dstSize, false);
  for (int row : {0, 1, 2, 3, 4, 7, 5}) {
    Dest d(dstSize);
    size_t written = 0;
    int rc = cs::EncodeSingleByte(row, src.size(), src.data(), d.size, &written, d.p.get());
    FUZZ_CHECK(written <= dstSize && (rc == 0 || rc == 1));
    if (rc == 1) FUZZ_CHECK(written == src.size() / 2);  // a byte for every unit
  }
  {
    Dest d(dstSize);
    size_t written = 0;
    cs::EncodeForCodePage(codePage, src.size(), src.data(), d.size, &written, d.p.get());
    FUZZ_CHECK(written <= dstSize);
  }
  std::string text(src);
  {
    char dst[cs::kDirectoryTextSize];
    std::memset(dst, 0x55, sizeof dst);
    std::string value(text.c_str());  // a directory value ends at its zero
    if (cs::ConvertDirectoryText(type, value.c_str(), dst, codePage) != 0)
      FUZZ_CHECK(std::memchr(dst, 0, sizeof dst) != nullptr);
  }
  CodePageHelpers(text, other, dstSize);
  return 0;
}
