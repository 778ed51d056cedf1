/*
 * Table-driven checks of IsBlankField and HasNonKatakanaChars. Each case names a code page, a byte
 * string and the expected answer. The loop runs the call with that code page in force, so the same
 * bytes can be judged differently under different code pages.
 */
#include "common/blank_text.h"

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace {

using lst::test::CodePageScope;

// cp is the code page a case runs under; text is passed on as raw bytes in that code page.
struct Case {
  int cp;
  const char* text;
  bool expected;
};

TEST(IsBlankField, Cases) {
  // An empty string is not blank. The same two bytes count as blank under 932, but not under 1252
  // or 936.
  const Case cases[] = {
      {1252, "", false},
      {1252, " ", true},
      {1252, "   ", true},
      {1252, " a ", false},
      {932, "\x81\x40", true},
      {932, " \x81\x40 ", true},
      {932, "\x81\xC0", true},
      {932, "\x81\x41", false},
      {932, "\x82\x40", false},
      {1252, "\x81\x40", false},
      {936, "\xA1\xA1 ", true},      // U+3000 in GBK
      {936, "\x81\x40", false},      // a real character there
      {949, "\xA1\xA1", true},
      {65001, "\xE3\x80\x80 ", true},
      {65001, "\xE3\x80\x81", false},
  };
  for (const auto& c : cases) {
    // The scope lasts for one iteration, so each case sees only its own code page.
    CodePageScope scope(c.cp);
    EXPECT_EQ(lst::IsBlankField(c.text), c.expected) << c.cp << " [" << c.text << "]";
  }
}

TEST(HasNonKatakanaChars, Cases) {
  // Empty text and a lone space give false, since they hold no character outside the accepted set.
  const Case cases[] = {
      {932, "", false},
      {932, "\x83\x40\x83\x96 \x81\x5B", false},  // small a, small ke, space, long vowel
      {932, "\x83\x7F", true},
      {932, "\x83\x97", true},
      {932, "\x82\xA0", true},  // hiragana
      {932, "a", true},
      {932, "\x83\x5C", false},  // "so": trail byte 0x5C
      {65001, "\xE3\x82\xA1\xE3\x83\xBC \xE3\x83\xB6", false},
      {65001, "\xE3\x81\x82", true},
      {65001, "A", true},
      {1252, " ", false},
      {1252, "e", true},
  };
  for (const auto& c : cases) {
    CodePageScope scope(c.cp);
    EXPECT_EQ(lst::HasNonKatakanaChars(c.text), c.expected) << c.cp << " [" << c.text << "]";
  }
}

}  // namespace
