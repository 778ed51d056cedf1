#pragma once

// Text rules shared by the import, the CSV import, the editors and the find dialog.
namespace lst {

// True when text is not empty and holds only blanks: ASCII spaces and the ideographic space
// (under 932 the double-byte 0x81 0x40 / 0x81 0xC0; elsewhere U+3000 in the ANSI code page).
bool IsBlankField(const char* text);

// True when text holds anything but full-width katakana, the long-vowel mark and ASCII spaces
// (under 932 the bytes 0x8340-0x8396 without 0x837F and 0x815B; elsewhere U+30A1-U+30F6, U+30FC).
// An empty text gives false.
bool HasNonKatakanaChars(const char* text);

}  // namespace lst
