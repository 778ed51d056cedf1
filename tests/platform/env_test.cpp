#include "platform/env.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "tests/harness/harness.h"

namespace {

class EnvTest : public lst::test::ListaraTest {};

TEST_F(EnvTest, FoldersFollowTheEnvironment) {
  EXPECT_EQ(lst::UserProfileDir(), profile_);
  EXPECT_EQ(lst::TempDir(), temp_);
  const char* home = getenv("HOME");
  std::string savedHome = home ? home : "";
  setenv("USERPROFILE", "", 1);
  setenv("HOME", "/home/someone/", 1);
  EXPECT_EQ(lst::UserProfileDir(), "/home/someone");
  setenv("HOME", savedHome.c_str(), 1);
  unsetenv("TMPDIR");
  EXPECT_EQ(lst::TempDir(), "/tmp");
}

TEST_F(EnvTest, ExpandsLikeExpandEnvironmentStrings) {
  setenv("LST_SAMPLE", "value", 1);
  unsetenv("LST_UNSET");
  struct Case {
    std::string in, out;
  } cases[] = {
      {"%USERPROFILE%\\LSTFax", profile_ + "\\LSTFax"},
      {"%userprofile%/x", profile_ + "/x"},  // names without case
      {"%TEMP%|%Tmp%", temp_ + "|" + temp_},
      {"a%LST_SAMPLE%b", "avalueb"},
      {"%LST_UNSET%", "%LST_UNSET%"},  // unknown: left as it is
      {"100% sure", "100% sure"},      // no closing mark
      {"%LST_UNSET%%LST_SAMPLE%", "%LST_UNSET%value"},
      {"%%", "%%"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(lst::ExpandEnv(c.in), c.out) << c.in;

  std::string want = profile_ + "/f";
  char buf[512];
  EXPECT_EQ(ExpandEnvironmentStrings("%USERPROFILE%/f", buf, sizeof buf), want.size() + 1);
  EXPECT_EQ(buf, want);
  char small[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(ExpandEnvironmentStrings("%USERPROFILE%/f", small, sizeof small), want.size() + 1);
  EXPECT_EQ(std::string(small, 4), "####");
}

TEST_F(EnvTest, JoinsAndMakesFolders) {
  struct Case {
    const char *a, *b, *out;
  } cases[] = {{"/a", "b", "/a/b"}, {"/a/", "/b", "/a/b"}, {"", "b", "b"}, {"/a", "", "/a"}};
  for (const auto& c : cases) EXPECT_EQ(lst::JoinPath(c.a, c.b), c.out);

  std::string deep = root_ + "/x/y/z";
  EXPECT_TRUE(lst::MakeDirs(deep, 0700));
  EXPECT_TRUE(lst::DirExists(deep));
  EXPECT_TRUE(lst::MakeDirs(deep));  // already there
  EXPECT_FALSE(lst::FileExists(deep));
  std::string file = lst::test::WriteFile(deep + "/f", "x");
  EXPECT_TRUE(lst::FileExists(file));
  EXPECT_FALSE(lst::MakeDirs(file + "/sub"));  // a file is in the way
}

}  // namespace
