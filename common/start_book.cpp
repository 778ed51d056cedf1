/*
 * Reads the one-character start mode of the address-book windows from an INI file and maps it to
 * 1, 2 or 3.
 */
#include "common/start_book.h"

#include <cstdio>
#include <cstring>

#include "platform/profile.h"

namespace lst {

int ReadStartBookValue(const char* iniPath, const char* section, const char* key, char* text) {
  FILE* f = std::fopen(iniPath, "rb");
  // The file is opened only to tell a missing file (2) from one without sections (13).
  if (f == nullptr) return 2;
  std::fclose(f);
  char list[260] = {};
  if (GetPrivateProfileSectionNames(list, sizeof list, iniPath) == 0) return 13;
  char keys[260] = {};
  if (GetPrivateProfileSection(section, keys, sizeof keys, iniPath) == 0) return 13;
  text[0] = '\0';
  if (GetPrivateProfileString(section, key, "", text, 260, iniPath) == 0 || text[0] == '\0')
    return 13;
  return 0;
}

int DecodeStartMode(int readResult, const char* text) {
  if (readResult != 0 || text == nullptr || std::strlen(text) != 1) return 0;
  // For example "2" gives 2, while "0", "4" or "12" give 0.
  return (text[0] >= '1' && text[0] <= '3') ? text[0] - '0' : 0;
}

}  // namespace lst
