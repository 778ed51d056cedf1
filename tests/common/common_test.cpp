/*
 * Runs the shared helpers against the test installation set up by the ListaraTest fixture. Covered
 * are the install and common folders read from the machine registry key, strings loaded from the
 * language module and cut to a buffer, the folder of the module holding a given address, and
 * trimming of trailing spaces or white space. The module-folder test also starts its own program
 * again through fork and exec, to cover a program started by a bare name.
 */
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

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

  // Once the install key is deleted, both lookups fail: ReadInstallLocation returns false and the
  // common folder comes back empty.
  ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, kInstallKey), (LONG)ERROR_SUCCESS);
  EXPECT_FALSE(ReadInstallLocation(folder));
  EXPECT_EQ(CommonFolderFromRegistry(), "");
}

TEST_F(CommonTest, LanguageModuleReadsNamesAndConvertsToTheCodePage) {
  HMODULE lang = LoadLanguageModule(common_);
  ASSERT_NE(lang, nullptr);
  EXPECT_EQ(ReadLangString(lang, 584), "lststore.so");
  EXPECT_EQ(ReadLangString(lang, 571), kInstallKey);
  // An id with no string behind it yields an empty string rather than an error.
  EXPECT_EQ(ReadLangString(lang, 999999), "");

  // Six bytes hold five characters and the terminator, so string 584 is cut to its first five and
  // the count 5 is returned.
  char small[6];
  EXPECT_EQ(ReadLangString(lang, 584, small, sizeof small), 5);
  EXPECT_STREQ(small, "lstst");
  FreeLibrary(lang);
  // root_ holds no language module, so loading from it gives null.
  EXPECT_EQ(LoadLanguageModule(root_), nullptr);
}

// A variable in the test program's own image; its address makes ModuleFolderOf report the
// executable's folder.
int g_marker;

TEST_F(CommonTest, ModuleFolderOfALibraryAndOfTheProgram) {
  HMODULE lang = LoadLanguageModule(common_);
  ASSERT_NE(lang, nullptr);
  EXPECT_EQ(ModuleFolderOf(reinterpret_cast<const void*>(GetProcAddress(lang, "LstLoadString"))),
            common_);
  FreeLibrary(lang);

  char* exe = realpath("/proc/self/exe", nullptr);
  ASSERT_NE(exe, nullptr);
  std::string program = exe;
  free(exe);
  EXPECT_EQ(ModuleFolderOf(&g_marker), program.substr(0, program.rfind('/')));
  // The child started below returns here, so it does not fork again.
  if (getenv("LST_MODULE_FOLDER_CHILD")) return;

  // Started by a bare name, as from PATH: still the program's own folder.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child marks itself and replaces its image with the same program, passing a bare argv[0]
  // and a filter for this test only. _exit(127) is reached only if execl fails.
  if (pid == 0) {
    setenv("LST_MODULE_FOLDER_CHILD", "1", 1);
    execl(program.c_str(), "test_common", "--gtest_filter=CommonTest.ModuleFolder*", nullptr);
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The parent passes only if the child ran its tests and exited with status 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
    // TrimTrailing cuts in place and returns the new length. Spaces stops at the newline in the
    // second case, while WhiteSpace also removes tab, CR, LF, VT and FF, and can leave an empty
    // string.
    EXPECT_EQ(TrimTrailing(buf, c.how), (int)std::strlen(c.out)) << c.in;
    EXPECT_STREQ(buf, c.out);
  }
}

}  // namespace
}  // namespace lst::test
