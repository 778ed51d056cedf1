// The fixture every test derives from: each test gets folders, hives and an
// install folder of its own, and leaves nothing behind.
#include "tests/harness/harness.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "common/installfolder.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/registry.h"

namespace lst::test {
namespace {

class HarnessTest : public ListaraTest {
 protected:
  static std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
  }
  LONG WriteUserValue() {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\HarnessTest", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc == ERROR_SUCCESS) rc = RegSetValueEx(key, "v", 0, REG_DWORD, (const BYTE*)"\1\0\0\0", 4);
    RegCloseKey(key);
    return rc;
  }
};

TEST_F(HarnessTest, EachTestHasItsOwnFoldersHivesAndInstallFolder) {
  struct Case {
    const char* variable;
    std::string folder;
  } cases[] = {{"USERPROFILE", profile_},
               {"LISTARA_MACHINE_HIVE", machineHive_},
               {"XDG_RUNTIME_DIR", runtime_},
               {"TMPDIR", temp_}};
  for (const auto& c : cases) {
    EXPECT_EQ(Env(c.variable), c.folder) << c.variable;
    EXPECT_EQ(c.folder.rfind(root_ + "/", 0), 0u) << c.folder << " is outside " << root_;
  }
  struct stat st;
  ASSERT_EQ(stat(runtime_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(Env("LISTARA_CODEPAGE"), "1252");
  EXPECT_EQ(lst::cp::AnsiCodePage(), 1252);

  // The install folder is registered in the machine hive and holds the modules.
  std::string location;
  ASSERT_TRUE(ReadInstallLocation(location));
  EXPECT_EQ(location, install_);
  EXPECT_EQ(common_, install_ + "/Common");
  for (const char* module : {"lstres6.so", "lstseekres6.so", "lstplatform.so"})
    EXPECT_TRUE(lst::FileExists(common_ + "/" + module)) << module;

  // The user hive lives in the profile; the next test starts from nothing.
  ASSERT_EQ(WriteUserValue(), (LONG)ERROR_SUCCESS);
  EXPECT_TRUE(lst::FileExists(profile_ + "/.listara/user-hive.db"));
  std::string first = root_;
  TearDown();
  EXPECT_FALSE(lst::DirExists(first));
  SetUp();
  EXPECT_NE(root_, first);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\HarnessTest", 0, KEY_READ, &key),
            (LONG)ERROR_FILE_NOT_FOUND);
}

TEST_F(HarnessTest, CodePageScopeRestoresTheCodePage) {
  {
    CodePageScope outer(932);
    EXPECT_EQ(lst::cp::AnsiCodePage(), 932);
    {
      CodePageScope inner(65001);
      EXPECT_EQ(lst::cp::AnsiCodePage(), 65001);
    }
    EXPECT_EQ(lst::cp::AnsiCodePage(), 932);
  }
  EXPECT_EQ(lst::cp::AnsiCodePage(), 1252);
}

}  // namespace
}  // namespace lst::test
