// Last error, system version, memory blocks and message boxes.
#include <cstring>
#include <thread>

#include "platform/dynlib.h"
#include "platform/lasterror.h"
#include "platform/memblock.h"
#include "platform/msgbox.h"
#include "platform/winver.h"
#include "tests/harness/harness.h"

namespace {

class MiscTest : public lst::test::ListaraTest {};

TEST_F(MiscTest, LastErrorIsPerThreadAndSharedByLibraries) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD inThread = 1;
  std::thread([&] { inThread = GetLastError(); }).join();
  EXPECT_EQ(inThread, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  HMODULE m = LoadLibrary(FIXTURE_PLAIN);
  ASSERT_NE(m, nullptr);
  GetProc<void (*)(DWORD)>(m, "SetErrorFromModule")(ERROR_MORE_DATA);
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  FreeLibrary(m);
}

TEST_F(MiscTest, VersionIsNt61UnlessOverridden) {
  struct Case {
    const char* env;
    DWORD major, minor;
    bool vista, xp;
  } cases[] = {
      {nullptr, 6, 1, true, false}, {"5.1", 5, 1, false, true}, {"6.0", 6, 0, true, false},
      {"10.0", 10, 0, true, false}, {"bad", 6, 1, true, false}, {"6.1x", 6, 1, true, false},
  };
  for (const auto& c : cases) {
    if (c.env)
      setenv("LISTARA_WINVER", c.env, 1);
    else
      unsetenv("LISTARA_WINVER");
    auto v = lst::GetOsVersion();
    EXPECT_EQ(v.major, c.major) << (c.env ? c.env : "unset");
    EXPECT_EQ(v.minor, c.minor);
    EXPECT_TRUE(v.nt);
    EXPECT_EQ(lst::IsVistaOrLater(), c.vista);
    EXPECT_EQ(lst::IsXp(), c.xp);
  }
}

TEST_F(MiscTest, MemoryBlocks) {
  HGLOBAL block = GlobalAlloc(GHND, 64);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 64u);
  auto* p = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0) << i;
  std::memset(p, 0xAB, 64);
  EXPECT_EQ(GlobalLock(block), p);
  EXPECT_TRUE(GlobalUnlock(block));   // still locked once
  EXPECT_FALSE(GlobalUnlock(block));  // now unlocked
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(GlobalFree(block), nullptr);
  // A freed or foreign block is refused, not freed again.
  EXPECT_EQ(GlobalFree(block), block);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalSize(block), 0u);

  HGLOBAL empty = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalSize(empty), 0u);
  EXPECT_EQ(GlobalFree(empty), nullptr);
}

TEST_F(MiscTest, MessageBoxGoesThroughTheHandler) {
  {
    lst::test::BoxRecorder rec;
    rec.answer = IDNO;
    int owner;
    EXPECT_EQ(MessageBox(&owner, "Text", "Caption", MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].owner, &owner);
    EXPECT_EQ(rec.boxes[0].text, "Text");
    EXPECT_EQ(rec.boxes[0].caption, "Caption");
    EXPECT_EQ(rec.boxes[0].flags, MB_YESNO | MB_ICONQUESTION);
  }
  // Without a handler: the box goes to standard error and the default button answers.
  auto previous = lst::SetMessageBoxHandler(nullptr);
  struct Case {
    UINT flags;
    int answer;
  } cases[] = {
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(nullptr, "Unable to load", "Address Book", c.flags), c.answer) << c.flags;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Address Book"), std::string::npos);
    EXPECT_NE(err.find("Unable to load"), std::string::npos);
  }
  lst::SetMessageBoxHandler(previous);
}

}  // namespace
