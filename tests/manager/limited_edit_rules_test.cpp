// The input rules of the limited edit fields under 932, 1252 and 65001.
#include "manager/editors/limited_edit_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "tests/harness/harness.h"

namespace {

using namespace lst::mngr;
using lst::test::CodePageScope;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kSjisA = "\x82\xA0";          // a double-byte character of 932
const std::string kUtf3 = "\xE3\x81\x82";       // a three-byte character of 65001
const std::string kUtf4 = "\xF0\x9F\x98\x80";   // a four-byte one

struct TypedCase {
  int cp;
  std::string text, selected;
  std::string ch;  // UTF-8; text and selected are ANSI
  EditLimit limit;
  bool passes;
};

TEST(LimitedEditRules, TypedCharacter) {
  const TypedCase cases[] = {
      // 31 single bytes of 32: one more single byte, no double-byte character.
      {932, Repeat("a", 31), "", "b", ByteLimit(32), true},
      {932, Repeat("a", 31), "", "\xE3\x81\x82", ByteLimit(32), false},
      {932, Repeat("a", 30), "", "\xE3\x81\x82", ByteLimit(32), true},
      {932, Repeat("a", 32), "", "b", ByteLimit(32), false},
      // Full, the last two bytes selected: a double-byte character fits over them.
      {932, Repeat("a", 30) + kSjisA, kSjisA, "\xE3\x81\x84", ByteLimit(32), true},
      {932, Repeat("a", 32), "a", "\xE3\x81\x84", ByteLimit(32), false},
      // A one-byte 0x80+ character of 1252 at limit - 1 passes; one 1252 lacks never.
      {1252, Repeat("a", 31), "", "\xC3\xA9", ByteLimit(32), true},
      {1252, "", "", "\xE3\x81\x82", ByteLimit(32), false},
      {65001, Repeat("a", 29), "", "\xE3\x81\x82", ByteLimit(32), true},
      {65001, Repeat("a", 30), "", "\xE3\x81\x82", ByteLimit(32), false},
      // Group names: the 21st character is refused, one- or double-byte.
      {932, Repeat(kSjisA, 20), "", "a", GroupNameLimit(20), false},
      {932, Repeat("a", 20), "", "\xE3\x81\x82", GroupNameLimit(20), false},
      {932, Repeat(kSjisA, 19), "", "\xE3\x81\x82", GroupNameLimit(20), true},
      {932, Repeat(kSjisA, 20), kSjisA, "b", GroupNameLimit(20), true},
      // ... and never past 64 bytes under 65001.
      {65001, Repeat(kUtf4, 16), "", "a", GroupNameLimit(20), false},
      {65001, Repeat(kUtf3, 19), "", "\xE3\x81\x82", GroupNameLimit(20), true},
      {65001, Repeat(kUtf3, 20), "", "a", GroupNameLimit(20), false},
  };
  for (const auto& c : cases) {
    CodePageScope scope(c.cp);
    EditText t = MeasureEdit(c.text, c.selected);
    EXPECT_EQ(TypedCharPasses(t, AnsiOfChar(c.ch).size(), c.limit), c.passes)
        << c.cp << " bytes " << c.text.size() << " ch " << c.ch;
  }
}

struct PasteCase {
  int cp;
  std::string text, selected, pasted;
  EditLimit limit;
  size_t kept;
};

TEST(LimitedEditRules, Paste) {
  const PasteCase cases[] = {
      // 40 bytes of double-byte characters into an empty field: whole characters only.
      {932, "", "", Repeat(kSjisA, 20), ByteLimit(32), 32},
      {932, "", "", Repeat(kSjisA, 20), ByteLimit(31), 30},
      {932, Repeat("a", 31), "", kSjisA + "b", ByteLimit(32), 0},
      {932, Repeat("a", 29), "", kSjisA + kSjisA, ByteLimit(32), 2},
      {932, Repeat("a", 32), "", "b", ByteLimit(32), 0},
      {932, Repeat("a", 32), "aaaa", Repeat(kSjisA, 5), ByteLimit(32), 4},
      {932, "", "", Repeat("a", 10), ByteLimit(32), 10},
      {65001, Repeat("a", 26), "", Repeat(kUtf3, 3), ByteLimit(32), 6},
      {932, "", "", Repeat(kSjisA, 30), GroupNameLimit(20), 40},
      {932, Repeat("a", 15), "", Repeat(kSjisA, 10), GroupNameLimit(20), 10},
      {932, Repeat("a", 20), "", "b", GroupNameLimit(20), 0},
      {932, Repeat("a", 20), "aaa", Repeat("b", 9), GroupNameLimit(20), 3},
      {65001, "", "", Repeat(kUtf4, 20), GroupNameLimit(20), 64},
      // A line break is two bytes and goes in whole or not at all.
      {1252, Repeat("a", 254), "", "b\r\nc", ByteLimit(256), 1},
      {1252, Repeat("a", 253), "", "b\r\nc", ByteLimit(256), 3},
  };
  for (const auto& c : cases) {
    CodePageScope scope(c.cp);
    EXPECT_EQ(PastedPrefix(c.pasted, MeasureEdit(c.text, c.selected), c.limit), c.kept)
        << c.cp << " held " << c.text.size() << " pasted " << c.pasted.size();
  }
}

TEST(LimitedEditRules, TruncateAtByteLimit) {
  struct Case {
    int cp;
    std::string text;
    int size;
    int result;
    std::string cut;
  };
  const Case cases[] = {
      {932, Repeat("a", 32), 33, 0, Repeat("a", 32)},
      {932, Repeat("a", 33), 33, 1, Repeat("a", 32)},
      {932, Repeat("a", 31) + kSjisA, 33, 1, Repeat("a", 31)},
      {932, Repeat("a", 30) + kSjisA + "b", 33, 1, Repeat("a", 30) + kSjisA},
      {1252, Repeat("\xE9", 70), 65, 1, Repeat("\xE9", 64)},
      {65001, Repeat("a", 31) + kUtf3, 33, 1, Repeat("a", 31)},
      {65001, "", 33, 0, ""},
      {1252, Repeat("a", 255) + "\r\nb", 257, 1, Repeat("a", 255)},  // never half a line break
      {1252, Repeat("a", 254) + "\r\nb", 257, 1, Repeat("a", 254) + "\r\n"},
  };
  for (const auto& c : cases) {
    CodePageScope scope(c.cp);
    std::string buf = c.text;
    EXPECT_EQ(TruncateAtByteLimit(buf.data(), c.size), c.result) << c.cp << " " << c.text.size();
    EXPECT_EQ(std::string(buf.c_str()), c.cut) << c.cp << " " << c.text.size();
  }
}

// The record's CR LF and the window's LF; a lone CR or LF from elsewhere is a
// line break too, and double-byte characters pass unchanged.
TEST(LimitedEditRules, LineBreaks) {
  CodePageScope scope(932);
  const std::string mixed = "a\r\nb\nc\rd" + kSjisA + "\r\n\r\n";
  EXPECT_EQ(CrLfLineBreaks(mixed), "a\r\nb\r\nc\r\nd" + kSjisA + "\r\n\r\n");
  EXPECT_EQ(LfLineBreaks(mixed), "a\nb\nc\nd" + kSjisA + "\n\n");
}

}  // namespace
