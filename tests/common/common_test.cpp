#include <cstring>

#include "common/installfolder.h"
#include "common/langmodule.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/harness/harness.h"

namespace lst::test {
namespace {

class CommonTest : public ListaraTest {};

TEST_F(CommonTest, InstallFolderComesFromTheMachineKey) {
  std::string folder;
  ASSERT_TRUE(ReadInstallLocation(folder));
  EXPECT_EQ(folder, install_);
  EXPECT_EQ(CommonFolderFromRegistry(), common_);

  ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, kInstallKey), (LONG)ERROR_SUCCESS);
  EXPECT_FALSE(ReadInstallLocation(folder));
  EXPECT_EQ(CommonFolderFromRegistry(), "");
}

TEST_F(CommonTest, LanguageModuleReadsNamesAndConvertsToTheCodePage) {
  HMODULE lang = LoadLanguageModule(common_);
  ASSERT_NE(lang, nullptr);
  EXPECT_EQ(ReadLangString(lang, 584), "lststore.so");
  EXPECT_EQ(ReadLangString(lang, 571), kInstallKey);
  EXPECT_EQ(ReadLangString(lang, 999999), "");

  char small[6];
  EXPECT_EQ(ReadLangString(lang, 584, small, sizeof small), 5);
  EXPECT_STREQ(small, "lstst");
  FreeLibrary(lang);
  EXPECT_EQ(LoadLanguageModule(root_), nullptr);
}

TEST(TrimTrailing, CutsSpacesOrAllWhiteSpace) {
  struct Case {
    const char* in;
    Trim how;
    const char* out;
  } cases[] = {
      {"abc  ", Trim::Spaces, "abc"},       {"abc \n", Trim::Spaces, "abc \n"},
      {"abc \t\r\n\v\f", Trim::WhiteSpace, "abc"}, {"   ", Trim::WhiteSpace, ""},
      {"", Trim::Spaces, ""},               {" a b ", Trim::Spaces, " a b"},
  };
  for (const auto& c : cases) {
    char buf[32];
    std::strcpy(buf, c.in);
    EXPECT_EQ(TrimTrailing(buf, c.how), (int)std::strlen(c.out)) << c.in;
    EXPECT_STREQ(buf, c.out);
  }
}

}  // namespace
}  // namespace lst::test
