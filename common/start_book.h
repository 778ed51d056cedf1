// The start mode of the address-book windows: a one-character value in an INI
// file of the install folder.  Shared by the viewer and the manager's find dialog.
#pragma once
#include <string>

namespace lst {
// 0 when the value was read into text (260 bytes), 2 when the file cannot be
// opened, 13 when it has no sections, the section has no keys, or the key is
// missing or empty.
int ReadStartBookValue(const char* iniPath, const char* section, const char* key, char* text);
// The start mode of a read: 1, 2 or 3 for exactly that one character, else 0.
int DecodeStartMode(int readResult, const char* text);
}  // namespace lst
