// One directory search: connect and bind, search, map the hits and write them to
// the result file in the user profile.  One search at a time per process.
#pragma once

namespace lst::dir {

constexpr int kCannotConnect = -401;
constexpr int kBindFailed = -402;
constexpr int kCannotWriteResult = -404;
constexpr int kSearchFailed = -405;
constexpr int kNoLanguageData = -406;

// Texts in the ANSI code page.  Result: entries written, or one of the codes above,
// or 0 after the missing-language-module box.
int GetLdapData(const char* host, const char* user, const char* password, const char* baseDn,
                const char* filter, int port, unsigned char useSsl, int timeLimit, int maxEntries,
                unsigned char securePassword, const char* charsetName);

}  // namespace lst::dir
