#include "platform/profile.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/lasterror.h"
#include "tests/harness/harness.h"

namespace {

using lst::test::ReadFile;
using lst::test::WriteFile;

// A literal with its inner zeros.
template <size_t N>
std::string Z(const char (&s)[N]) {
  return std::string(s, N - 1);
}

const char* const kSample =
    "; leading comment\r\n"
    "[General]\r\n"
    "  Name = Value with blanks  \r\n"
    "Quoted=\"  inner  \"\r\n"
    "Single='x'\r\n"
    "Mismatch=\"abc'\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "; inside comment\r\n"
    "Number= 42abc\r\n"
    "Negative=-7\r\n"
    "\r\n"
    "[ Second ]\r\n"
    "a=1\r\n"
    "[general]\r\n"
    "Later=dup\r\n";

class ProfileTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    file_ = profile_ + "/test.ini";
  }
  // The result of GetPrivateProfileString as the bytes it wrote (up to the count
  // returned, plus the zeros after it that a list carries).
  std::string Get(const char* section, const char* key, const char* def, DWORD size,
                  DWORD* ret = nullptr) {
    std::string buf(size + 4, '#');
    DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, file_.c_str());
    if (ret) *ret = n;
    EXPECT_EQ(buf.substr(size), "####") << "wrote past the buffer";
    return buf.substr(0, n);
  }
  std::string List(DWORD n, const std::string& buf) { return buf.substr(0, n + 1); }
  std::string file_;
};

TEST_F(ProfileTest, ReadsValuesAsWindowsDoes) {
  WriteFile(file_, kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
  } cases[] = {
      {"General", "Name", "d", "Value with blanks"},  // blanks around name and value go
      {"GENERAL", "  name ", "d", "Value with blanks"},
      {" general ", "NAME", "d", "Value with blanks"},
      {"General", "Quoted", "d", "  inner  "},  // matching quotes go, the inside stays
      {"General", "Single", "d", "x"},
      {"General", "Mismatch", "d", "\"abc'"},
      {"General", "Empty", "d", ""},                // present and empty: not the default
      {"General", "NoEquals", "d", "d"},            // a line without '=' holds no value
      {"General", "Missing", "dflt  \t ", "dflt"},  // trailing blanks of the default go
      {"General", "Missing", "  lead", "  lead"},
      {"General", "Missing", nullptr, ""},
      {"General", "", "d", "d"},
      {"Nowhere", "Name", "d", "d"},
      {"Second", "a", "d", "1"},
      {"General", "Later", "d", "dup"},  // a repeated section adds to the first
      {"General", "; inside comment", "d", "d"},
  };
  for (const auto& c : cases) {
    DWORD ret = 0;
    EXPECT_EQ(Get(c.section, c.key, c.def, 64, &ret), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(ret, strlen(c.expected));
  }
  file_ = "/nonexistent/file.ini";
  EXPECT_EQ(Get("General", "Name", "d", 64), "d");
}

TEST_F(ProfileTest, TruncatesLikeWindows) {
  WriteFile(file_, kSample);
  DWORD ret = 0;
  // A value: size - 1 characters and the zero.
  EXPECT_EQ(Get("General", "Name", "", 6, &ret), "Value");
  EXPECT_EQ(ret, 5u);
  EXPECT_EQ(Get("General", "Missing", "default", 4, &ret), "def");
  EXPECT_EQ(Get("General", "Name", "", 1, &ret), "");
  char untouched = '#';
  EXPECT_EQ(GetPrivateProfileString("General", "Name", "", &untouched, 0, file_.c_str()), 0u);
  EXPECT_EQ(untouched, '#');

  // A list that does not fit: cut, closed with two zeros, size - 2.
  std::string buf(16, '#');
  DWORD n = GetPrivateProfileString("General", nullptr, "", buf.data(), 10, file_.c_str());
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(buf.substr(0, 10), Z("Name\0Quo\0\0"));
  n = GetPrivateProfileSectionNames(buf.data(), 11, file_.c_str());
  EXPECT_EQ(n, 9u);
  EXPECT_EQ(buf.substr(0, 11), Z("General\0S\0\0"));
  n = GetPrivateProfileSectionNames(buf.data(), 2, file_.c_str());
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(buf.substr(0, 2), Z("\0\0"));
}

// A whole item that ends two bytes before the end, then another item: the next
// one gets no room at all, and nothing is written past the buffer.
TEST_F(ProfileTest, ListCutRightAfterAWholeItemStaysInside) {
  WriteFile(file_, "[s]\r\na=1\r\nb=2\r\n[t]\r\n");
  struct Case {
    const char* section;  // null: the section names
    bool viaString;       // GetPrivateProfileString with a null key / section
    DWORD size;
    std::string want;
  };
  const Case cases[] = {
      {"s", false, 5, Z("a=1\0\0")},
      {"s", false, 6, Z("a=1\0\0\0")},
      {"s", true, 3, Z("a\0\0")},
      {nullptr, false, 4, Z("s\0\0\0")},
      {nullptr, true, 3, Z("s\0\0")},
  };
  for (const Case& c : cases) {
    std::string buf(c.size + 64, '#');
    DWORD n = c.viaString ? GetPrivateProfileString(c.section, nullptr, "", buf.data(), c.size,
                                                    file_.c_str())
              : c.section ? GetPrivateProfileSection(c.section, buf.data(), c.size, file_.c_str())
                          : GetPrivateProfileSectionNames(buf.data(), c.size, file_.c_str());
    SCOPED_TRACE(std::string(c.section ? c.section : "(names)") + " size " +
                 std::to_string(c.size));
    EXPECT_EQ(n, c.size - 2);
    EXPECT_EQ(buf.substr(0, c.size), c.want);
    EXPECT_EQ(buf.substr(c.size), std::string(64, '#')) << "wrote past the buffer";
  }

  // A section name of 65,534 bytes, then another section, into 65,536 bytes.
  std::string longName(65534, 'n');
  WriteFile(file_, "[" + longName + "]\r\n[Profile0]\r\nPath=x\r\n");
  std::string buf(65536 + 64, '#');
  EXPECT_EQ(GetPrivateProfileSectionNames(buf.data(), 65536, file_.c_str()), 65534u);
  EXPECT_EQ(buf.substr(0, 65536), longName + Z("\0\0"));
  EXPECT_EQ(buf.substr(65536), std::string(64, '#'));
}

TEST_F(ProfileTest, ListsKeysSectionsAndWholeSections) {
  WriteFile(file_, kSample);
  char buf[512];
  DWORD n = GetPrivateProfileString("general", nullptr, "d", buf, sizeof buf, file_.c_str());
  EXPECT_EQ(std::string(buf, n + 1),
            Z("Name\0Quoted\0Single\0Mismatch\0Empty\0NoEquals\0Number\0Negative\0Later\0\0"));
  n = GetPrivateProfileString(nullptr, "ignored", "d", buf, sizeof buf, file_.c_str());
  EXPECT_EQ(std::string(buf, n + 1), Z("General\0Second\0\0"));
  EXPECT_EQ(GetPrivateProfileSectionNames(buf, sizeof buf, file_.c_str()), 15u);
  // Keys of a missing section: the default.
  n = GetPrivateProfileString("Nowhere", nullptr, "dflt", buf, sizeof buf, file_.c_str());
  EXPECT_EQ(std::string(buf, n + 2), Z("dflt\0\0"));

  n = GetPrivateProfileSection("Second", buf, sizeof buf, file_.c_str());
  EXPECT_EQ(std::string(buf, n + 1), Z("a=1\0\0"));
  n = GetPrivateProfileSection("General", buf, sizeof buf, file_.c_str());
  std::string head = Z("Name=Value with blanks\0Quoted=\"  inner  \"\0");
  EXPECT_EQ(std::string(buf, head.size()), head);
  EXPECT_EQ(std::string(buf + n - 10, 11), Z("Later=dup\0\0"));
  n = GetPrivateProfileSection("Nowhere", buf, sizeof buf, file_.c_str());
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(std::string(buf, 2), Z("\0\0"));
}

TEST_F(ProfileTest, ReadsIntegers) {
  WriteFile(file_, kSample + std::string("[N]\nQ=\"5\"\nBig=99999999999\n"));
  struct Case {
    const char* section;
    const char* key;
    UINT expected;
  } cases[] = {
      {"General", "Number", 42},  {"General", "Negative", static_cast<UINT>(-7)},
      {"General", "Name", 0},     {"General", "Empty", 99},
      {"General", "Missing", 99}, {"N", "Q", 5},
      {"N", "Big", 0x7FFFFFFF},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, 99, file_.c_str()), c.expected) << c.key;
}

TEST_F(ProfileTest, WritesCreateUpdateAndDelete) {
  const char* f = file_.c_str();
  ASSERT_TRUE(WritePrivateProfileString("One", "a", "1", f));
  ASSERT_TRUE(WritePrivateProfileString("Two", "b", "2", f));
  ASSERT_TRUE(WritePrivateProfileString("one", " c ", " 3 ", f));  // into the first section
  ASSERT_TRUE(WritePrivateProfileString("ONE", "A", "10", f));     // same key, first spelling
  EXPECT_EQ(ReadFile(file_), "[One]\r\na=10\r\nc= 3 \r\n[Two]\r\nb=2\r\n");
  EXPECT_EQ(Get("One", "c", "", 16), "3");

  ASSERT_TRUE(WritePrivateProfileString("One", "a", nullptr, f));   // delete a key
  ASSERT_TRUE(WritePrivateProfileString("One", "zz", nullptr, f));  // absent: fine
  EXPECT_EQ(ReadFile(file_), "[One]\r\nc= 3 \r\n[Two]\r\nb=2\r\n");
  ASSERT_TRUE(WritePrivateProfileString("one", nullptr, nullptr, f));  // delete the section
  EXPECT_EQ(ReadFile(file_), "[Two]\r\nb=2\r\n");

  // Deleting from a missing file creates nothing.
  std::string absent = profile_ + "/absent.ini";
  EXPECT_TRUE(WritePrivateProfileString("S", nullptr, nullptr, absent.c_str()));
  EXPECT_NE(access(absent.c_str(), F_OK), 0);
}

TEST_F(ProfileTest, WriteKeepsTheRestOfTheFile) {
  WriteFile(file_, "; notes\n[A]\nx=1\n; about y\ny=2\n\n[B]\nz=3\n");
  ASSERT_TRUE(WritePrivateProfileString("A", "new", "v", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("a", "Y", "20", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("C", "k", "v", file_.c_str()));
  // LF stays LF; a new key follows the section's last entry, before its blank line.
  EXPECT_EQ(ReadFile(file_), "; notes\n[A]\nx=1\n; about y\ny=20\nnew=v\n\n[B]\nz=3\n[C]\nk=v\n");

  WriteFile(file_, "[A]\nx=1");  // no final line break
  ASSERT_TRUE(WritePrivateProfileString("B", "y", "2", file_.c_str()));
  EXPECT_EQ(ReadFile(file_), "[A]\nx=1\n[B]\ny=2\n");
}

TEST_F(ProfileTest, RefusesLineBreaks) {
  WriteFile(file_, "[A]\nx=1\n");
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"A", "x", "two\nlines"}, {"A", "x", "cr\r"}, {"A", "k\ney", "v"}, {"A\r", "x", "v"}};
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file_.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(ReadFile(file_), "[A]\nx=1\n");
}

TEST_F(ProfileTest, ReplacesTheFileAtomicallyAndCachesNothing) {
  WriteFile(file_, "[A]\nx=1\n");
  chmod(file_.c_str(), 0640);
  struct stat before, after;
  ASSERT_EQ(stat(file_.c_str(), &before), 0);
  ASSERT_TRUE(WritePrivateProfileString("A", "x", "2", file_.c_str()));
  ASSERT_EQ(stat(file_.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file took the name
  EXPECT_EQ(after.st_mode & 0777, 0640u);
  EXPECT_EQ(Get("A", "x", "", 8), "2");

  WriteFile(file_, "[A]\nx=3\n");  // another writer: seen at once
  EXPECT_EQ(Get("A", "x", "", 8), "3");

  // Through a symbolic link the target is replaced, the link stays.
  std::string link = profile_ + "/link.ini";
  ASSERT_EQ(symlink(file_.c_str(), link.c_str()), 0);
  ASSERT_TRUE(WritePrivateProfileString("A", "x", "4", link.c_str()));
  EXPECT_EQ(ReadFile(file_), "[A]\nx=4\n");
  struct stat ls;
  ASSERT_EQ(lstat(link.c_str(), &ls), 0);
  EXPECT_TRUE(S_ISLNK(ls.st_mode));

  // No temporary file is left behind; a missing folder fails.
  EXPECT_EQ(system(("test $(ls -A " + profile_ + " | wc -l) -eq 2").c_str()), 0);
  EXPECT_FALSE(WritePrivateProfileString("A", "x", "1", (profile_ + "/no/such.ini").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(ProfileTest, ReadOnlyFileIsNotReplaced) {
  WriteFile(file_, "[A]\nx=1\n");
  ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileString("A", "x", "2", file_.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(WritePrivateProfileString("A", nullptr, nullptr, file_.c_str()));
  EXPECT_EQ(ReadFile(file_), "[A]\nx=1\n");
  struct stat st;
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(ProfileTest, DoubleByteNamesAndTruncation) {
  // 0x83 0x41 and 0x83 0x61 are two different characters in 932, but "A"/"a"
  // after a single-byte character in 1252.
  WriteFile(file_, "[S]\n\x83\x41=upper\nv=\x82\xa0\x82\xa2\x82\xa4\n");
  {
    lst::test::CodePageScope cp(932);
    EXPECT_EQ(Get("S", "\x83\x61", "none", 16), "none");
    EXPECT_EQ(Get("S", "\x83\x41", "none", 16), "upper");
    DWORD ret = 0;
    EXPECT_EQ(Get("S", "v", "", 4, &ret), "\x82\xa0");  // never half a character
    EXPECT_EQ(ret, 2u);
  }
  lst::test::CodePageScope cp(1252);
  EXPECT_EQ(Get("S", "\x83\x61", "none", 16), "upper");
  EXPECT_EQ(Get("S", "v", "", 4), "\x82\xa0\x82");
}

}  // namespace

TEST_F(ProfileTest, WholeFileWriterGivesTheBytesOfSingleWrites) {
  std::vector<lst::ProfileSection> sections = {
      {" Entry 1 ", {{"First", "Anna"}, {" Last ", " Berg "}, {"Empty", ""}}},
      {"Nothing", {}},
      {"Entry 2", {{"First", "\x93\xfa\x96\x7b"}, {"Mail", "a=b@example.com"}}},
  };
  std::string single = profile_ + "/single.ini";
  for (const auto& s : sections)
    for (const auto& e : s.entries)
      ASSERT_TRUE(WritePrivateProfileString(s.name.c_str(), e.key.c_str(), e.value.c_str(),
                                            single.c_str()));
  WriteFile(file_, "[Old]\nstale=1\n");  // replaced, not merged
  ASSERT_TRUE(lst::WriteProfileFile(file_.c_str(), sections));
  EXPECT_EQ(ReadFile(file_), ReadFile(single));
  EXPECT_EQ(Get("Entry 2", "Mail", "", 32), "a=b@example.com");

  // A line break anywhere refuses the whole write and leaves the file as it was.
  std::string before = ReadFile(file_);
  SetLastError(0);
  EXPECT_FALSE(lst::WriteProfileFile(file_.c_str(), {{"S", {{"k", "a\nb"}}}}));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(lst::WriteProfileFile(file_.c_str(), {{"S\r", {{"k", "v"}}}}));
  EXPECT_EQ(ReadFile(file_), before);
}

// A snapshot answers every lookup as the file functions do on the same file.
TEST_F(ProfileTest, SnapshotAnswersAsTheFileFunctions) {
  std::string file = file_;
  std::ofstream(file, std::ios::binary)
      << ("; comment\r\n[Entry0]\r\nContact ID: = 17\r\nImage: =5\r\n  [ entry0 ]\r\n"
            "Image: = 7\r\nGroup Key: =\r\nQuoted = \"a b\" \r\nNoValue\r\n[Entry1]\r\n"
            "contact id:=4\r\n[Other\r\nx=1\r\n");
  lst::ProfileSnapshot snap(file.c_str());
  struct Case {
    const char* section;
    const char* key;
  } cases[] = {{"Entry0", "Contact ID: "}, {"ENTRY0", "image: "}, {"Entry0", "Group Key: "},
               {"Entry0", "Quoted"},       {"Entry0", "NoValue"}, {"Entry1", "Contact ID:"},
               {"Entry1", "Image: "},      {"Entry9", "Image: "}, {"Other", "x"},
               {" Entry1 ", " contact id: "}};
  for (const Case& c : cases) {
    char buf[64];
    GetPrivateProfileString(c.section, c.key, "dflt", buf, sizeof buf, file.c_str());
    EXPECT_EQ(snap.Get(c.section, c.key, "dflt"), buf) << c.section << "/" << c.key;
  }
  EXPECT_EQ(snap.GetInt("Entry0", "Contact ID: "), 17);
  EXPECT_EQ(snap.GetInt("Entry9", "Contact ID: "), 0);
  EXPECT_TRUE(snap.HasSection("entry1"));
  EXPECT_FALSE(snap.HasSection("Entry9"));

  // Taken before a write, it keeps the old answer; a new one sees the write.
  WritePrivateProfileString("Entry1", "Image: ", "3", file.c_str());
  EXPECT_EQ(snap.Get("Entry1", "Image: "), "");
  EXPECT_EQ(lst::ProfileSnapshot(file.c_str()).Get("Entry1", "Image: "), "3");
  EXPECT_EQ(lst::ProfileSnapshot((file + ".missing").c_str()).Get("A", "b", "d"), "d");
}
