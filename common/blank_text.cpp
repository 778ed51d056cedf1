#include "common/blank_text.h"

#include <cstring>
#include <string>

#include "platform/codepage.h"

namespace lst {
namespace {

// The ANSI code page's bytes for U+3000, remembered per thread for the last code page asked.
const std::string& IdeographicSpace(int codePage) {
  thread_local int cachedPage = -1;
  thread_local std::string bytes;
  if (cachedPage != codePage) {
    bool ok = false;
    bytes = cp::FromUtf8("\xE3\x80\x80", codePage, &ok);
    if (!ok) bytes.clear();
    cachedPage = codePage;
  }
  return bytes;
}

// Next code point of a UTF-8 text (invalid bytes give 0xFFFD and advance one byte).
unsigned int NextCodePoint(const unsigned char*& p) {
  unsigned int c = *p;
  size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0) {
    ++p;
    return 0xFFFD;
  }
  unsigned int cp = n == 1 ? c : c & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      ++p;
      return 0xFFFD;
    }
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  p += n;
  return cp;
}

}  // namespace

bool IsBlankField(const char* text) {
  if (text == nullptr || *text == '\0') return false;
  const int page = cp::AnsiCodePage();
  if (page == 932) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
      if (cp::IsLeadByte(*p) && p[1] != 0) {
        if (p[0] != 0x81 || (p[1] != 0x40 && p[1] != 0xC0)) return false;
        p += 2;
      } else if (*p == ' ') {
        ++p;
      } else {
        return false;
      }
    }
    return true;
  }
  const std::string& wide = IdeographicSpace(page);
  for (const char* p = text; *p != '\0';) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    size_t n = cp::CharLen(p);
    if (n == 0 || wide.empty() || n != wide.size() || std::memcmp(p, wide.data(), n) != 0) return false;
    p += n;
  }
  return true;
}

bool HasNonKatakanaChars(const char* text) {
  if (text == nullptr || *text == '\0') return false;
  if (cp::AnsiCodePage() == 932) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
      if (*p == ' ') {
        ++p;
        continue;
      }
      if (!cp::IsLeadByte(*p) || p[1] == 0) return true;
      unsigned int c = (p[0] << 8) | p[1];
      bool kana = c >= 0x8340 && c <= 0x8396 && c != 0x837F;
      if (!kana && c != 0x815B) return true;
      p += 2;
    }
    return false;
  }
  bool ok = false;
  std::string utf8 = cp::AnsiToUtf8(text, &ok);
  if (!ok) return true;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.c_str()); *p != 0;) {
    unsigned int c = NextCodePoint(p);
    if (c != 0x20 && c != 0x30FC && (c < 0x30A1 || c > 0x30F6)) return true;
  }
  return false;
}

}  // namespace lst
