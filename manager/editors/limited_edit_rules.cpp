#include "manager/editors/limited_edit_rules.h"

#include <cstring>

#include "platform/codepage.h"

namespace lst::mngr {

size_t AnsiCharCount(const std::string& text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) i += lst::cp::CharLen(text.c_str() + i, text.size() - i);
  return count;
}

EditText MeasureEdit(const std::string& text, const std::string& selected) {
  return {text.size(), AnsiCharCount(text), selected.size(), AnsiCharCount(selected)};
}

std::string AnsiOfChar(const std::string& utf8) {
  bool ok = true;
  std::string ansi = lst::cp::Utf8ToAnsi(utf8, &ok);
  return ok ? ansi : std::string();
}

namespace {
size_t Room(size_t max, size_t used, size_t selected) {
  if (max == SIZE_MAX) return SIZE_MAX;
  size_t kept = used > selected ? used - selected : 0;
  return kept >= max ? 0 : max - kept;
}
}  // namespace

bool TypedCharPasses(const EditText& text, size_t charBytes, const EditLimit& limit) {
  if (charBytes == 0) return false;
  return charBytes <= Room(limit.maxBytes, text.bytes, text.selBytes) &&
         1 <= Room(limit.maxChars, text.chars, text.selChars);
}

size_t PastedPrefix(const std::string& pasted, const EditText& text, const EditLimit& limit) {
  size_t roomBytes = std::min(Room(limit.maxBytes, text.bytes, text.selBytes), limit.maxBytes);
  size_t roomChars = std::min(Room(limit.maxChars, text.chars, text.selChars), limit.maxChars);
  size_t bytes = 0;
  for (size_t chars = 0; bytes < pasted.size() && chars < roomChars; ++chars) {
    size_t n = pasted.compare(bytes, 2, "\r\n") == 0
                   ? 2
                   : lst::cp::CharLen(pasted.c_str() + bytes, pasted.size() - bytes);
    if (bytes + n > roomBytes) break;
    bytes += n;
  }
  return bytes;
}

int TruncateAtByteLimit(char* text, int size) {
  if (!text || size <= 0) return 0;
  size_t length = std::strlen(text);
  if (length <= static_cast<size_t>(size - 1)) return 0;
  size_t cut = lst::cp::WholeCharPrefix(text, length, size - 1);
  if (cut > 0 && text[cut - 1] == '\r' && text[cut] == '\n') --cut;
  text[cut] = '\0';
  return 1;
}

namespace {
// Trail bytes of the double-byte code pages are never below 0x40, so a byte walk
// finds every CR and LF.
std::string WithLineBreaks(const std::string& ansi, const char* lineBreak) {
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 8);
  for (size_t i = 0; i < ansi.size(); ++i) {
    char c = ansi[i];
    if (c != '\r' && c != '\n') {
      out += c;
      continue;
    }
    if (c == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n') ++i;
    out += lineBreak;
  }
  return out;
}
}  // namespace

std::string CrLfLineBreaks(const std::string& ansi) { return WithLineBreaks(ansi, "\r\n"); }
std::string LfLineBreaks(const std::string& ansi) { return WithLineBreaks(ansi, "\n"); }

}  // namespace lst::mngr
