// The contact sheet's values: the record mapping both ways, the display-name
// choices, the composed name and the checks on OK.
#include "manager/editors/contact_pages.h"

#include <gtest/gtest.h>

#include <cstring>

#include "manager/app.h"
#include "platform/codepage.h"
#include "tests/harness/harness.h"

namespace {

using namespace lst::mngr;
using lst::test::CodePageScope;

template <size_t N>
void Set(char (&field)[N], const char* text) {
  std::strncpy(field, text, N - 1);
}

ContactRecord FullRecord() {
  ContactRecord r;
  std::memset(&r, 0, sizeof r);
  Set(r.FirstName, "Given");
  Set(r.LastName, "Family");
  Set(r.CompanyName, "Company");
  Set(r.DepartmentName, "Dept");
  Set(r.FirstFaxNumber, "0123");
  Set(r.SecondFaxNumber, "4567");
  Set(r.EmailAddress, "a@b.example");
  Set(r.Notes, "line1\r\nline2");
  Set(r.Furigana, "\x83\x41");
  Set(r.Prefix, "Dr.");
  Set(r.Suffix, "Jr.");
  Set(r.DisplayName, "Custom name");
  Set(r.OneTouchId, "17");
  Set(r.SubAddress, "12#");
  Set(r.SenderIdentification, "34*");
  Set(r.Sep, "5");
  Set(r.Password, "6");
  r.OverseaCalls = 1;
  r.ErrorCorrectionMode = 1;
  r.PrintTransmissionReport = 1;
  r.Attenuation = 1;
  r.ShortProtocol = 1;
  r.LineMonitor = 1;
  r.TransmissionType = 1;
  r.LineSelection = 1;
  r.UseSubAddSID = 1;
  r.UseDeviceSettings = 1;
  r.FaxMode = 1;
  r.OptionType = 7;
  r.Resolution = 2;
  r.Compression = 3;
  r.PageWidth = 1;
  Set(r.SecurityField1, "sec1");
  r.ContactKey = 42;
  r.GroupDestinationKinds[3] = 5;
  return r;
}

TEST(ContactMapping, PrivateContactSavedUnchangedKeepsEveryField) {
  for (int cp : {932, 1252, 65001}) {
    CodePageScope scope(cp);
    ContactRecord stored = FullRecord();
    ContactPages pages;
    RecordToPages(stored, kPrivateBook, pages);
    ContactRecord saved = stored;
    PagesToRecord(pages, saved);
    EXPECT_EQ(std::memcmp(&saved, &stored, sizeof saved), 0) << cp;
  }
}

TEST(ContactMapping, NamesSwapUnder932) {
  ContactRecord r = FullRecord();
  ContactPages pages;
  {
    CodePageScope scope(932);
    RecordToPages(r, kPrivateBook, pages);
    EXPECT_EQ(pages.personal.name1005, "Family");
    EXPECT_EQ(pages.personal.name1008, "Given");
  }
  CodePageScope scope(1252);
  RecordToPages(r, kPrivateBook, pages);
  EXPECT_EQ(pages.personal.name1005, "Given");
  EXPECT_EQ(pages.personal.name1008, "Family");
}

TEST(ContactMapping, SubAddressRules) {
  CodePageScope scope(1252);
  ContactRecord r = FullRecord();
  r.UseSubAddSID = 0;
  r.UseDeviceSettings = 0;

  // Device book: the texts decide the switch; device settings shown as on.
  ContactPages device;
  RecordToPages(r, kDeviceBook, device);
  EXPECT_EQ(device.sending.useSubAddSID, 1);
  EXPECT_EQ(device.sending.useDeviceSettings, 1);
  EXPECT_EQ(device.sending.subAddress, "12#");
  EXPECT_EQ(device.security.field1, "sec1");

  // Private and import books: the texts only with the stored switch on.
  for (int book : {kPrivateBook, kImportBook}) {
    ContactPages pages;
    RecordToPages(r, book, pages);
    EXPECT_EQ(pages.sending.useSubAddSID, 0);
    EXPECT_EQ(pages.sending.subAddress, "");
    EXPECT_EQ(pages.sending.senderId, "");
    ContactRecord saved = r;
    PagesToRecord(pages, saved);
    for (char c : saved.SubAddress) EXPECT_EQ(c, 0);
    for (char c : saved.SenderIdentification) EXPECT_EQ(c, 0);
    EXPECT_EQ(saved.OptionType, 7);
  }

  // A new contact's reset options store zeros and empty texts.
  ContactPages fresh;
  fresh.sending.faxMode = 1;
  fresh.sending.subAddress = "9";
  ResetSendingOptions(fresh.sending);
  ContactRecord saved = FullRecord();
  PagesToRecord(fresh, saved);
  EXPECT_EQ(saved.FaxMode + saved.OverseaCalls + saved.LineSelection + saved.UseSubAddSID +
                saved.Resolution + saved.Compression + saved.PageWidth,
            0);
  EXPECT_STREQ(saved.SubAddress, "");
}

TEST(ContactMapping, CopiesAreBoundedByTheField) {
  CodePageScope scope(932);
  ContactRecord r = FullRecord();
  ContactPages pages;
  pages.personal.name1008 = std::string(31, 'a') + "\x82\xA0";  // FirstName under 932
  pages.personal.oneTouch = "1234567";
  pages.personal.displayName = std::string(120, 'x');
  PagesToRecord(pages, r);
  EXPECT_EQ(std::string(r.FirstName), std::string(31, 'a'));
  EXPECT_EQ(std::string(r.OneTouchId), "12345");
  EXPECT_EQ(std::strlen(r.DisplayName), 100u);
}

struct ChoiceCase {
  NameParts parts;
  std::string current;
  bool familyFirst;
  std::vector<std::string> items;
  int selected;
  bool custom;
};

TEST(DisplayNameChoices, Cases) {
  CodePageScope scope(1252);
  const ChoiceCase cases[] = {
      {{"", "Ann", "Lee", ""}, "", false, {"Ann Lee", "Lee Ann", "Lee,Ann"}, 0, false},
      {{"Dr.", "Ann", "Lee", "Jr."}, "", false,
       {"Dr. Ann Lee Jr.", "Dr. Lee Ann Jr.", "Dr. Lee,Ann Jr."}, 0, false},
      // With names the choice follows them, whatever the current text.
      {{"Dr.", "Ann", "Lee", "Jr."}, "Lee Ann", false,
       {"Dr. Ann Lee Jr.", "Dr. Lee Ann Jr.", "Dr. Lee,Ann Jr."}, 0, false},
      {{"", "Ann", "Lee", ""}, "Boss", false, {"Ann Lee", "Lee Ann", "Lee,Ann"}, 0, false},
      // One name only: B equals A and is left out; C is then item 1.
      {{"", "Ann", "", ""}, "", true, {"Ann", ",Ann"}, 0, false},
      {{"", "", "", "Jr."}, "", false, {"Jr."}, -1, false},
      {{"", "", "", "Jr."}, "Boss", false, {"Jr."}, 0, false},
      {{"", "", "", ""}, "Boss", false, {"Boss"}, 0, true},
      {{"", std::string(50, 'a'), std::string(50, 'b'), ""}, "", false,
       {std::string(50, 'a') + " " + std::string(29, 'b'),
        std::string(50, 'b') + " " + std::string(29, 'a'),
        std::string(50, 'b') + "," + std::string(29, 'a')},
       0, false},
  };
  for (const auto& c : cases) {
    DisplayNameChoices got = BuildDisplayNameChoices(c.parts, c.current, c.familyFirst);
    EXPECT_EQ(got.items, c.items) << c.parts.name1005 << "|" << c.current;
    EXPECT_EQ(got.selected, c.selected) << c.current;
    EXPECT_EQ(got.custom, c.custom) << c.current;
  }
}

TEST(DisplayNameChoices, CutsAt80BytesWithoutSplittingACharacter) {
  CodePageScope scope(932);
  std::string sj = "\x82\xA0";
  std::string first;
  for (int i = 0; i < 40; ++i) first += sj;  // 80 bytes
  DisplayNameChoices got = BuildDisplayNameChoices({"", "a" + first, "", ""}, "", false);
  ASSERT_FALSE(got.items.empty());
  EXPECT_EQ(got.items[0], "a" + first.substr(0, 78));
}

TEST(ComposedDisplayName, Cases) {
  struct Case {
    NameParts parts;
    bool familyFirst, cp932;
    std::string name;
  };
  const Case cases[] = {
      {{"", "Ann", "Lee", ""}, false, false, "Ann Lee"},
      {{"Dr.", "", "Lee", ""}, false, false, "Dr.  Lee"},  // empty 1005 leaves two spaces
      {{"", "Ann", "Lee", "Jr."}, false, false, "Ann Lee Jr."},
      {{" ", "Yamada", "Taro", " "}, true, true, "Yamada Taro"},  // prefix hidden under 932
      {{"", "Ann", "Lee", ""}, true, false, "Lee Ann"},
      {{"", "", "", "Jr."}, false, false, "Jr."},
  };
  CodePageScope scope(1252);
  for (const auto& c : cases)
    EXPECT_EQ(ComposedDisplayName(c.parts, c.familyFirst, c.cp932), c.name) << c.name;
}

TEST(MemberDisplayName, ComposesFromTheParts) {
  CodePageScope scope(1252);
  ContactRecord r;
  std::memset(&r, 0, sizeof r);
  Set(r.FirstName, "Ann");
  Set(r.LastName, "Lee");
  EXPECT_EQ(MemberDisplayName(r, false), "Ann Lee");
  Set(r.Prefix, "Dr.");
  Set(r.Suffix, "Jr.");
  EXPECT_EQ(MemberDisplayName(r, true), "Dr. Lee Ann Jr.");
}

TEST(PersonalCheck, FirstFailureWins) {
  CodePageScope scope(932);
  PersonalCheck ok;
  ok.furiganaShown = true;
  ok.furigana = "\x83\x41";
  ok.name1005 = "Ann";
  ok.fax1 = "+81-3*#,9";
  struct Case {
    void (*change)(PersonalCheck&);
    std::optional<CheckFailure> expected;
  };
  const std::string blank = "\x81\x40\x81\x40";
  static std::string b;
  b = blank;
  const Case cases[] = {
      {[](PersonalCheck&) {}, std::nullopt},
      {[](PersonalCheck& c) { c.furigana = "abc"; }, CheckFailure{468, 13, true}},
      {[](PersonalCheck& c) { c.furiganaShown = false, c.furigana = "abc"; }, std::nullopt},
      {[](PersonalCheck& c) { c.name1005.clear(); }, CheckFailure{466, 1, false}},
      {[](PersonalCheck& c) { c.name1005.clear(), c.firstShown = false; }, std::nullopt},
      {[](PersonalCheck& c) { c.name1005 = " "; }, CheckFailure{200, 1, true}},
      {[](PersonalCheck& c) { c.name1005 = " ", c.familyFirst = true; }, CheckFailure{200, 2, true}},
      {[](PersonalCheck& c) { c.name1008 = b; }, CheckFailure{201, 2, true}},
      {[](PersonalCheck& c) { c.name1008 = b, c.familyFirst = true; }, CheckFailure{201, 1, true}},
      {[](PersonalCheck& c) { c.name1008 = b, c.lastShown = false; }, std::nullopt},
      {[](PersonalCheck& c) { c.displayName = "  "; }, CheckFailure{312, 3, true}},
      {[](PersonalCheck& c) { c.company = b; }, CheckFailure{202, 4, true}},
      {[](PersonalCheck& c) { c.department = " "; }, CheckFailure{203, 5, true}},
      {[](PersonalCheck& c) { c.fax1.clear(), c.fax2 = "1"; }, CheckFailure{331, 6, false}},
      {[](PersonalCheck& c) { c.fax1.clear(), c.email = "a@b"; }, std::nullopt},
      {[](PersonalCheck& c) { c.fax1 = " "; }, CheckFailure{204, 6, true}},
      {[](PersonalCheck& c) { c.fax1 = "03 1234"; }, CheckFailure{89, 6, false}},
      {[](PersonalCheck& c) { c.fax1 = "(03)"; }, CheckFailure{89, 6, false}},
      {[](PersonalCheck& c) { c.fax2 = " "; }, CheckFailure{205, 7, true}},
      {[](PersonalCheck& c) { c.fax2 = "1a"; }, CheckFailure{90, 7, false}},
      {[](PersonalCheck& c) { c.email = b; }, CheckFailure{206, 8, true}},
  };
  int row = 0;
  for (const auto& c : cases) {
    PersonalCheck in = ok;
    c.change(in);
    EXPECT_EQ(CheckPersonal(in), c.expected) << "row " << row;
    ++row;
  }
}

TEST(SendingOptionsCheck, FirstFailureWins) {
  CodePageScope scope(932);
  struct Case {
    SendingValues v;
    std::optional<CheckFailure> expected;
  };
  auto on = [](std::string sub, std::string sid, std::string sep, std::string pw, uint8_t use = 1) {
    SendingValues v;
    v.useSubAddSID = use;
    v.subAddress = sub, v.senderId = sid, v.sep = sep, v.password = pw;
    return v;
  };
  const Case cases[] = {
      {on("12*#", "0", "", ""), std::nullopt},
      {on(" ", "", "", ""), CheckFailure{198, 9, true}},
      {on("1-2", "", "", ""), CheckFailure{96, 9, false}},
      {on("", "\x81\x40", "", ""), CheckFailure{199, 10, true}},
      {on("", "1+", "", ""), CheckFailure{97, 10, false}},
      {on("", "", "  ", ""), CheckFailure{207, 11, true}},
      {on("", "", "", " "), CheckFailure{208, 12, true}},
      {on(" ", "x", "  ", " ", 0), std::nullopt},  // switch off: nothing checked
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckSendingOptions(c.v), c.expected) << c.v.subAddress << "|" << c.v.senderId;
}

}  // namespace
