#include "platform/kobjects.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/lasterror.h"
#include "tests/harness/harness.h"
#include "tests/platform/child_process.h"

namespace {

using lst::test::RunChild;
using lst::test::StartChild;
using lst::test::WaitChild;

class KObjectsTest : public lst::test::ListaraTest {
 protected:
  // A pipe to let a child say "I am ready" and wait for "go on".
  struct Signal {
    int fds[2];
    Signal() { EXPECT_EQ(pipe(fds), 0); }
    ~Signal() {
      close(fds[0]);
      close(fds[1]);
    }
    void Send() { EXPECT_EQ(write(fds[1], "x", 1), 1); }
    bool Receive() {
      char c;
      return read(fds[0], &c, 1) == 1;
    }
  };
};

TEST_F(KObjectsTest, NamesAreSharedAndReportedAsExisting) {
  SetLastError(123);
  HANDLE a = CreateMutex(nullptr, FALSE, "Local\\App/Instance");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE b = CreateMutex(nullptr, FALSE, "Local\\App/Instance");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Names differing only where a file name could not hold the character.
  HANDLE c = CreateMutex(nullptr, FALSE, "Local\\App_Instance");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // Another process sees the object, and knows it exists.
  EXPECT_EQ(RunChild([] {
              HANDLE h = CreateMutex(nullptr, FALSE, "Local\\App/Instance");
              return h && GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1;
            }),
            0);
  EXPECT_EQ(RunChild([] { return OpenMutex(SYNCHRONIZE, FALSE, "Local\\App/Instance") ? 0 : 1; }),
            0);

  for (HANDLE h : {a, b, c}) EXPECT_TRUE(CloseHandle(h));
  // Gone with its last handle, though its file stays.
  SetLastError(0);
  EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, "Local\\App/Instance"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(CloseHandle(a));

  struct stat st;
  ASSERT_EQ(stat((runtime_ + "/listara").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(KObjectsTest, MutexExcludesOtherProcessesAndThreads) {
  HANDLE m = CreateMutex(nullptr, TRUE, "Owned");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // the owner may enter again
  EXPECT_EQ(RunChild([] {
              HANDLE h = CreateMutex(nullptr, TRUE, "Owned");  // exists: not owned by the child
              return WaitForSingleObject(h, 50) == WAIT_TIMEOUT ? 0 : 1;
            }),
            0);
  DWORD other = WAIT_FAILED;
  BOOL released = TRUE;
  std::thread([&] {
    other = WaitForSingleObject(m, 30);
    released = ReleaseMutex(m);
  }).join();
  EXPECT_EQ(other, (DWORD)WAIT_TIMEOUT);
  EXPECT_FALSE(released);  // not the owner

  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(RunChild([] {
              return WaitForSingleObject(CreateMutex(nullptr, FALSE, "Owned"), 50) == WAIT_TIMEOUT
                         ? 0
                         : 1;
            }),
            0);  // still held once
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(RunChild([] {
              HANDLE h = CreateMutex(nullptr, FALSE, "Owned");
              return WaitForSingleObject(h, 1000) == WAIT_OBJECT_0 && ReleaseMutex(h) ? 0 : 1;
            }),
            0);
  CloseHandle(m);
}

TEST_F(KObjectsTest, CrashedHolderReleasesTheMutex) {
  HANDLE m = CreateMutex(nullptr, FALSE, "Crash");
  Signal held, go;
  pid_t child = StartChild([&] {
    HANDLE h = CreateMutex(nullptr, FALSE, "Crash");
    if (WaitForSingleObject(h, 1000) != WAIT_OBJECT_0) return 1;
    held.Send();
    go.Receive();
    _exit(0);  // dies holding it
  });
  ASSERT_TRUE(held.Receive());
  EXPECT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_TIMEOUT);
  go.Send();
  ASSERT_EQ(WaitChild(child), 0);
  EXPECT_EQ(WaitForSingleObject(m, 1000), (DWORD)WAIT_ABANDONED);  // and now ours
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);

  // With no handle left anywhere, the next creator makes it anew.
  ASSERT_EQ(RunChild([] {
              if (!CreateMutex(nullptr, TRUE, "Crash2")) return 1;
              _exit(0);  // dies holding it
            }),
            0);
  m = CreateMutex(nullptr, FALSE, "Crash2");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  CloseHandle(m);
}

TEST_F(KObjectsTest, EventsKeepTheirStateAcrossProcesses) {
  HANDLE manual = CreateEvent(nullptr, TRUE, FALSE, "Manual");
  HANDLE automatic = CreateEvent(nullptr, FALSE, FALSE, "Auto");
  EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_TIMEOUT);
  ASSERT_EQ(RunChild([] {
              HANDLE a = OpenEvent(EVENT_MODIFY_STATE, FALSE, "Manual");
              HANDLE b = CreateEvent(nullptr, TRUE, FALSE, "Auto");  // exists: kind stays
              return a && b && GetLastError() == ERROR_ALREADY_EXISTS && SetEvent(a) && SetEvent(b)
                         ? 0
                         : 1;
            }),
            0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), (DWORD)WAIT_TIMEOUT);  // one waiter took it
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_TIMEOUT);

  // A waiter wakes when another process signals.
  Signal waiting;
  pid_t child = StartChild([&] {
    waiting.Receive();
    HANDLE e = OpenEvent(EVENT_MODIFY_STATE, FALSE, "Manual");
    return e && SetEvent(e) ? 0 : 1;
  });
  waiting.Send();
  EXPECT_EQ(WaitForSingleObject(manual, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitChild(child), 0);

  CloseHandle(manual);
  CloseHandle(automatic);
  // No handle left: a new event starts from its initial state.
  HANDLE again = CreateEvent(nullptr, TRUE, FALSE, "Manual");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(again, 0), (DWORD)WAIT_TIMEOUT);
  CloseHandle(again);
}

TEST_F(KObjectsTest, UnnamedObjectsAndBadHandles) {
  HANDLE e = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
  DWORD other = 0;
  std::thread([&] { other = WaitForSingleObject(m, 10); }).join();
  EXPECT_EQ(other, (DWORD)WAIT_TIMEOUT);
  CloseHandle(e);
  CloseHandle(m);
  int junk = 0;
  EXPECT_EQ(WaitForSingleObject(&junk, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetEvent(&junk));
}

TEST_F(KObjectsTest, RuntimeFolderWithoutXdg) {
  unsetenv("XDG_RUNTIME_DIR");
  HANDLE m = CreateMutex(nullptr, FALSE, "NoXdg");
  ASSERT_NE(m, nullptr);
  struct stat st;
  std::string dir = "/tmp/listara-" + std::to_string(getuid());
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(access((dir + "/mutex.NoXdg").c_str(), F_OK), 0);
  CloseHandle(m);
}

}  // namespace
