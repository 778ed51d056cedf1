#include "directory/charset/charset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace lst::charset;

namespace {

std::string Hex(const std::string& s) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

struct Converted {
  int result;
  std::string text;  // up to the first zero byte
  bool terminated;   // a zero byte follows the text inside the 512 bytes
};

Converted Convert(int type, const std::string& src, int codePage) {
  char dst[kDirectoryTextSize];
  std::memset(dst, 0x55, sizeof dst);
  int r = ConvertDirectoryText(type, src.c_str(), dst, codePage);
  size_t n = strnlen(dst, sizeof dst);
  return {r, std::string(dst, n), n < sizeof dst};
}

std::string Utf16(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

using Decoder = int (*)(size_t, const void*, size_t, size_t*, void*);

std::u16string Decode(Decoder f, const std::string& src, int* result = nullptr) {
  std::vector<uint8_t> dst(2 * src.size() + 8);
  size_t n = 99;
  int r = f(src.size(), src.data(), dst.size(), &n, dst.data());
  if (result) *result = r;
  std::u16string out;
  for (size_t i = 0; i + 1 < n; i += 2) out += char16_t(dst[i] | dst[i + 1] << 8);
  return out;
}

std::string Encode(int codePage, const std::u16string& text, int* result = nullptr) {
  std::string src = Utf16(text);
  std::vector<char> dst(4 * text.size() + 8);
  size_t n = 99;
  int r = EncodeForCodePage(codePage, src.size(), src.data(), dst.size(), &n, dst.data());
  if (result) *result = r;
  return std::string(dst.data(), n);
}

}  // namespace

// The cases a directory value meets, byte for byte.
TEST(ConvertDirectoryText, GoldenValues) {
  struct Case {
    const char* what;
    int type;
    std::string src;
    int codePage;
    std::string expected;
  } cases[] = {
      {"hiragana a to GB2312", kCharsetShiftJis, "\x82\xA0", 936, "\xA4\xA2"},
      {"hiragana a in 1252", kCharsetShiftJis, "\x82\xA0", 1252, "?"},
      {"half-width katakana from EUC-JP", kCharsetEucJp, "\x8E\xB1", 932, "\xB1"},
      {"Big5 A15A (U+FFFD) in 1252", kCharsetBig5, "x\xA1\x5Ay", 1252, "x?y"},
      {"Big5 copied in 950", kCharsetBig5, "\xA1\x5A\xA4\x40", 950, "\xA1\x5A\xA4\x40"},
      {"a with macron in 1257", kCharsetUtf8, "\xC4\x81", 1257, "\xE2"},
      {"no JIS character: geta mark", kCharsetUtf8, "a\xE0\xB8\x81z", 932, "a\x81\xACz"},
      {"no GB2312 entry", kCharsetUtf8, "abc\xC3\xA9" "d", 936, "abc?d"},
      // What the code page cannot hold: one "?" a UTF-16 unit.
      {"Greek, Cyrillic and Japanese in 1252", kCharsetUtf8,
       "\xCE\xA3\xCF\x89 \xD0\x96\xD1\x8F \xE5\xB1\xB1\xE7\x94\xB0", 1252, "?? ?? ??"},
      {"Lodz in 1252", kCharsetUtf8, "\xC5\x81\xC3\xB3" "d\xC5\xBA", 1252, "?\xF3" "d?"},
      {"Shift_JIS name in 1252", kCharsetShiftJis, "\x8E\x52\x93\x63\xB1", 1252, "???"},
      {"Greek in 1251 (row 1)", kCharsetEucJp, "\xA6\xB2\xA7\xA8", 1251, "?\xC6"},
      {"surrogate pair in 1252", kCharsetUtf8, "a\xED\xA0\xBD\xED\xB8\x80z", 1252, "a??z"},
      {"lone surrogate in 65001", kCharsetUtf8, "a\xED\xA0\x80z", 65001, "a?z"},
      {"four-byte form vanishes", kCharsetUtf8, "a\xF0\x9F\x98\x80z", 1252, "az"},
      {"four-byte form vanishes (Asian page)", kCharsetUtf8, "a\xF0\x9F\x98\x80z", 932, "az"},
      {"type 0", 0, "abc", 1252, ""},
      {"type 8", 8, "\x82\xA0", 932, ""},
      {"copy in 932", kCharsetCopy, "\x82\xA0\xC3", 932, "\x82\xA0\xC3"},
      {"copy in 1252", kCharsetCopy, "\x82\xA0\xC3", 1252, "\x82\xA0\xC3"},
      {"copy in 65001", kCharsetCopy, "\xE3\x81\x82", 65001, "\xE3\x81\x82"},
      {"Shift_JIS copied in 932", kCharsetShiftJis, "\x82\xA0\x83\x41", 932, "\x82\xA0\x83\x41"},
      {"GB2312 copied in 936", kCharsetGb2312, "\xB0\xA1", 936, "\xB0\xA1"},
      {"CP949 copied in 949", kCharsetCp949, "\xB0\xA1", 949, "\xB0\xA1"},
      // Our UTF-8 code page: every decoded value comes out as UTF-8.
      {"Shift_JIS to UTF-8", kCharsetShiftJis, "\x82\xA0\xB1", 65001, "\xE3\x81\x82\xEF\xBD\xB1"},
      {"EUC-JP to UTF-8", kCharsetEucJp, "\xA4\xA2", 65001, "\xE3\x81\x82"},
      {"GB2312 to UTF-8", kCharsetGb2312, "\xB0\xA1", 65001, "\xE5\x95\x8A"},
      {"Big5 to UTF-8", kCharsetBig5, "\xA4\x40", 65001, "\xE4\xB8\x80"},
      {"CP949 to UTF-8", kCharsetCp949, "\xB0\xA1", 65001, "\xEA\xB0\x80"},
      {"UTF-8 stays UTF-8", kCharsetUtf8, "caf\xC3\xA9 \xE3\x81\x82", 65001,
       "caf\xC3\xA9 \xE3\x81\x82"},
      // Between the Asian pages.
      {"EUC-JP to Shift_JIS", kCharsetEucJp, "\xA4\xA2\xB0\xA1", 932, "\x82\xA0\x88\x9F"},
      {"GB2312 to Big5", kCharsetGb2312, "\xD2\xBB", 950, "\xA4\x40"},
      {"CP949 hangul to Shift_JIS: geta", kCharsetCp949, "\xB0\xA1", 932, "\x81\xAC"},
      {"UTF-8 to CP949", kCharsetUtf8, "\xEA\xB0\x80", 949, "\xB0\xA1"},
      {"Cyrillic UTF-8 in 1251 (system conversion)", kCharsetUtf8, "\xD0\x96", 1251, "\xC6"},
      {"Cyrillic Shift_JIS in 1251 (row 1)", kCharsetShiftJis, "\x84\x47", 1251, "\xC6"},
      {"other single-byte page uses row 2", kCharsetGb2312, "a\xA8\xA6z", 1255, "a\xE9z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Converted r = Convert(c.type, c.src, c.codePage);
    EXPECT_NE(r.result, 0);
    EXPECT_EQ(Hex(r.text), Hex(c.expected));
    EXPECT_TRUE(r.terminated);
  }
}

// A UTF-8 value shown in a non-Asian page goes through the system conversion,
// which reports the bytes written with the terminating zero.
TEST(ConvertDirectoryText, Utf8InNonAsianPageReturnsByteCount) {
  EXPECT_EQ(Convert(kCharsetUtf8, "caf\xC3\xA9", 1252).result, 5);
  EXPECT_EQ(Convert(kCharsetUtf8, "caf\xC3\xA9", 65001).result, 6);
  EXPECT_EQ(Convert(kCharsetUtf8, "", 1252).result, 1);
  // An unmappable character counts as its "?".
  Converted r = Convert(kCharsetUtf8, "a\xE3\x81\x82" "b", 1252);
  EXPECT_EQ(r.text, "a?b");
  EXPECT_EQ(r.result, 4);
}

TEST(ConvertDirectoryText, LengthLimits) {
  // 255 characters decode; a 256th does not fit the working text.
  std::string kana255, kana256;
  for (int i = 0; i < 255; ++i) kana255 += "\x82\xA0";
  kana256 = kana255 + "\x82\xA0";
  EXPECT_EQ(Convert(kCharsetShiftJis, kana255, 936).result, 1);
  EXPECT_EQ(Convert(kCharsetShiftJis, kana255, 936).text.size(), 510u);
  EXPECT_EQ(Convert(kCharsetShiftJis, kana256, 936).result, 0);
  EXPECT_EQ(Convert(kCharsetShiftJis, kana256, 936).text, "");
  std::string ascii511(511, 'a'), ascii512(512, 'a');
  EXPECT_EQ(Convert(kCharsetUtf8, ascii511.substr(0, 255), 1252).text.size(), 255u);
  EXPECT_EQ(Convert(kCharsetUtf8, ascii511.substr(0, 256), 1252).result, 0);

  // Copied values longer than 511 bytes are cut at a whole character.
  std::string sjis600;
  for (int i = 0; i < 300; ++i) sjis600 += "\x82\xA0";
  Converted cut = Convert(kCharsetShiftJis, "a" + sjis600, 932);
  EXPECT_EQ(cut.result, 1);
  EXPECT_EQ(cut.text.size(), 511u);
  EXPECT_EQ(cut.text.substr(509), "\x82\xA0");
  EXPECT_EQ(Convert(kCharsetCopy, "a" + sjis600, 932).text.size(), 511u);
  EXPECT_EQ(Convert(kCharsetCopy, sjis600, 932).text.size(), 510u);
  EXPECT_EQ(Convert(kCharsetCopy, ascii512, 1252).text.size(), 511u);
  std::string utf8;
  for (int i = 0; i < 200; ++i) utf8 += "\xE3\x81\x82";
  EXPECT_EQ(Convert(kCharsetCopy, utf8, 65001).text.size(), 510u);
}

TEST(ConvertDirectoryText, TooLongForUtf8OutputFails) {
  // 200 kana fit the working text but not 511 bytes of UTF-8.
  std::string kana;
  for (int i = 0; i < 200; ++i) kana += "\x82\xA0";
  Converted r = Convert(kCharsetShiftJis, kana, 65001);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.text, "");
  std::string kana170;
  for (int i = 0; i < 170; ++i) kana170 += "\x82\xA0";
  EXPECT_EQ(Convert(kCharsetShiftJis, kana170, 65001).text.size(), 510u);
}

TEST(CharsetDecoders, Utf8) {
  EXPECT_EQ(Decode(DecodeUtf8, "a\xC3\xA9\xE3\x81\x82"), u"a\u00E9\u3042");
  // Stray continuation bytes and four-byte forms give nothing.
  EXPECT_EQ(Decode(DecodeUtf8, "a\x80\xBF" "b\xF0\x9F\x98\x80" "c"), u"abc");
  // An overlong zero is not a character; the text goes on.
  EXPECT_EQ(Decode(DecodeUtf8, std::string("a\xC0\x80" "b")), u"ab");
  // A cut sequence takes zeros past the end, never reading further.
  EXPECT_EQ(Decode(DecodeUtf8, "a\xC3"), u"a\u00C0");
}

TEST(CharsetDecoders, ShiftJis) {
  // Arithmetic across the lead ranges, katakana, JIS X 0212 fallback.
  EXPECT_EQ(Decode(DecodeShiftJis, "\x81\x40\x88\x9F\x9F\xFC\xE0\x40\xEA\xA4"),
            u"\u3000\u4E9C\u6ECC\u6F3E\u7199");
  EXPECT_EQ(Decode(DecodeShiftJis, "\xA1\xDF"), u"\uFF61\uFF9F");
  EXPECT_EQ(Decode(DecodeShiftJis, "\x85\x9F"), u"\u00C1");  // JIS X 0212 2A21
  // The six cells that follow code page 932.
  EXPECT_EQ(Decode(DecodeShiftJis, "\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92\x81\xCA"),
            u"\uFF5E\u2225\uFF0D\uFFE0\uFFE1\uFFE2");
  // Codes outside the JIS rows: geta mark; an empty cell: dropped.
  EXPECT_EQ(Decode(DecodeShiftJis, "\xF0\x40" "a\x80\x40" "b"), u"\u3013a\u3013b");
  EXPECT_EQ(Decode(DecodeShiftJis, "a\x84\xBF" "b"), u"ab");
  // No NEC row 13.
  EXPECT_EQ(Decode(DecodeShiftJis, "a\x87\x40" "b"), u"ab");
  // A lead byte at the end pairs with the terminating zero.
  EXPECT_EQ(Decode(DecodeShiftJis, "a\x82"), u"a\u3013");
}

TEST(CharsetDecoders, EucJp) {
  EXPECT_EQ(Decode(DecodeEucJp, "\xA4\xA2\x8E\xB1\x8F\xAA\xA1"), u"\u3042\uFF71\u00C1");
  // Invalid sequences give nothing and the text goes on.
  EXPECT_EQ(Decode(DecodeEucJp, "a\xA4\x41" "b\x8F\xA1\x41" "c\x90" "d\x8E\x41" "e"),
            u"abcde");
  // No JIS X 0212 fallback for a two-byte code.
  EXPECT_EQ(Decode(DecodeEucJp, "a\xAA\xA1" "b"), u"ab");
}

TEST(CharsetDecoders, TableEncodings) {
  struct Case {
    const char* what;
    Decoder f;
    std::string src;
    std::u16string expected;
  } cases[] = {
      {"GB2312 hanzi", DecodeGb2312, "\xB0\xA1\xD2\xBB", u"\u554A\u4E00"},
      {"GB2312 own values", DecodeGb2312, "\xA1\xA4\xA1\xAA", u"\u30FB\u2015"},
      {"GB2312 user-defined rows", DecodeGb2312, "\xAA\xA1\xAF\xFE", u"\uE000\uE233"},
      {"GB2312 unassigned cells", DecodeGb2312, "\xA2\xAB\xA2\xE3\xA6\xD9\xD7\xFE",
       u"\uE766\uE76C\uE78D\uE814"},
      {"GB2312 bad trail keeps the rest", DecodeGb2312, "a\xB0\x41" "b\x80" "c\xFF" "d",
       u"abcd"},
      {"CP949", DecodeUhc, "\xB0\xA1\x81\x41", u"\uAC00\uAC02"},
      {"CP949 A2E6/A2E7 have no character", DecodeUhc, "a\xA2\xE6\xA2\xE7" "b", u"ab"},
      {"CP949 gap in the trail range", DecodeUhc, "a\x81\x5B" "b", u"ab"},
      {"Big5", DecodeBig5, "\xA4\x40\xA1\x40", u"\u4E00\u3000"},
      {"Big5 values of the consortium table", DecodeBig5,
       "\xA1\x45\xA1\xE3\xA2\x44\xA1\xC3\xA2\xCC", u"\u2022\u223C\u00A5\uFFFD\uFFFD"},
      {"Big5 outside the table", DecodeBig5, "a\xC6\xA1\xF9\xFE\xA3\xE1" "b", u"ab"},
      {"lead at the end", DecodeBig5, "a\xA4", u"a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.f, c.src), c.expected);
  }
}

TEST(CharsetDecoders, DestinationTooSmall) {
  uint8_t dst[4];
  size_t n = 99;
  for (Decoder f : {DecodeUtf8, DecodeShiftJis, DecodeEucJp, DecodeGb2312, DecodeUhc,
                    DecodeBig5}) {
    EXPECT_EQ(f(2, "ab", 4, &n, dst), 1);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(f(3, "abc", 4, &n, dst), 0);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(f(1, "a", 1, &n, dst), 0);
  }
}

TEST(CharsetEncoders, ByCodePage) {
  struct Case {
    int codePage;
    std::u16string text;
    std::string expected;
  } cases[] = {
      {932, u"a\u3042\uFF71", "a\x82\xA0\xB1"},
      {932, u"\u00C1", "\x85\x9F"},                    // JIS X 0212 written at its row and cell
      {932, u"\uFF60", "\x81\xAC"},                    // not a half-width katakana
      {932, u"\u20AC\u0E01", "\x81\xAC\x81\xAC"},      // neither JIS table
      {932, u"\u00A2\u00A3\u00AC\u2014\u2016\u2212\u301C",
       "\x81\x91\x81\x92\x81\xCA\x81\x5C\x81\x61\x81\x7C\x81\x60"},
      {932, u"\uFF5E\u2225\uFF0D", "\x81\x60\x81\x61\x81\x7C"},
      {936, u"\u554A\u30FB\u2015\uE000", "\xB0\xA1\xA1\xA4\xA1\xAA\xAA\xA1"},
      {936, u"a\u00E9\u00B7\u0391\u2014b", "a????b"},  // nothing from U+0080 to U+2014
      {949, u"\uAC00a\u20AC", "\xB0\xA1" "a?"},
      {950, u"\u4E00\uFFFD\u2022\u2027", "\xA4\x40\xA1\x5A\xA1\x45?"},
      {1250, u"\u0151\u20AC", "\xF5\x80"},
      {1251, u"\u0416", "\xC6"},
      {1252, u"\u00E9\u20AC\u3042\u0081", "\xE9\x80??"},
      {1252, u"\u03A3\u0416\u5C71\xD83D\xDE00\xDC00", "??????"},  // one "?" a unit
      {1253, u"\u03A9", "\xD9"},
      {1254, u"\u011F", "\xF0"},
      {1257, u"\u0101", "\xE2"},
      {1255, u"\u00E9\u05D0", "\xE9?"},                // other pages: the 1252 row
      {65001, u"\u00E9\u3042\xD83D\xDE00\xD800", "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    int r = 0;
    EXPECT_EQ(Hex(Encode(c.codePage, c.text, &r)), Hex(c.expected));
    EXPECT_EQ(r, 1);
  }
}

TEST(CharsetEncoders, ZeroUnitsAndSizes) {
  // A unit 0 is written as a zero byte, also after the text.
  for (int cp : {932, 936, 949, 950, 1252, 65001}) {
    SCOPED_TRACE(cp);
    EXPECT_EQ(Encode(cp, std::u16string(u"a\0b\0", 4)), std::string("a\0b\0", 4));
  }
  char dst[8];
  size_t n = 99;
  std::string two = Utf16(u"\u3042\u3042");
  EXPECT_EQ(EncodeShiftJis(two.size(), two.data(), 3, &n, dst), 0);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(EncodeGb2312(two.size(), two.data(), 3, &n, dst), 0);
  EXPECT_EQ(EncodeUtf8(two.size(), two.data(), 5, &n, dst), 0);
  EXPECT_EQ(n, 3u);
  // Shift_JIS: a source shorter than one unit gives nothing.
  EXPECT_EQ(EncodeShiftJis(1, "a", 8, &n, dst), 1);
  EXPECT_EQ(n, 0u);
  // The table encoders count an odd byte as a unit.
  EXPECT_EQ(EncodeBig5(1, "a", 8, &n, dst), 1);
  EXPECT_EQ(n, 1u);
  // Single-byte: missing rows and a destination smaller than the units fail.
  for (int row : {-1, 5, 6, 8}) EXPECT_EQ(EncodeSingleByte(row, 2, "a\0", 8, &n, dst), 0);
  EXPECT_EQ(EncodeSingleByte(2, two.size(), two.data(), 1, &n, dst), 0);
  EXPECT_EQ(EncodeSingleByte(2, two.size(), two.data(), 2, &n, dst), 1);
  EXPECT_EQ(std::string(dst, n), "??");
}

// Every cell of every table reads back to itself, except the cells the tables
// deliberately share or leave out; catches generator faults.
TEST(CharsetTables, CellsRoundTrip) {
  struct Grid {
    const char* what;
    Decoder decode;
    int codePage;
    unsigned leadLo, leadHi, trailLo, trailHi;
    size_t expectedMisses;
  } grids[] = {
      // GB2312: U+0080-U+2014 has no reverse entries
      {"GB2312", DecodeGb2312, 936, 0xA1, 0xF7, 0xA1, 0xFE, 0},
      {"CP949", DecodeUhc, 949, 0x81, 0xFD, 0x41, 0xFE, 0},
      // Big5: six more cells give U+FFFD, which encodes as A15A
      {"Big5", DecodeBig5, 950, 0xA1, 0xF9, 0x40, 0xFE, 6},
      // Shift_JIS: 81B5 reads as JIS X 0212 2237, the ASCII tilde, written back
      // as one byte
      {"Shift_JIS", DecodeShiftJis, 932, 0x81, 0xEF, 0x40, 0xFC, 1},
  };
  for (const auto& g : grids) {
    SCOPED_TRACE(g.what);
    size_t cells = 0, misses = 0, excluded = 0;
    for (unsigned lead = g.leadLo; lead <= g.leadHi; ++lead) {
      if (g.codePage == 932 && lead >= 0xA0 && lead <= 0xDF) continue;
      for (unsigned trail = g.trailLo; trail <= g.trailHi; ++trail) {
        if (g.codePage == 932 && trail == 0x7F) continue;  // not a trail byte
        char src[2] = {char(lead), char(trail)};
        std::u16string u = Decode(g.decode, std::string(src, 2));
        if (u.size() != 1 || (g.codePage == 932 && u[0] == 0x3013)) continue;
        ++cells;
        if (g.codePage == 936 && u[0] >= 0x80 && u[0] <= 0x2014) {
          ++excluded;
          continue;
        }
        std::string back = Encode(g.codePage, u);
        if (g.codePage == 932 && back == "\x81\xAC") back.clear();
        if (back != std::string(src, 2)) {
          ++misses;
          if (misses > g.expectedMisses) ADD_FAILURE() << std::hex << lead << trail;
        }
      }
    }
    EXPECT_EQ(misses, g.expectedMisses);
    EXPECT_GT(cells, 6000u);
    if (g.codePage == 936) {
      EXPECT_EQ(cells, 87u * 94u);
    }
  }
}
