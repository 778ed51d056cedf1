// The process's ANSI code page and multibyte text handling.
//
// The code page is $LISTARA_CODEPAGE or, unset, taken from the locale (ja 932,
// zh_CN 936, ko 949, zh_TW 950, other UTF-8 65001, anything else 1252).
// Double-byte pages (932, 936, 949, 950) use lead-byte tables; 65001 uses UTF-8
// sequence lengths; every other page is single-byte.
#pragma once
#include <cstddef>
#include <string>
#include "platform/wintypes.h"

namespace lst::cp {
LST_API int AnsiCodePage();
// Re-reads $LISTARA_CODEPAGE / the locale (tests).
LST_API void ResetAnsiCodePage();
LST_API bool IsDbcs(int codePage);

// Is this byte a lead byte of a double-byte character in the ANSI code page
// (IsDBCSLeadByte)?  Always false for 65001 and single-byte pages.
LST_API bool IsLeadByte(unsigned char c);
LST_API bool IsLeadByteEx(int codePage, unsigned char c);
// Bytes of the character at p (1 at the terminating zero; a lead byte followed by
// the zero counts 1; an invalid UTF-8 byte counts 1).  Never reads past p[n-1]
// when the limit form is used.
LST_API size_t CharLen(const char* p);
LST_API size_t CharLen(const char* p, size_t limit);
// Pointer to the next character (CharNext).
LST_API const char* CharNext(const char* p);
// Longest prefix of text of at most maxBytes bytes that ends on a whole character.
// Bytes that form no character count one each, as CharLen counts them: under
// 65001 so does a lead byte whose sequence is unfinished, also at the end of the
// text; a double-byte lead byte that ends the text is left out.
LST_API size_t WholeCharPrefix(const char* text, size_t maxBytes);
LST_API size_t WholeCharPrefix(const char* text, size_t length, size_t maxBytes);

// Copies src into dst[dstSize] (always terminated when dstSize > 0) without
// splitting a character; returns the bytes copied.
LST_API size_t BoundedCopy(char* dst, size_t dstSize, const char* src);
// Copies at most srcLen bytes of src (src need not be terminated).
LST_API size_t BoundedCopyN(char* dst, size_t dstSize, const char* src, size_t srcLen);
// Appends src to the terminated text in dst[dstSize]; returns the new length.
LST_API size_t BoundedAppend(char* dst, size_t dstSize, const char* src);

// Case-insensitive compare and search folding ASCII letters only, never a trail byte.
LST_API int CompareNoCase(const char* a, const char* b);
LST_API int CompareNoCaseN(const char* a, const char* b, size_t n);
// First occurrence of needle in hay (on a character boundary), or null.
LST_API const char* FindNoCase(const char* hay, const char* needle);
// Case-sensitive multibyte-aware search (_mbsstr) and character search (_mbschr).
LST_API const char* FindMb(const char* hay, const char* needle);
LST_API const char* FindCharMb(const char* text, unsigned int ch);
// Lower-cases ASCII letters in place, skipping trail bytes (_mbslwr).
LST_API void LowerInPlace(char* text);
LST_API void UpperInPlace(char* text);

// Conversions through iconv.  Into a code page (Utf8ToAnsi, Utf16LeToAnsi,
// FromUtf8) each UTF-16 unit the page cannot hold becomes "?" (two for a
// character beyond U+FFFF), and so does each malformed sequence of the source;
// from a code page, characters that cannot be converted are dropped.  ok (when
// given) tells whether anything was replaced, dropped or malformed.
LST_API std::string AnsiToUtf8(const std::string& ansi, bool* ok = nullptr);
LST_API std::string Utf8ToAnsi(const std::string& utf8, bool* ok = nullptr);
LST_API std::string ToUtf8(const std::string& text, int codePage, bool* ok = nullptr);
LST_API std::string FromUtf8(const std::string& utf8, int codePage, bool* ok = nullptr);
// UTF-16LE as raw bytes (two a unit, no BOM).
LST_API std::string AnsiToUtf16Le(const std::string& ansi, bool* ok = nullptr);
LST_API std::string Utf16LeToAnsi(const std::string& utf16le, bool* ok = nullptr);
LST_API std::string Utf8ToUtf16Le(const std::string& utf8, bool* ok = nullptr);
LST_API std::string Utf16LeToUtf8(const std::string& utf16le, bool* ok = nullptr);
// The iconv name of a code page ("CP932", "CP1252", "UTF-8", ...).
LST_API std::string IconvName(int codePage);
}  // namespace lst::cp
