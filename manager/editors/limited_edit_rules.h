// The input rules of the byte- and character-limited edit fields, over text in
// the ANSI code page (no window code).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace lst::mngr {

// What the rules need of an edit field's text and selection (ANSI code page).
struct EditText {
  size_t bytes = 0;
  size_t chars = 0;
  size_t selBytes = 0;
  size_t selChars = 0;
};

// A field's limits; SIZE_MAX where there is none.
struct EditLimit {
  size_t maxBytes = SIZE_MAX;
  size_t maxChars = SIZE_MAX;
};

// A group's name and reading hold at most 64 bytes whatever their character count.
constexpr size_t kGroupNameBytes = 64;
inline EditLimit ByteLimit(size_t bytes) { return {bytes, SIZE_MAX}; }
inline EditLimit GroupNameLimit(size_t chars) { return {kGroupNameBytes, chars}; }

// Measures text and the selected part of it (both ANSI).
EditText MeasureEdit(const std::string& text, const std::string& selected);
// Characters of an ANSI text (a lead byte and its trail count one).
size_t AnsiCharCount(const std::string& text);

// Backspace, Enter and the other control characters (below 32, or 127).
inline bool IsControlChar(uint32_t code) { return code < 32 || code == 127; }
// The ANSI bytes of one character given in UTF-8; "" when the code page lacks it.
std::string AnsiOfChar(const std::string& utf8);

// May a typed character of charBytes bytes replace the selection?  0 bytes (the
// code page cannot hold it) never passes.
bool TypedCharPasses(const EditText& text, size_t charBytes, const EditLimit& limit);
// How many leading bytes of the pasted ANSI text go in (whole characters only, a
// CR LF pair whole): as much as fits in place of the selection, and never more
// than the limit.
size_t PastedPrefix(const std::string& pasted, const EditText& text, const EditLimit& limit);

// Cuts text to at most size-1 bytes without splitting a character or a CR LF
// pair: 1 when it was cut, 0 when it already fitted.
int TruncateAtByteLimit(char* text, int size);

// Line breaks of a multi-line field: the record holds CR LF (two bytes each), the
// window LF.  Each takes CR LF, a lone CR and a lone LF as one line break.
std::string CrLfLineBreaks(const std::string& ansi);
std::string LfLineBreaks(const std::string& ansi);

}  // namespace lst::mngr
