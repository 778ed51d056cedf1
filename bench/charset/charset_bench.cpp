// Directory values and device texts as they pass through the converters.
#include <benchmark/benchmark.h>

#include <string>

#include "directory/charset/charset.h"

using namespace lst::charset;

namespace {

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Each iteration converts the one value into the fixed kDirectoryTextSize buffer; ClobberMemory
// keeps the writes to dst from being dropped, and the byte rate counts source bytes.
void BM_DirectoryValue(benchmark::State& state, int type, std::string value, int codePage) {
  char dst[kDirectoryTextSize];
  for (auto _ : state) {
    benchmark::DoNotOptimize(ConvertDirectoryText(type, value.c_str(), dst, codePage));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * value.size()));
}

// A 260-byte UTF-16LE device text (kana and ASCII) into the ANSI code page.
void BM_DeviceText(benchmark::State& state, int codePage) {
  std::string src;
  // Sixty-four two-byte units alternate "A\0" for even i with the other pair for odd i, which
  // makes 128 bytes; resize pads with zero bytes to 260, the size of dst.
  for (int i = 0; i < 64; ++i) src += (i % 2) ? std::string("\x42\x30", 2) : std::string("A\0", 2);
  src.resize(260, '\0');
  char dst[260];
  size_t n;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EncodeForCodePage(codePage, src.size(), src.data(), sizeof dst, &n, dst));
    benchmark::ClobberMemory();
  }
}

}  // namespace

// Each source is a short unit repeated: 4 bytes × 40 = 160 here, 5 × 40 = 200 for the 1252 case
// and 2 × 80 = 160 for the last; the final argument is the target code page.
BENCHMARK_CAPTURE(BM_DirectoryValue, sjis_to_gb2312, kCharsetShiftJis, Repeat("\x82\xA0\x88\x9F", 40), 936);
BENCHMARK_CAPTURE(BM_DirectoryValue, eucjp_to_sjis, kCharsetEucJp, Repeat("\xA4\xA2\xB0\xA1", 40), 932);
BENCHMARK_CAPTURE(BM_DirectoryValue, utf8_to_sjis, kCharsetUtf8, Repeat("\xE3\x81\x82" "a", 40), 932);
BENCHMARK_CAPTURE(BM_DirectoryValue, utf8_to_1252, kCharsetUtf8, Repeat("caf\xC3\xA9", 40), 1252);
BENCHMARK_CAPTURE(BM_DirectoryValue, big5_to_utf8, kCharsetBig5, Repeat("\xA4\x40", 80), 65001);
BENCHMARK_CAPTURE(BM_DeviceText, cp932, 932);
BENCHMARK_CAPTURE(BM_DeviceText, cp1252, 1252);
BENCHMARK_CAPTURE(BM_DeviceText, utf8, 65001);
