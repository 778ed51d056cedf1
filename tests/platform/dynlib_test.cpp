#include "platform/dynlib.h"

#include <dlfcn.h>

#include "platform/lasterror.h"
#include "tests/harness/harness.h"

namespace {

using IntFn = int (*)();

class DynlibTest : public lst::test::ListaraTest {
 protected:
  // Whether the library is still mapped in the process.
  static bool Mapped(const char* path) {
    void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
  }
};

TEST_F(DynlibTest, RefusesBareNamesAndReportsMissingOnes) {
  SetLastError(0);
  EXPECT_EQ(LoadLibrary("module_plain.so"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(LoadLibrary((common_ + "/absent.so").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  std::string notLibrary = lst::test::WriteFile(root_ + "/text.so", "not a library");
  EXPECT_EQ(LoadLibrary(notLibrary.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  HMODULE m = LoadLibrary(FIXTURE_PLAIN);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // Only the library's own exports, not those of the libraries it uses.
  EXPECT_EQ(GetProcAddress(m, "GetLastError"), nullptr);
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_FALSE(FreeLibrary(m));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(DynlibTest, LibraryWithoutModuleAttachRestartsAfterItsLastFree) {
  HMODULE first = LoadLibrary(FIXTURE_PLAIN);
  ASSERT_NE(first, nullptr);
  auto bump = GetProc<IntFn>(first, "Bump");
  ASSERT_NE(bump, nullptr);
  EXPECT_EQ(bump(), 1);
  HMODULE second = LoadLibrary(FIXTURE_PLAIN);  // a second load shares the state
  EXPECT_EQ(GetProc<IntFn>(second, "Bump")(), 2);
  FreeLibrary(second);
  EXPECT_EQ(bump(), 3);
  FreeLibrary(first);
  EXPECT_FALSE(Mapped(FIXTURE_PLAIN));

  HMODULE again = LoadLibrary(FIXTURE_PLAIN);
  EXPECT_EQ(GetProc<IntFn>(again, "Bump")(), 1);
  FreeLibrary(again);
}

TEST_F(DynlibTest, LibraryWithModuleAttachStaysMappedAndIsReset) {
  HMODULE m = LoadLibrary(FIXTURE_ATTACH);
  ASSERT_NE(m, nullptr);
  auto bump = GetProc<IntFn>(m, "Bump");
  auto attaches = GetProc<IntFn>(m, "Attaches");
  int base = attaches();  // the count lives as long as the process
  EXPECT_EQ(bump(), 1);
  EXPECT_EQ(bump(), 2);
  HMODULE second = LoadLibrary(FIXTURE_ATTACH);  // still loaded: no new attach
  EXPECT_EQ(attaches(), base);
  EXPECT_EQ(bump(), 3);
  FreeLibrary(second);
  FreeLibrary(m);
  EXPECT_TRUE(Mapped(FIXTURE_ATTACH));

  m = LoadLibrary(FIXTURE_ATTACH);
  EXPECT_EQ(GetProc<IntFn>(m, "Attaches")(), base + 1);
  EXPECT_EQ(GetProc<IntFn>(m, "Bump")(), 1);  // ModuleAttach reset it
  EXPECT_EQ(GetProc<IntFn>(m, "Bump"), reinterpret_cast<void*>(bump));
  FreeLibrary(m);
}

}  // namespace
