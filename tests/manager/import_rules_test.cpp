// The rules every import path shares: display-name composition,
// the exchange line and the sending-option mapping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "manager/import/device_lists.h"
#include "manager/import/import.h"
#include "manager/import/store_writer.h"
#include "tests/harness/harness.h"

namespace {
using lst::test::CodePageScope;

// Zero-fills the record so every field left unset is an empty string, then copies the four name
// parts. strcpy relies on each part fitting its field.
ContactRecord Named(const char* prefix, const char* first, const char* last, const char* suffix) {
  ContactRecord r;
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.Prefix, prefix);
  std::strcpy(r.FirstName, first);
  std::strcpy(r.LastName, last);
  std::strcpy(r.Suffix, suffix);
  return r;
}

// Under 1252 the order is prefix, first, last, suffix. Under 932 the last name comes before the
// first, giving "Dr Lee Ann Jr". Empty parts add nothing, except that a lone suffix keeps its
// leading space: " Jr".
TEST(ComposeDisplayName, OrderFollowsCodePage) {
  struct {
    int cp;
    const char *prefix, *first, *last, *suffix, *expected;
  } cases[] = {
      {1252, "Dr", "Ann", "Lee", "Jr", "Dr Ann Lee Jr"},
      {932, "Dr", "Ann", "Lee", "Jr", "Dr Lee Ann Jr"},
      {65001, "", "Ann", "", "", "Ann"},
      {1252, "", "", "Lee", "", "Lee"},
      {1252, "", "", "", "Jr", " Jr"},
  };
  for (const auto& c : cases) {
    CodePageScope scope(c.cp);
    ContactRecord r = Named(c.prefix, c.first, c.last, c.suffix);
    lst::mngr::ComposeDisplayName(&r);
    EXPECT_STREQ(r.DisplayName, c.expected) << c.cp << " " << c.expected;
  }
}

// A DisplayName that is already set is left alone. In the widest case the first name is 16
// two-byte characters (32 bytes) and the last is 15 of them plus "ab" (32 bytes). Under 932 the
// last name goes first: 5 + 32 + 1 + 32 + 3 = 73 bytes.
TEST(ComposeDisplayName, KeepsAStoredNameAndFillsWholeCharacters) {
  CodePageScope scope(932);
  ContactRecord r = Named("", "A", "B", "");
  std::strcpy(r.DisplayName, "Kept");
  lst::mngr::ComposeDisplayName(&r);
  EXPECT_STREQ(r.DisplayName, "Kept");

  // The widest names: "Prof " + 32 + " " + 32 + " Sr" = 73 bytes, all whole.
  std::string kanji;
  for (int i = 0; i < 16; ++i) kanji += "\x93\xFA";
  r = Named("Prof", kanji.c_str(), (kanji.substr(2) + "ab").c_str(), "Sr");
  lst::mngr::ComposeDisplayName(&r);
  EXPECT_EQ(std::string(r.DisplayName), "Prof " + kanji.substr(2) + "ab " + kanji + " Sr");
}

std::string Line(std::initializer_list<std::string> fields) {
  std::string s;
  for (const auto& f : fields) s += f + "/*/";
  return s;
}

TEST(ExchangeLine, NameTestEscapesAndSeparators) {
  CodePageScope scope(1252);
  // r is reused across cases, and its DisplayName is checked only when the line was kept.
  ContactRecord r;
  struct {
    std::string line;
    bool wab;
    bool kept;
    const char* display;
  } cases[] = {
      {Line({"Ann", "Lee", "", "", "", "", "", "", "", "", "", ""}), false, true, "Ann Lee"},
      {Line({"", "Smith", "", "", "", "", "", "", "", "", "", ""}), false, true, "Smith"},
      {Line({"   ", "Smith", "", "", "", "", "", "", "", "", "", ""}), false, false, ""},
      {Line({"", "", "", "", "", "", "", "", "", "", "Shown", ""}), false, false, ""},
      // Eleven fields and the twelfth without its separator.
      {Line({"Ann", "Lee", "", "", "", "", "", "", "", "", "Shown"}) + "7", false, false, ""},
      {Line({"a/ */b", "Lee", "", "", "", "", "", "", "", "", "", ""}), false, true, "a/*/b Lee"},
      {Line({"Ann", "Lee", "", "", "", "", "", "", "", "", "", ""}) + std::string(2100, 'x'), false,
       false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lst::mngr::ParseExchangeLine(c.line, c.wab, &r), c.kept) << c.line.substr(0, 60);
    if (c.kept) {
      EXPECT_STREQ(r.DisplayName, c.display);
    }
  }
}

// Field 8 is the notes field. With wab true under 932, the pair 0xDB 0xDB between single-byte
// characters becomes "\r\n". With wab false the notes are copied as they are.
TEST(ExchangeLine, NotesBreaksAndBoundedFields) {
  CodePageScope scope(932);
  ContactRecord r;
  std::string notes = "x\xDB\xDBy";
  ASSERT_TRUE(lst::mngr::ParseExchangeLine(
      Line({"Ann", "Lee", "", "", "", "", "", notes, "", "", "", ""}), true, &r));
  EXPECT_STREQ(r.Notes, "x\r\ny");
  ASSERT_TRUE(lst::mngr::ParseExchangeLine(
      Line({"Ann", "Lee", "", "", "", "", "", notes, "", "", "", ""}), false, &r));
  EXPECT_STREQ(r.Notes, notes.c_str());
  // A trail byte 0xDB followed by 0xDB is not a break pair.
  ASSERT_TRUE(lst::mngr::ParseExchangeLine(
      Line({"Ann", "Lee", "", "", "", "", "", "\x88\xDB\xDB", "", "", "", ""}), true, &r));
  EXPECT_STREQ(r.Notes, "\x88\xDB\xDB");
  // Where 0xDB is a lead byte the pair between whole characters is still a break.
  for (int page : {936, 949, 950}) {
    CodePageScope other(page);
    ASSERT_TRUE(lst::mngr::ParseExchangeLine(
        Line({"Ann", "Lee", "", "", "", "", "", "\xD6\xD0\xDB\xDB\xCE\xC4", "", "", "", ""}), true,
        &r));
    EXPECT_STREQ(r.Notes, "\xD6\xD0\r\n\xCE\xC4") << page;
  }

  // 40 bytes of a first name into 32: cut at a whole double-byte character.
  std::string first = "a";
  for (int i = 0; i < 20; ++i) first += "\x93\xFA";
  std::string display(120, 'd');
  ASSERT_TRUE(lst::mngr::ParseExchangeLine(
      Line({first, "Lee", "", "", "", "", "", "", "", "", display, "123456789"}), false, &r));
  EXPECT_EQ(std::strlen(r.FirstName), 31u);
  EXPECT_EQ(std::strlen(r.DisplayName), 80u);
  EXPECT_STREQ(r.OneTouchId, "12345");
}

// With the device flag set, some codes pass through (OverseaCalls, LineMonitor, OptionType).
// Others are converted: ECM 2→1, Attenuation 9→1, ShortProtocol 3→0, TransmissionType 0→1,
// LineSelection 0→2, FaxMode 2→1, Resolution 3→2, Compression 4→3, PageWidth 140→1.
TEST(SendingOptions, ConvertedAndAsStored) {
  ContactRecord r;
  std::memset(&r, 0, sizeof r);
  //                 OC ECM PTR Att SP LM TT LS FM OT Res Cmp PW
  int32_t device[] = {1, 2, 1, 9, 3, 4, 0, 0, 2, 6, 3, 4, 140};
  lst::mngr::MapSendingOptions(device, true, &r);
  EXPECT_EQ(r.OverseaCalls, 1);
  EXPECT_EQ(r.ErrorCorrectionMode, 1);
  EXPECT_EQ(r.PrintTransmissionReport, 1);
  EXPECT_EQ(r.Attenuation, 1);
  EXPECT_EQ(r.ShortProtocol, 0);
  EXPECT_EQ(r.LineMonitor, 4);
  EXPECT_EQ(r.TransmissionType, 1);
  EXPECT_EQ(r.LineSelection, 2);
  EXPECT_EQ(r.FaxMode, 1);
  EXPECT_EQ(r.OptionType, 6);
  EXPECT_EQ(r.Resolution, 2);
  EXPECT_EQ(r.Compression, 3);
  EXPECT_EQ(r.PageWidth, 1);

  int32_t stored[] = {5, 7, 8, 0, 1, 4, 7, 2, 9, 6, 4, 0, 30};
  // Without the flag most values are copied as they are. Resolution 4 and Compression 0 still
  // become 0, and PageWidth 30 becomes 2.
  lst::mngr::MapSendingOptions(stored, false, &r);
  EXPECT_EQ(r.OverseaCalls, 5);
  EXPECT_EQ(r.ErrorCorrectionMode, 7);
  EXPECT_EQ(r.TransmissionType, 7);
  EXPECT_EQ(r.LineSelection, 2);
  EXPECT_EQ(r.FaxMode, 9);
  EXPECT_EQ(r.Resolution, 0);  // 1..3 only, in both settings
  EXPECT_EQ(r.Compression, 0);
  EXPECT_EQ(r.PageWidth, 2);
  // The same stored values read with the device flag set fall to 0 where they are not device codes
  // (TransmissionType 7, ECM 7, FaxMode 9), and LineSelection 2 becomes 1.
  lst::mngr::MapSendingOptions(stored, true, &r);
  EXPECT_EQ(r.TransmissionType, 0);
  EXPECT_EQ(r.ErrorCorrectionMode, 0);
  EXPECT_EQ(r.LineSelection, 1);
  EXPECT_EQ(r.FaxMode, 0);
}
}  // namespace
