/*
 * Encodes bytes as base64 into a per-thread buffer. Also wraps a text in the box password markers
 * inside a 512-byte caller buffer.
 */
#include "modules/lsthash/lsthash.h"

#include <openssl/evp.h>

#include <cstring>
#include <string>

namespace {
constexpr size_t kOutBlock = 512;
}

extern "C" {

LST_API const char* Encode_BASE64(const void* data, int length) {
  thread_local std::string text;
  if (!data || length <= 0) {
    text.clear();
    return text.c_str();
  }
  // Room for 4 characters per 3 input bytes, rounded up, plus the NUL that EVP_EncodeBlock writes;
  // e.g. 5 bytes reserve 9, and the resize keeps 8.
  text.assign(4 * ((static_cast<size_t>(length) + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                          static_cast<const unsigned char*>(data), length);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text.c_str();
}

LST_API int Add_Prefix_Suffix(const char* text, char* out, int* length, int /*mode*/) {
  if (!text || !out || !length || *length < 0) return 0;
  // The text is read at most *length bytes far; the 7-byte prefix and the 7-byte suffix leave room
  // for up to 497 text bytes, since the total plus its NUL must fit in 512.
  size_t n = strnlen(text, static_cast<size_t>(*length));
  size_t total = std::strlen(kBoxPasswordPrefix) + n + std::strlen(kBoxPasswordSuffix);
  if (total >= kOutBlock) {
    out[0] = '\0';
    *length = 0;
    return 0;
  }
  std::string s = std::string(kBoxPasswordPrefix) + std::string(text, n) + kBoxPasswordSuffix;
  std::memcpy(out, s.c_str(), s.size() + 1);
  *length = static_cast<int>(s.size());
  return 1;
}

}  // extern "C"
