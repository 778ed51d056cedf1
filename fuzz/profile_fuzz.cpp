// The INI reading functions on a damaged file, every read form, several buffer
// sizes, every code page.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "platform/profile.h"

using lst::fuzz::CheckList;
using lst::fuzz::CheckText;

namespace {

// The items of a list as it was returned.
std::vector<std::string> Items(const char* out, size_t n) {
  std::vector<std::string> items;
  for (size_t i = 0; i < n;) {
    std::string s(out + i);
    items.push_back(s);
    i += s.size() + 1;
  }
  return items;
}

// Buffers of exactly their size, so that a byte written past one is caught.  The
// largest is kept: allocating it afresh costs more than the calls.
struct Buffer {
  explicit Buffer(size_t size) : size_(size) {
    static std::vector<char> large(65536);
    p_ = size == large.size() ? large.data() : new char[size];
    std::memset(p_, 0x55, size);
  }
  ~Buffer() {
    if (size_ != 65536) delete[] p_;
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  char* data() { return p_; }

 private:
  size_t size_;
  char* p_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lst::fuzz::Input in(data, size);
  lst::fuzz::UseCodePageOf(in.Byte());
  const size_t chosen = in.Word() % 300 + 1;  // often cuts a list in the middle
  const uint8_t small = in.Byte() % 5 + 1;     // 1 to 5: the edges of the list rules
  const bool write = in.Byte() % 8 == 0;
  static const std::string file = lst::fuzz::ScratchDir() + "/fuzz.ini";
  std::string_view text = in.Rest();
  lst::fuzz::WriteFile(file, text.data(), text.size());
  const char* f = file.c_str();

  std::vector<std::string> sections;
  for (size_t bufSize : {size_t{small}, chosen, size_t{65536}}) {
    Buffer out(bufSize);
    DWORD n = GetPrivateProfileSectionNames(out.data(), static_cast<DWORD>(bufSize), f);
    CheckList(out.data(), bufSize, n);
    Buffer out2(bufSize == 65536 ? 4096 : bufSize);
    DWORD n2 = GetPrivateProfileString(nullptr, "k", "def", out2.data(),
                                       static_cast<DWORD>(bufSize == 65536 ? 4096 : bufSize), f);
    if (bufSize != 65536) FUZZ_CHECK(n2 == n);
    if (bufSize == 65536) sections = Items(out.data(), n);
  }
  if (sections.size() > 2) sections.resize(2);
  sections.push_back("missing");

  for (const std::string& s : sections) {
    const char* sec = s.c_str();
    std::vector<std::string> keys;
    for (size_t bufSize : {size_t{small}, chosen, size_t{4096}}) {
      Buffer out(bufSize);
      DWORD n = GetPrivateProfileSection(sec, out.data(), static_cast<DWORD>(bufSize), f);
      CheckList(out.data(), bufSize, n);

      Buffer out2(bufSize);
      n = GetPrivateProfileString(sec, nullptr, "", out2.data(), static_cast<DWORD>(bufSize), f);
      CheckList(out2.data(), bufSize, n);
      if (bufSize == 4096) keys = Items(out2.data(), n);
    }
    if (keys.size() > 3) keys.resize(3);
    keys.push_back("missing");
    for (const std::string& k : keys) {
      for (size_t bufSize : {size_t{small}, chosen}) {
        Buffer out(bufSize);
        DWORD n = GetPrivateProfileString(sec, k.c_str(), "default", out.data(),
                                          static_cast<DWORD>(bufSize), f);
        CheckText(out.data(), bufSize, n);
      }
      (void)GetPrivateProfileInt(sec, k.c_str(), -7, f);
    }
  }

  // A write keeps the rest readable and its own value reads back.
  const std::string& sec = sections.front();
  if (write && !sec.empty() && sec != "missing" && WritePrivateProfileString(sec.c_str(), "fuzzkey", "v1", f)) {
    char out[16];
    DWORD n = GetPrivateProfileString(sec.c_str(), "fuzzkey", "", out, sizeof out, f);
    CheckText(out, sizeof out, n);
    FUZZ_CHECK(std::string(out) == "v1");
  }
  return 0;
}
