/*
 * Checks how ContactRecord fields are copied into email and fax destination records, how the
 * display name is composed, and the exact bytes of the destination list. The list is an 8-byte
 * header of two 32-bit little-endian counts, followed by the mail records and then the fax
 * records. The sizes checked here give 636 bytes for an ANSI mail record and 656 for a fax record,
 * and 1268 and 1308 for their UTF-16 forms. WriteDestinationListFile is checked for replacing a
 * file with mode 0600, for relative paths, and for leaving no file behind when it fails.
 */
#include "common/destinations/destination_records.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "tests/harness/harness.h"

namespace {

using namespace lst::destinations;
using lst::test::CodePageScope;

// Fills a fixed char field: it zeroes the field, then copies at most size-1 bytes, so the field
// always ends in a zero even when the text is longer.
void Set(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}
// Passes each field with its own sizeof, so text is cut to that field's declared length.
#define SET(rec, field, text) Set((rec).field, sizeof((rec).field), text)

// A contact with fields for both mail and fax. Notes, SecondFaxNumber and ContactKey are set, yet
// appear in neither expected record below.
ContactRecord BothKinds() {
  ContactRecord c{};
  SET(c, Prefix, "Dr.");
  SET(c, FirstName, "Anna");
  SET(c, LastName, "Berg");
  SET(c, CompanyName, "Nordic Tools");
  SET(c, DepartmentName, "Sales");
  SET(c, FirstFaxNumber, "0301234");
  SET(c, SecondFaxNumber, "999");
  SET(c, EmailAddress, "anna@example.org");
  SET(c, Notes, "never copied");
  SET(c, Furigana, "berg");
  SET(c, SubAddress, "12");
  SET(c, SenderIdentification, "sid");
  SET(c, Sep, "sep");
  SET(c, Password, "pw1");
  SET(c, OneTouchId, "7");
  c.UseDeviceSettings = 200;
  c.ContactKey = 42;
  return c;
}

// The expected ANSI bytes, laid out by hand from field offsets.
std::string At(std::string rec, size_t offset, const std::string& text) {
  // Overwrites text.size() bytes at offset without adding a terminator. The base is all zeros, so
  // the byte after the text stays zero.
  rec.replace(offset, text.size(), text);
  return rec;
}

TEST(DestinationRecords, BothKindContactFileAnsiByteForByte) {
  CodePageScope cp(1252);
  ContactRecord c = BothKinds();
  EmailDestination e;
  FaxDestination f;
  FillEmailDestination(c, "Team", DisplayNameRule::kBlankAlways, &e);
  FillFaxDestination(c, "Team", DisplayNameRule::kBlankAlways, &f);

  // The first 309 bytes are laid out alike in both record kinds. The display name at offset 78 is
  // composed from prefix, first and last name because the contact has none of its own.
  std::string common(309, '\0');
  common = At(common, 0, "Dr.");
  common = At(common, 6, "Anna");
  common = At(common, 39, "Berg");
  common = At(common, 78, "Dr. Anna Berg");
  common = At(common, 179, "Nordic Tools");
  common = At(common, 244, "Sales");
  // Both record kinds end in the 4-byte device-settings number: 200 in little-endian order is C8
  // 00 00 00.
  std::string mail = common + std::string(636 - 309, '\0');
  mail = At(mail, 309, "anna@example.org");
  mail = At(mail, 502, "Team");
  mail = At(mail, 567, "berg");
  mail = At(mail, 632, std::string("\xC8\0\0\0", 4));
  std::string fax = common + std::string(656 - 309, '\0');
  fax = At(fax, 309, "0301234");
  fax = At(fax, 438, "12");
  fax = At(fax, 459, "sid");
  fax = At(fax, 480, "sep");
  fax = At(fax, 501, "pw1");
  fax = At(fax, 522, "Team");
  fax = At(fax, 587, "berg");
  fax = At(fax, 652, std::string("\xC8\0\0\0", 4));

  // The header counts one mail and one fax record, each count as a 32-bit little-endian number.
  std::string expected = std::string("\1\0\0\0\1\0\0\0", 8) + mail + fax;
  EXPECT_EQ(DestinationListBytes({e}, {f}, RecordForm::kAnsi), expected);
}

TEST(DestinationRecords, FileSizesForThreeMailTwoFax) {
  ContactRecord c = BothKinds();
  EmailDestination e;
  FaxDestination f;
  FillEmailDestination(c, "", DisplayNameRule::kBlankAlways, &e);
  FillFaxDestination(c, "", DisplayNameRule::kSkipEmptyName, &f);
  std::vector<EmailDestination> mails(3, e);
  std::vector<FaxDestination> faxes(2, f);
  std::string wide = DestinationListBytes(mails, faxes, RecordForm::kUtf16);
  std::string ansi = DestinationListBytes(mails, faxes, RecordForm::kAnsi);
  // 6428 = 8 + 3 × 1268 + 2 × 1308, and 3228 = 8 + 3 × 636 + 2 × 656.
  EXPECT_EQ(wide.size(), 6428u);
  EXPECT_EQ(ansi.size(), 3228u);
  EXPECT_EQ(wide.substr(0, 8), std::string("\3\0\0\0\2\0\0\0", 8));
  // The device-settings number is copied, not converted.
  EXPECT_EQ(wide.substr(8 + 1264, 4), std::string("\xC8\0\0\0", 4));
  // The first fax record starts after the header and three mail records; its device-settings
  // number sits at 1304, its last 4 bytes.
  EXPECT_EQ(wide.substr(8 + 3 * 1268 + 1304, 4), std::string("\xC8\0\0\0", 4));
}

TEST(DestinationRecords, Utf16FormConvertsEachFieldFromTheCodePage) {
  CodePageScope cp(932);
  ContactRecord c{};
  SET(c, LastName, "\x8E\x52\x93\x63");  // two kanji
  SET(c, FirstName, "\x89\xD4\x8E\x71");
  SET(c, EmailAddress, "a@b");
  SET(c, FirstFaxNumber, "123");
  EmailDestination e;
  FaxDestination f;
  FillEmailDestination(c, "\x83\x41", DisplayNameRule::kBlankAlways, &e);
  FillFaxDestination(c, "", DisplayNameRule::kSkipEmptyName, &f);
  EmailDestinationW w;
  ToUtf16(e, &w);
  // In the UTF-16 form each offset checked is twice the ANSI one: last name 39 becomes 78, display
  // name 78 becomes 156, email 309 becomes 618 and group name 502 becomes 1004.
  const char* raw = reinterpret_cast<const char*>(&w);
  EXPECT_EQ(std::string(raw + 78, 6), std::string("\x71\x5C\x30\x75\0\0", 6));
  EXPECT_EQ(std::string(raw + 618, 8), std::string("a\0@\0b\0\0\0", 8));
  EXPECT_EQ(std::string(raw + 1004, 4), std::string("\xA2\x30\0\0", 4));
  // Last name first under 932: "山田 花子".
  EXPECT_EQ(std::string(raw + 156, 12), std::string("\x71\x5C\x30\x75\x20\0\xB1\x82\x50\x5B\0\0", 12));
  // Past a@b and its terminator, the email field stays zero up to the group name.
  for (size_t i = 626; i < 1004; ++i) ASSERT_EQ(raw[i], 0) << i;

  FaxDestinationW fw;
  ToUtf16(f, &fw);
  const char* fraw = reinterpret_cast<const char*>(&fw);
  // The literal is split so that each \0 is not read together with the following digit as one
  // octal escape.
  EXPECT_EQ(std::string(fraw + 618, 8), std::string("1\0" "2\0" "3\0\0\0", 8));
}

TEST(DestinationRecords, DisplayNameRules) {
  struct Case {
    int cp;
    DisplayNameRule rule;
    const char *prefix, *first, *last, *suffix, *expected;
  };
  const auto kBlank = DisplayNameRule::kBlankAlways;
  const auto kSkip = DisplayNameRule::kSkipEmptyName;
  // Under kBlankAlways the parts are joined by a space even when one is empty, which gives a
  // trailing, leading or lone space. kSkipEmptyName drops the empty parts, so an all-empty name
  // yields an empty string. Under 932 the last name comes before the first.
  const Case cases[] = {
      {1252, kBlank, "", "Anna", "Berg", "", "Anna Berg"},
      {932, kBlank, "", "Anna", "Berg", "", "Berg Anna"},
      {1252, kBlank, "Dr.", "Anna", "Berg", "", "Dr. Anna Berg"},
      {1252, kBlank, "Dr.", "Anna", "Berg", "Jr.", "Dr. Anna Berg Jr."},
      {1252, kBlank, "", "Anna", "", "", "Anna "},
      {932, kBlank, "", "Anna", "", "", " Anna"},
      {1252, kBlank, "", "", "", "", " "},
      {1252, kSkip, "", "Anna", "", "", "Anna"},
      {1252, kSkip, "Dr.", "", "Berg", "", "Dr. Berg"},
      {932, kSkip, "", "Anna", "Berg", "", "Berg Anna"},
      {1252, kSkip, "", "", "", "", ""},
  };
  for (const Case& k : cases) {
    CodePageScope cp(k.cp);
    ContactRecord c{};
    SET(c, Prefix, k.prefix);
    SET(c, FirstName, k.first);
    SET(c, LastName, k.last);
    SET(c, Suffix, k.suffix);
    EXPECT_EQ(ComposeDisplayName(c, k.rule), k.expected)
        << k.cp << " [" << k.first << "][" << k.last << "]";
  }
}

TEST(DestinationRecords, UnterminatedSourceFieldsAreCut) {
  ContactRecord c{};
  // Source fields filled to their full size carry no terminator. The copies are still cut and
  // zero-ended: 20 characters for Password, 5 for Prefix, and 64 of the 300 for GroupName.
  std::memset(c.Password, 'p', sizeof c.Password);
  std::memset(c.Prefix, 'x', sizeof c.Prefix);
  FaxDestination f;
  FillFaxDestination(c, std::string(300, 'g'), DisplayNameRule::kSkipEmptyName, &f);
  EXPECT_EQ(std::string(f.Password), std::string(20, 'p'));
  EXPECT_EQ(std::string(f.Prefix), std::string(5, 'x'));
  EXPECT_EQ(std::string(f.GroupName), std::string(64, 'g'));
  // An existing display name is copied as it is.
  SET(c, DisplayName, "Kept");
  EmailDestination e;
  FillEmailDestination(c, "", DisplayNameRule::kBlankAlways, &e);
  EXPECT_STREQ(e.DisplayName, "Kept");
}

class DestinationFile : public lst::test::ListaraTest {
 protected:
  // Lists a folder's entries other than . and ..; a folder that cannot be opened gives an empty
  // list.
  std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) out.push_back(e->d_name);
      closedir(d);
    }
    return out;
  }
  // Default-built records, one mail and two fax; only their count matters for the sizes checked.
  std::vector<EmailDestination> mails_ = std::vector<EmailDestination>(1);
  std::vector<FaxDestination> faxes_ = std::vector<FaxDestination>(2);
};

TEST_F(DestinationFile, ReplacesAnExistingFileWithMode0600) {
  std::string path = temp_ + "/out/result.dat";
  lst::test::WriteFile(path, "old contents that are longer than nothing");
  ::chmod(path.c_str(), 0644);
  ASSERT_EQ(WriteDestinationListFile(path, mails_, faxes_, RecordForm::kUtf16), 0);
  EXPECT_EQ(lst::test::ReadFile(path), DestinationListBytes(mails_, faxes_, RecordForm::kUtf16));
  // 8 + 1268 + 2 × 1308 = 3892 bytes.
  EXPECT_EQ(lst::test::ReadFile(path).size(), 8u + 1268 + 2 * 1308);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Only the target remains, so no temporary file is left in the folder.
  EXPECT_EQ(Names(temp_ + "/out"), std::vector<std::string>{"result.dat"});
}

TEST_F(DestinationFile, RelativePathIsTheCallersFolder) {
  std::string folder = temp_ + "/cwd";
  // The empty file is there so that the folder exists before chdir.
  lst::test::WriteFile(folder + "/x", "");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  int rc = WriteDestinationListFile("rel.dat", mails_, {}, RecordForm::kAnsi);
  // The working folder is restored before rc is checked, so a failing assertion cannot leave the
  // process inside the test folder.
  ASSERT_EQ(chdir(saved), 0);
  ASSERT_EQ(rc, 0);
  // 644 = the 8-byte header plus one ANSI mail record; the empty fax list adds nothing.
  EXPECT_EQ(lst::test::ReadFile(folder + "/rel.dat").size(), 8u + 636);
}

TEST_F(DestinationFile, FailureLeavesNoFile) {
  // Missing folder: nothing can be made.
  EXPECT_NE(WriteDestinationListFile(temp_ + "/nowhere/r.dat", mails_, faxes_, RecordForm::kAnsi), 0);
  // A failed write does not create the missing folder either.
  EXPECT_EQ(::access((temp_ + "/nowhere").c_str(), F_OK), -1);
  // The path is a folder: the temporary file is made, the rename fails, and
  // the temporary file goes again.
  std::string folder = temp_ + "/busy";
  lst::test::WriteFile(folder + "/target/keep", "k");
  EXPECT_NE(WriteDestinationListFile(folder + "/target", mails_, faxes_, RecordForm::kAnsi), 0);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"target"});
  EXPECT_EQ(lst::test::ReadFile(folder + "/target/keep"), "k");
}

}  // namespace
