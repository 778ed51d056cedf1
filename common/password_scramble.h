// The keyless byte transform under which older versions stored LDAP passwords.
// Kept to read those values; new values use the per-user protected form.
#pragma once
#include <cstring>

// In place over the bytes before the terminating zero; the length is measured
// once first.  Only the low byte of mode counts: non-zero scrambles.
inline void ScramblePassword(unsigned char* text, int mode) {
  size_t n = std::strlen(reinterpret_cast<const char*>(text));
  bool scramble = (mode & 0xFF) != 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned b = text[i];
    if (scramble) {
      unsigned c = 255 - b;
      unsigned s = ((c * 16) + (c / 16)) % 256;
      text[i] = static_cast<unsigned char>(s == 0 ? '#' : s);
    } else {
      unsigned s = (b == '#') ? 0 : b;
      text[i] = static_cast<unsigned char>(255 - (((s * 16) + (s / 16)) % 256));
    }
  }
}
