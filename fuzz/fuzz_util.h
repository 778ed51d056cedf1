// What the fuzz targets share: a private scratch folder, the code page switch and
// checks of the promises that texts and lists make about their buffers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// Aborts (a crash for libFuzzer) with the failed condition.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

namespace lst::fuzz {

// The code pages the fuzzers run under, chosen by a byte of the input.
inline constexpr int kCodePages[] = {932, 936, 949, 950, 65001, 1252};
inline constexpr size_t kCodePageCount = sizeof kCodePages / sizeof kCodePages[0];

// A folder of this process, removed at exit; $USERPROFILE, $TMPDIR and the
// machine hive point into it so that nothing outside is touched.
const std::string& ScratchDir();
// Sets the ANSI code page (when it changes).
void UseCodePage(int codePage);
inline int UseCodePageOf(uint8_t selector) {
  int cp = kCodePages[selector % kCodePageCount];
  UseCodePage(cp);
  return cp;
}
// Registers the build's staged install folder (its Common/ holds the libraries
// and language modules) and makes the data folder below the profile; returns
// the data folder ("<profile>/Listara/").
std::string UseStagedInstall();
// The text is whole characters of the ANSI code page: valid UTF-8 under 65001,
// no lead byte without its trail byte under the double-byte pages.
bool WholeCharacters(const std::string& text);
bool WriteFile(const std::string& path, const void* data, size_t size);
std::string ReadFile(const std::string& path);

// A text written into out[size] by a call that returned length n: terminated at n
// inside the buffer.
inline void CheckText(const char* out, size_t size, size_t n) {
  FUZZ_CHECK(size > 0);
  FUZZ_CHECK(n < size);
  FUZZ_CHECK(out[n] == '\0');
  FUZZ_CHECK(std::strlen(out) <= n);  // a zero byte in the source may end it early
}

// A list "a\0b\0\0" written into out[size], result n: within the buffer and
// closed by two zeros there (out[n-1] and out[n], or out[n] and out[n+1] for an
// empty list or one cut to size - 2).
inline void CheckList(const char* out, size_t size, size_t n) {
  if (size < 2) {
    FUZZ_CHECK(n == 0);
    if (size == 1) FUZZ_CHECK(out[0] == '\0');
    return;
  }
  FUZZ_CHECK(n < size);
  FUZZ_CHECK(out[n] == '\0');
  FUZZ_CHECK((n > 0 && out[n - 1] == '\0') || (n + 1 < size && out[n + 1] == '\0'));
  // Every item up to n is terminated before n.
  size_t i = 0;
  while (i < n) {
    size_t len = std::strlen(out + i);
    FUZZ_CHECK(i + len <= n);
    i += len + 1;
  }
}

// Reads fuzz input as a sequence of choices followed by free bytes.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  // The next text up to a zero byte (or the end).
  std::string Text() {
    const uint8_t* z = p_;
    while (z < end_ && *z) ++z;
    std::string s(reinterpret_cast<const char*>(p_), static_cast<size_t>(z - p_));
    p_ = z < end_ ? z + 1 : z;
    return s;
  }
  std::string_view Rest() const {
    return {reinterpret_cast<const char*>(p_), static_cast<size_t>(end_ - p_)};
  }
  size_t left() const { return static_cast<size_t>(end_ - p_); }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

}  // namespace lst::fuzz
