// Fills a language-string format that carries one integer conversion (a section
// name such as "Entry%d") without handing the text to printf.
#pragma once
#include <string>

namespace lst {

// The first "%d", "%i" or "%u" (flags "-", "0", "+", " ", a width and an h/l
// length allowed) becomes n; "%%" becomes "%"; every other "%" sequence, and a
// second integer conversion, stays as written.
inline std::string FormatIndex(const std::string& format, long n) {
  std::string out;
  bool used = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool left = false, zero = false, plus = false, space = false;
    for (; j < format.size(); ++j) {
      char c = format[j];
      if (c == '-')
        left = true;
      else if (c == '0')
        zero = true;
      else if (c == '+')
        plus = true;
      else if (c == ' ')
        space = true;
      else
        break;
    }
    size_t width = 0;
    for (; j < format.size() && format[j] >= '0' && format[j] <= '9' && width < 64; ++j)
      width = width * 10 + static_cast<size_t>(format[j] - '0');
    while (j < format.size() && (format[j] == 'h' || format[j] == 'l')) ++j;
    char conv = j < format.size() ? format[j] : 0;
    if (used || (conv != 'd' && conv != 'i' && conv != 'u')) {
      out += '%';
      continue;
    }
    used = true;
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string sign = n < 0 ? "-" : (plus ? "+" : (space ? " " : ""));
    std::string body;
    if (zero && !left && sign.size() + digits.size() < width)
      body = sign + std::string(width - sign.size() - digits.size(), '0') + digits;
    else
      body = sign + digits;
    if (body.size() < width) {
      if (left)
        body.append(width - body.size(), ' ');
      else
        body.insert(0, width - body.size(), ' ');
    }
    out += body;
    i = j;
  }
  return out;
}

}  // namespace lst
