// ANSI code page selection, multibyte text routines and conversions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "tests/harness/harness.h"

namespace cp = lst::cp;
using lst::test::CodePageScope;

namespace {

// Sets or clears environment variables for a scope and re-reads the code page.
class EnvScope {
 public:
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvScope() {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    cp::ResetAnsiCodePage();
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

std::string Utf16(std::initializer_list<unsigned> units) {
  std::string out;
  for (unsigned u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

}  // namespace

// ---- Which code page ----

TEST(CodePageSelection, FromVariableOrLocale) {
  struct Case {
    const char* codepage;
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    int expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "ja_JP.UTF-8", 932},
      {nullptr, nullptr, nullptr, "ja_JP.eucJP", 932},
      {nullptr, nullptr, nullptr, "zh_CN.UTF-8", 936},
      {nullptr, nullptr, nullptr, "zh_SG.GBK", 936},
      {nullptr, nullptr, nullptr, "ko_KR.UTF-8", 949},
      {nullptr, nullptr, nullptr, "zh_TW.UTF-8", 950},
      {nullptr, nullptr, nullptr, "zh_HK.Big5-HKSCS", 950},
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", 65001},
      {nullptr, nullptr, nullptr, "C.utf8", 65001},
      {nullptr, nullptr, nullptr, "en_US.ISO-8859-1", 1252},
      {nullptr, nullptr, nullptr, "C", 1252},
      {nullptr, nullptr, nullptr, nullptr, 1252},
      // LC_ALL before LC_CTYPE before LANG; empty values do not count.
      {nullptr, "ja_JP.UTF-8", "ko_KR.UTF-8", "en_US.UTF-8", 932},
      {nullptr, "", "ko_KR.UTF-8", "en_US.UTF-8", 949},
      // The variable wins over the locale; a value that is not a number does not.
      {"1252", nullptr, nullptr, "ja_JP.UTF-8", 1252},
      {"932", nullptr, nullptr, "en_US.UTF-8", 932},
      {"abc", nullptr, nullptr, "ja_JP.UTF-8", 932},
      {"", nullptr, nullptr, "ko_KR.UTF-8", 949},
  };
  for (const Case& c : cases) {
    EnvScope env;
    env.Set("LISTARA_CODEPAGE", c.codepage);
    env.Set("LC_ALL", c.lcAll);
    env.Set("LC_CTYPE", c.lcCtype);
    env.Set("LANG", c.lang);
    cp::ResetAnsiCodePage();
    EXPECT_EQ(cp::AnsiCodePage(), c.expected)
        << (c.codepage ? c.codepage : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
        << (c.lcCtype ? c.lcCtype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(CodePageSelection, CachedUntilReset) {
  EnvScope env;
  env.Set("LISTARA_CODEPAGE", "932");
  cp::ResetAnsiCodePage();
  env.Set("LISTARA_CODEPAGE", "1252");
  EXPECT_EQ(cp::AnsiCodePage(), 932);
  EXPECT_TRUE(cp::IsLeadByte(0x83));
  cp::ResetAnsiCodePage();
  EXPECT_EQ(cp::AnsiCodePage(), 1252);
  EXPECT_FALSE(cp::IsLeadByte(0x83));
}

// ---- Lead bytes ----

TEST(CodePageLeadBytes, TableBoundaries) {
  struct Case {
    int codePage;
    unsigned char byte;
    bool lead;
  };
  const Case cases[] = {
      {932, 0x40, false}, {932, 0x80, false}, {932, 0x81, true},  {932, 0x9F, true},
      {932, 0xA0, false}, {932, 0xA6, false}, {932, 0xDF, false}, {932, 0xE0, true},
      {932, 0xFC, true},  {932, 0xFD, false}, {932, 0xFF, false}, {936, 0x80, false},
      {936, 0x81, true},  {936, 0xA6, true},  {936, 0xFE, true},  {936, 0xFF, false},
      {949, 0x80, false}, {949, 0x81, true},  {949, 0xFE, true},  {949, 0xFF, false},
      {950, 0x80, false}, {950, 0x81, true},  {950, 0xFE, true},  {950, 0xFF, false},
      {1252, 0x81, false}, {65001, 0xE3, false}, {65001, 0xC3, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cp::IsLeadByteEx(c.codePage, c.byte), c.lead)
        << c.codePage << " 0x" << std::hex << int(c.byte);
  for (int page : {932, 936, 949, 950}) EXPECT_TRUE(cp::IsDbcs(page)) << page;
  for (int page : {1252, 1251, 65001}) EXPECT_FALSE(cp::IsDbcs(page)) << page;
}

// ---- Character lengths ----

TEST(CodePageCharLen, ByCodePage) {
  constexpr size_t kNone = static_cast<size_t>(-1);
  struct Case {
    int codePage;
    std::string text;  // a zero follows
    size_t limit;      // kNone: the unlimited form
    size_t expected;
  };
  const Case cases[] = {
      {932, "", kNone, 1},
      {932, "a", kNone, 1},
      {932, "\x83\x5c", kNone, 2},
      {932, "\x83", kNone, 1},  // lead byte before the zero
      {932, "\x83\x5c", 1, 1},  // lead byte at the limit
      {932, "\x83\x5c", 0, 0},
      {932, "\xA6", kNone, 1},  // half-width katakana
      {932, "\xE0\x40", kNone, 2},
      {1252, "\x83\x5c", kNone, 1},
      {65001, "\xC3\xA9", kNone, 2},
      {65001, "\xE3\x81\x82", kNone, 3},
      {65001, "\xF0\x9F\x98\x80", kNone, 4},
      {65001, "\xE3\x81\x82", 2, 1},
      {65001, "\xE3\x81", kNone, 1},          // truncated by the zero
      {65001, "\x80", kNone, 1},              // stray continuation byte
      {65001, "\xC0\xAF", kNone, 1},          // overlong
      {65001, "\xED\xA0\x80", kNone, 1},      // surrogate
      {65001, "\xF4\x90\x80\x80", kNone, 1},  // beyond U+10FFFF
      {65001, "\xE3" "a", kNone, 1},
  };
  for (const Case& c : cases) {
    CodePageScope scope(c.codePage);
    size_t got = c.limit == kNone ? cp::CharLen(c.text.c_str()) : cp::CharLen(c.text.c_str(), c.limit);
    EXPECT_EQ(got, c.expected) << c.codePage << " [" << Hex(c.text) << "] limit " << c.limit;
  }
}

TEST(CodePageCharLen, CharNextWalksCharacters) {
  CodePageScope scope(932);
  const char* text = "a\x83\x5c\xA6";
  const char* p = cp::CharNext(text);
  EXPECT_EQ(p, text + 1);
  p = cp::CharNext(p);
  EXPECT_EQ(p, text + 3);
  p = cp::CharNext(p);
  EXPECT_EQ(p, text + 4);
  EXPECT_EQ(cp::CharNext(p), p);  // stays on the zero
}

// ---- Bounded copy and append ----

namespace {
enum class Op { Copy, CopyN, Append };
struct CopyCase {
  int codePage;
  Op op;
  size_t dstSize;
  std::string dst;  // Append: the text already there
  std::string src;
  size_t srcLen;  // CopyN only
  std::string expected;
};
}  // namespace

TEST(CodePageCopy, NeverSplitsACharacterAndAlwaysTerminates) {
  const std::string so = "\x83\x5c";       // a 932 character whose trail byte is '\'
  const std::string a3 = "\xE3\x81\x82";   // a three-byte UTF-8 character
  const CopyCase cases[] = {
      {932, Op::Copy, 5, "", "ab" + so, 0, "ab" + so},
      {932, Op::Copy, 4, "", "ab" + so, 0, "ab"},  // limit inside the character
      {932, Op::Copy, 3, "", so + "x", 0, so},
      {932, Op::Copy, 2, "", so, 0, ""},
      {932, Op::Copy, 1, "", "abc", 0, ""},
      {932, Op::Copy, 10, "", "ab\x83", 0, "ab"},  // dangling lead byte is dropped
      {932, Op::Copy, 10, "", "\x83", 0, ""},
      {1252, Op::Copy, 4, "", "ab" + so, 0, "ab\x83"},
      {65001, Op::Copy, 4, "", "a" + a3, 0, "a"},
      {65001, Op::Copy, 5, "", "a" + a3, 0, "a" + a3},
      // A lead byte without its continuation bytes is one byte, whatever follows it.
      {65001, Op::Copy, 10, "", "\xCE\xD7", 0, "\xCE\xD7"},
      {65001, Op::Copy, 10, "", "\xCE\xD7x", 0, "\xCE\xD7x"},
      {65001, Op::Copy, 10, "", "\xCE", 0, "\xCE"},
      {65001, Op::Copy, 10, "", "a\xE3\x81", 0, "a\xE3\x81"},
      {65001, Op::Copy, 3, "", "a\xE3\x81", 0, "a\xE3"},  // cut between such bytes
      {65001, Op::Copy, 3, "", "a" + a3, 0, "a"},         // never inside a whole character
      {65001, Op::Copy, 10, "", "a\x80z", 0, "a\x80z"},  // stray byte is its own unit
      {932, Op::CopyN, 10, "", "ab" + so, 3, "ab"},
      {932, Op::CopyN, 10, "", "ab" + so, 4, "ab" + so},
      {932, Op::CopyN, 4, "", "ab" + so, 4, "ab"},
      {932, Op::CopyN, 10, "", std::string("a\0b", 3), 3, "a"},
      {65001, Op::CopyN, 10, "", "a" + a3, 3, "a\xE3\x81"},  // the source ends inside it
      {65001, Op::CopyN, 10, "", "a" + a3, 4, "a" + a3},
      {932, Op::Append, 4, "x", so + so, 0, "x" + so},
      {932, Op::Append, 4, "xy", so, 0, "xy"},
      {932, Op::Append, 4, "xyz", "a", 0, "xyz"},
      {1252, Op::Append, 4, "xy", so, 0, "xy\x83"},
      {65001, Op::Append, 5, "ab", a3, 0, "ab"},
      {65001, Op::Append, 6, "ab", a3, 0, "ab" + a3},
      {65001, Op::Append, 6, "ab", "\xE3\x81", 0, "ab\xE3\x81"},
  };
  for (const CopyCase& c : cases) {
    CodePageScope scope(c.codePage);
    char buf[32];
    std::memset(buf, 0x7F, sizeof buf);
    std::memcpy(buf, c.dst.c_str(), c.dst.size() + 1);
    size_t got = 0;
    switch (c.op) {
      case Op::Copy: got = cp::BoundedCopy(buf, c.dstSize, c.src.c_str()); break;
      case Op::CopyN: got = cp::BoundedCopyN(buf, c.dstSize, c.src.data(), c.srcLen); break;
      case Op::Append: got = cp::BoundedAppend(buf, c.dstSize, c.src.c_str()); break;
    }
    std::string label = std::to_string(c.codePage) + " op " + std::to_string(int(c.op)) +
                        " size " + std::to_string(c.dstSize) + " [" + Hex(c.src) + "]";
    EXPECT_EQ(Hex(std::string(buf, strnlen(buf, c.dstSize))), Hex(c.expected)) << label;
    EXPECT_EQ(got, c.expected.size()) << label;
    ASSERT_LT(c.expected.size(), c.dstSize) << label;
    EXPECT_EQ(buf[c.expected.size()], '\0') << label;
    for (size_t i = c.dstSize; i < sizeof buf; ++i)
      ASSERT_EQ(buf[i], 0x7F) << label << ": wrote past the buffer at " << i;
  }
}

TEST(CodePageCopy, ZeroSizeWritesNothing) {
  CodePageScope scope(932);
  char guard = 'g';
  EXPECT_EQ(cp::BoundedCopy(&guard, 0, "abc"), 0u);
  EXPECT_EQ(cp::BoundedCopyN(&guard, 0, "abc", 3), 0u);
  EXPECT_EQ(cp::BoundedAppend(&guard, 0, "abc"), 0u);
  EXPECT_EQ(guard, 'g');
}

TEST(CodePageCopy, WholeCharPrefix) {
  CodePageScope scope(932);
  const char* text = "a\x83\x5c" "b";
  EXPECT_EQ(cp::WholeCharPrefix(text, 2), 1u);
  EXPECT_EQ(cp::WholeCharPrefix(text, 3), 3u);
  EXPECT_EQ(cp::WholeCharPrefix(text, 100), 4u);
  EXPECT_EQ(cp::WholeCharPrefix(text, 2, 100), 1u);  // length ends inside the character
  EXPECT_EQ(cp::WholeCharPrefix(text, 3, 100), 3u);
}

// ---- Case-insensitive compare ----

TEST(CodePageCompare, FoldsAsciiOnlyAndComparesCharactersAsUnits) {
  struct Case {
    int codePage;
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {1252, "Listara", "lISTARA", 0},
      {1252, "abc", "ABD", -1},
      {1252, "ab", "ABC", -1},
      {1252, "abc", "", 1},
      {1252, "_", "A", -1},  // letters fold to lower case: '_' sorts before them
      {1252, "\xC9", "\xE9", -1},  // no folding beyond ASCII
      {1252, "\x83\x41", "\x83\x61", 0},  // single-byte page: every byte is a character
      {932, "\x83\x41", "\x83\x61", -1},  // trail bytes 'A' and 'a' are not folded
      {932, "x\x83\x41Y", "X\x83\x41y", 0},
      {932, "\x82\x60", "\x82\x81", -1},  // full-width A and a differ
      {932, "\xA6", "\x81\x40", -1},      // a double-byte character sorts as one unit
      {932, "\x81\x40", "\xA6", 1},
      {65001, "CAF\xC3\x89", "caf\xC3\x89", 0},
      {65001, "caf\xC3\x89", "caf\xC3\xA9", -1},
  };
  for (const Case& c : cases) {
    CodePageScope scope(c.codePage);
    int r = cp::CompareNoCase(c.a, c.b);
    int sign = (r > 0) - (r < 0);
    EXPECT_EQ(sign, c.sign) << c.codePage << " [" << Hex(c.a) << "] [" << Hex(c.b) << "]";
    int back = cp::CompareNoCase(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << "reversed " << c.codePage;
  }
}

TEST(CodePageCompare, BoundedByBytes) {
  CodePageScope scope(932);
  EXPECT_EQ(cp::CompareNoCaseN("abc", "ABD", 2), 0);
  EXPECT_LT(cp::CompareNoCaseN("abc", "ABD", 3), 0);
  EXPECT_EQ(cp::CompareNoCaseN("ab\x83\x41", "AB\x83\x61", 3), 0);  // limit inside it
  EXPECT_NE(cp::CompareNoCaseN("ab\x83\x41", "AB\x83\x61", 4), 0);
  EXPECT_EQ(cp::CompareNoCaseN("ab", "AB", 10), 0);
  EXPECT_EQ(cp::CompareNoCaseN("xyz", "abc", 0), 0);
}

// ---- Search ----

TEST(CodePageFind, MatchesOnlyAtCharacterBoundaries) {
  struct Case {
    int codePage;
    std::string hay;
    std::string needle;
    int offset;  // -1: not found
  };
  const Case cases[] = {
      {932, "\x83\x5c", "\\", -1},           // '\' is the trail byte of the character
      {932, "\x83\x5c\\", "\\", 2},
      {932, "\x83\x41", "a", -1},            // trail byte 'A' is not a letter here
      {932, "\x83\x41", "A", -1},
      {932, "\x83\x41" "a", "A", 2},
      {932, "\x83\x83\x5c", "\x83\x5c", -1},  // the bytes straddle two characters
      {932, "x\x83\x83\x83\x5c", "\x83\x5c", 3},
      {932, "Fax \x83\x5c\x83\x74\x83\x67 Box", "box", 11},
      {932, "abc", "", 0},
      {932, "ab", "abc", -1},
      {1252, "\x83\x5c", "\\", 1},
      {1252, "Hello World", "WORLD", 6},
      {65001, "caf\xC3\xA9 CAF\xC3\xA9", "CAF\xC3\xA9", 0},
      {65001, "caf\xC3\xA9", "CAF\xC3\x89", -1},
      {65001, "caf\xC3\xA9", "\xA9", -1},
  };
  for (const Case& c : cases) {
    CodePageScope scope(c.codePage);
    const char* hit = cp::FindNoCase(c.hay.c_str(), c.needle.c_str());
    int got = hit ? static_cast<int>(hit - c.hay.c_str()) : -1;
    EXPECT_EQ(got, c.offset) << c.codePage << " [" << Hex(c.hay) << "] in [" << Hex(c.needle) << "]";
  }
}

TEST(CodePageFind, CaseSensitiveForms) {
  CodePageScope scope(932);
  const char* hay = "abcABC\x83\x5c\\";
  EXPECT_EQ(cp::FindMb(hay, "ABC"), hay + 3);
  EXPECT_EQ(cp::FindMb(hay, "aBc"), nullptr);
  EXPECT_EQ(cp::FindMb(hay, "\\"), hay + 8);
  EXPECT_EQ(cp::FindCharMb(hay, '\\'), hay + 8);
  EXPECT_EQ(cp::FindCharMb(hay, 0x835C), hay + 6);
  EXPECT_EQ(cp::FindCharMb(hay, 'C'), hay + 5);
  EXPECT_EQ(cp::FindCharMb(hay, 'z'), nullptr);
  EXPECT_EQ(cp::FindCharMb(hay, 0), hay + std::strlen(hay));
}

// ---- Case conversion in place ----

TEST(CodePageCase, SkipsTrailBytes) {
  struct Case {
    int codePage;
    std::string text;
    std::string lower;
    std::string upper;
  };
  const Case cases[] = {
      {932, "Ab\x83\x41\x83\x61z", "ab\x83\x41\x83\x61z", "AB\x83\x41\x83\x61Z"},
      {932, "\xA6Q", "\xA6q", "\xA6Q"},
      {1252, "Ab\x83\x41\xC9", "ab\x83\x61\xC9", "AB\x83\x41\xC9"},
      {65001, "\xC3\x89Xy", "\xC3\x89xy", "\xC3\x89XY"},
  };
  for (const Case& c : cases) {
    CodePageScope scope(c.codePage);
    std::string lower = c.text, upper = c.text;
    cp::LowerInPlace(lower.data());
    cp::UpperInPlace(upper.data());
    EXPECT_EQ(Hex(lower), Hex(c.lower)) << c.codePage;
    EXPECT_EQ(Hex(upper), Hex(c.upper)) << c.codePage;
  }
}

// ---- Conversions ----

TEST(CodePageConversion, Cp932RoundTripsOfTheAmbiguousCharacters) {
  CodePageScope scope(932);
  for (const std::string ansi : {"\x81\x60", "\x81\x7c", "a\x81\x60z\x81\x7c"}) {
    bool ok = false;
    std::string utf8 = cp::AnsiToUtf8(ansi, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Hex(cp::Utf8ToAnsi(utf8, &ok)), Hex(ansi));
    EXPECT_TRUE(ok);
    std::string utf16 = cp::AnsiToUtf16Le(ansi, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Hex(cp::Utf16LeToAnsi(utf16, &ok)), Hex(ansi));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Hex(cp::Utf16LeToUtf8(utf16)), Hex(utf8));
    EXPECT_EQ(Hex(cp::Utf8ToUtf16Le(utf8)), Hex(utf16));
  }
  // Both Unicode readings of each byte pair come back to it.
  EXPECT_EQ(Hex(cp::Utf8ToAnsi("\xE3\x80\x9C")), Hex("\x81\x60"));  // WAVE DASH
  EXPECT_EQ(Hex(cp::Utf8ToAnsi("\xEF\xBD\x9E")), Hex("\x81\x60"));  // FULLWIDTH TILDE
  EXPECT_EQ(Hex(cp::Utf8ToAnsi("\xE2\x88\x92")), Hex("\x81\x7c"));  // MINUS SIGN
  EXPECT_EQ(Hex(cp::Utf8ToAnsi("\xEF\xBC\x8D")), Hex("\x81\x7c"));  // FULLWIDTH HYPHEN-MINUS
  EXPECT_EQ(Hex(cp::Utf16LeToAnsi(Utf16({0x301C, 0x2212}))), Hex("\x81\x60\x81\x7c"));
}

TEST(CodePageConversion, Cp932Text) {
  CodePageScope scope(932);
  // "A", HIRAGANA A, SO (trail byte '\'), half-width katakana A.
  const std::string ansi = "A\x82\xA0\x83\x5c\xB1";
  const std::string utf8 = "A\xE3\x81\x82\xE3\x82\xBD\xEF\xBD\xB1";
  EXPECT_EQ(Hex(cp::AnsiToUtf8(ansi)), Hex(utf8));
  EXPECT_EQ(Hex(cp::Utf8ToAnsi(utf8)), Hex(ansi));
  EXPECT_EQ(Hex(cp::AnsiToUtf16Le(ansi)), Hex(Utf16({'A', 0x3042, 0x30BD, 0xFF71})));
}

// Into a code page, each UTF-16 unit it cannot hold becomes "?" and so does each
// malformed sequence; from a code page, what cannot be read is dropped.
TEST(CodePageConversion, WhatACodePageCannotHoldBecomesAQuestionMark) {
  const std::string greek = "\xCE\xA3\xCF\x89";       // Sigma omega
  const std::string cyrillic = "\xD0\x96\xD1\x8F";    // Zhe ya
  const std::string japanese = "\xE5\xB1\xB1\xE7\x94\xB0";  // yamada
  const std::string emoji = "\xF0\x9F\x98\x80";       // U+1F600, a surrogate pair
  struct Case {
    int codePage;
    std::string (*fn)(const std::string&, bool*);
    std::string in;
    std::string expected;
    bool ok;
  };
  const Case cases[] = {
      {1252, cp::Utf8ToAnsi, greek + " " + cyrillic + " " + japanese, "?? ?? ??", false},
      {1252, cp::Utf8ToAnsi, "\xC5\x81\xC3\xB3" "d\xC5\xBA", "?\xF3" "d?", false},  // Lodz
      {1252, cp::Utf8ToAnsi, "a" + emoji + "b", "a??b", false},
      {1252, cp::Utf16LeToAnsi, Utf16({0x3A3, 'x', 0x416, 0x5C71, 0xE9}), "?x??\xE9", false},
      {1252, cp::Utf16LeToAnsi, Utf16({'x', 0xD83D, 0xDE00, 'y'}), "x??y", false},
      {1252, cp::Utf16LeToAnsi, Utf16({'x', 0xDE00, 0xD83D}), "x??", false},  // lone surrogates
      {932, cp::Utf8ToAnsi, "a\xE2\x82\xAC" "b", "a?b", false},  // euro sign
      {932, cp::Utf8ToAnsi, "a" + emoji + "b" + japanese, "a??b\x8E\x52\x93\x63", false},
      {932, cp::Utf8ToAnsi, greek + cyrillic, "\x83\xB0\x83\xD6\x84\x47\x84\x91", true},
      {932, cp::Utf16LeToAnsi, Utf16({'x', 0xD83D, 0xDE00, 'y', 0x20AC}), "x??y?", false},
      {65001, cp::Utf8ToAnsi, greek + japanese + emoji, greek + japanese + emoji, true},
      {65001, cp::Utf16LeToAnsi, Utf16({0xD83D, 0xDE00}), emoji, true},
      {65001, cp::Utf16LeToAnsi, Utf16({'a', 0xD800, 'b', 0xDC00}), "a?b?", false},
      // Malformed input: one "?" for each lead byte with what it may take.
      {932, cp::Utf8ToAnsi, "a\xFF" "b", "a?b", false},
      {1252, cp::Utf8ToAnsi, "a\xE3\x81" "b\x80\x80", "a?b??", false},
      {1252, cp::Utf8ToAnsi, "a\xE3\x81", "a?", false},  // ends inside a character
      {65001, cp::Utf8ToAnsi, "a\xC3" "b\xED\xA0\x80", "a?b???", false},
      {932, cp::Utf16LeToAnsi, std::string("a\0b", 3), "a", false},  // odd length: no unit
      // From a code page: dropped.
      {932, cp::AnsiToUtf8, "a\x83", "a", false},                     // ends inside a character
      {932, cp::AnsiToUtf8, "a\x81\x20" "b", "a b", false},           // bad trail byte
      {1252, cp::AnsiToUtf8, "a\x80" "b", "a\xE2\x82\xAC" "b", true},
      {1252, cp::AnsiToUtf8, "a\x81" "b", "ab", false},               // unassigned in 1252
      {65001, cp::AnsiToUtf8, "a\xC3\xA9", "a\xC3\xA9", true},
      {65001, cp::AnsiToUtf8, "a\xC3" "b", "ab", false},
      {65001, cp::Utf8ToUtf16Le, "a\xED\xA0\x80" "b", Utf16({'a', 'b'}), false},
      {65001, cp::Utf16LeToUtf8, Utf16({'a', 0xD800, 'b'}), "ab", false},  // lone surrogate
      {65001, cp::Utf16LeToUtf8, std::string("a\0b", 3), "a", false},      // odd length
      // A cell the converter refuses only after it has taken both bytes: at the
      // end, nothing is read past it; in the middle, what follows is kept.
      {949, cp::AnsiToUtf8, "\xA2\xE8", "", false},
      {949, cp::AnsiToUtf8, "\xA2\xE8" "AB", "AB", false},
      {949, cp::AnsiToUtf8, "\xC7\xD1\xA2\xE8\xC7\xD1" "A", "\xED\x95\x9C\xED\x95\x9C" "A", false},
      {949, cp::AnsiToUtf16Le, "\xA2\xE8", "", false},
      {949, cp::AnsiToUtf16Le, "x\xA2\xE8" "AB", Utf16({'x', 'A', 'B'}), false},
      {932, cp::AnsiToUtf8, "", "", true},
      {932, cp::AnsiToUtf8, "plain ascii", "plain ascii", true},
      {932, cp::AnsiToUtf16Le, "ab", Utf16({'a', 'b'}), true},
  };
  for (const Case& c : cases) {
    CodePageScope scope(c.codePage);
    bool ok = !c.ok;
    EXPECT_EQ(Hex(c.fn(c.in, &ok)), Hex(c.expected)) << c.codePage << " [" << Hex(c.in) << "]";
    EXPECT_EQ(ok, c.ok) << c.codePage << " [" << Hex(c.in) << "]";
  }
}

TEST(CodePageConversion, ExplicitCodePages) {
  CodePageScope scope(932);
  EXPECT_EQ(cp::ToUtf8("\x80\xE9", 1252), "\xE2\x82\xAC\xC3\xA9");
  EXPECT_EQ(Hex(cp::FromUtf8("\xC3\xA9", 1252)), Hex("\xE9"));
  EXPECT_EQ(Hex(cp::FromUtf8("\xE5\xB1\xB1\xC3\xA9", 1252)), Hex("?\xE9"));
  EXPECT_EQ(Hex(cp::FromUtf8("\xC3\xA9\xD0\x96", 1251)), Hex("?\xC6"));
  EXPECT_EQ(Hex(cp::FromUtf8("\xE4\xB8\xAD", 936)), Hex("\xD6\xD0"));
  EXPECT_EQ(Hex(cp::FromUtf8("\xED\x95\x9C", 949)), Hex("\xC7\xD1"));
  EXPECT_EQ(Hex(cp::FromUtf8("\xE4\xB8\xAD", 950)), Hex("\xA4\xA4"));
  EXPECT_EQ(cp::ToUtf8("\xA4\xA4", 950), "\xE4\xB8\xAD");
  EXPECT_EQ(cp::IconvName(932), "CP932");
  EXPECT_EQ(cp::IconvName(1252), "CP1252");
  EXPECT_EQ(cp::IconvName(1251), "CP1251");
  EXPECT_EQ(cp::IconvName(65001), "UTF-8");
}

TEST(CodePageConversion, DescriptorStateDoesNotLeakBetweenCalls) {
  CodePageScope scope(932);
  bool ok = true;
  cp::AnsiToUtf8("a\x83", &ok);  // stops inside a character
  EXPECT_FALSE(ok);
  EXPECT_EQ(cp::AnsiToUtf8("\x83\x5c", &ok), "\xE3\x82\xBD");
  EXPECT_TRUE(ok);
  cp::Utf16LeToUtf8(Utf16({0xD83D}), &ok);  // ends after a high surrogate
  EXPECT_EQ(Hex(cp::Utf16LeToUtf8(Utf16({0x3042}), &ok)), Hex("\xE3\x81\x82"));
  EXPECT_TRUE(ok);
}

TEST(CodePageConversion, ThreadsConvertAtTheSameTime) {
  CodePageScope scope(932);
  const std::string ansi = "Listara \x83\x5c\x83\x74\x83\x67 \x81\x60\x81\x7c";
  const std::string utf8 = cp::AnsiToUtf8(ansi);
  std::vector<int> failures(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        bool ok1 = false, ok2 = false;
        if (cp::AnsiToUtf8(ansi, &ok1) != utf8 || cp::Utf8ToAnsi(utf8, &ok2) != ansi ||
            cp::Utf16LeToAnsi(cp::AnsiToUtf16Le(ansi)) != ansi || !ok1 || !ok2)
          ++failures[t];
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}
