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
    size_t n = lst::cp::CharLen(pasted.c_str() + bytes, pasted.size() - bytes);
    if (bytes + n > roomBytes) break;
    bytes += n;
  }
  return bytes;
}

int TruncateAtByteLimit(char* text, int size) {
  if (!text || size <= 0) return 0;
  size_t length = std::strlen(text);
  if (length <= static_cast<size_t>(size - 1)) return 0;
  text[lst::cp::WholeCharPrefix(text, length, size - 1)] = '\0';
  return 1;
}

}  // namespace lst::mngr
