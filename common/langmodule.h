// Reading the language modules.  Each library builds its own loader on top of these,
// with the box texts of its own.
#pragma once
#include <string>

#include "platform/wintypes.h"

namespace lst {
constexpr const char* kLanguageModuleFile = "lstres6.so";
constexpr const char* kSeekLanguageModuleFile = "lstseekres6.so";

// Loads folder/file by full path; null when missing.
HMODULE LoadLanguageModule(const std::string& folder, const char* file = kLanguageModuleFile);
// Raw read of string id (LoadString semantics): bytes copied, 0 when missing or
// when the module has no string table.
int ReadLangString(HMODULE module, unsigned id, char* buf, int size);
// The string as it stands ("" when missing).
std::string ReadLangString(HMODULE module, unsigned id);

enum class Trim { Spaces, WhiteSpace };
// Cuts trailing spaces (Spaces) or all trailing white space: space, \t \n \v \f \r.
// Returns the remaining length.
int TrimTrailing(char* text, Trim how);
}  // namespace lst
