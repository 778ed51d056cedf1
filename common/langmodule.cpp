/*
 * Loads language modules by full path, reads strings through their exported LstLoadString, and
 * trims trailing blanks from read texts.
 */
#include "common/langmodule.h"

#include <cstring>

#include "platform/dynlib.h"
#include "platform/env.h"

namespace lst {
namespace {
using LoadStringFn = int (*)(unsigned, char*, int);
}

HMODULE LoadLanguageModule(const std::string& folder, const char* file) {
  return LoadLibrary(JoinPath(folder, file).c_str());
}

int ReadLangString(HMODULE module, unsigned id, char* buf, int size) {
  if (buf == nullptr || size <= 0) return 0;
  // Cleared first, so a module without the export leaves an empty string.
  buf[0] = '\0';
  auto fn = GetProc<LoadStringFn>(module, "LstLoadString");
  if (fn == nullptr) return 0;
  return fn(id, buf, size);
}

std::string ReadLangString(HMODULE module, unsigned id) {
  char buf[4096];
  int n = ReadLangString(module, id, buf, sizeof buf);
  // A count of zero or less gives an empty string.
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

int TrimTrailing(char* text, Trim how) {
  size_t n = std::strlen(text);
  auto blank = [how](char c) {
    // WhiteSpace also counts the control characters \t through \r (codes 9 to 13).
    return how == Trim::Spaces ? c == ' ' : (c == ' ' || (c >= '\t' && c <= '\r'));
  };
  while (n > 0 && blank(text[n - 1])) --n;
  text[n] = '\0';
  return static_cast<int>(n);
}
}  // namespace lst
