/*
 * Exercises the registry calls over hive files: exact bytes and types, names compared without case
 * that keep their first spelling, buffer size rules, deletion and stale handles, enumeration
 * order, and where each hive lives. ResetHives drops the in-process state, so later reads come
 * from the file. A HiveWriteLock or a second process holds the hive's lock, and the tests check
 * that a blocked write gives up within seconds while reads go on, and that two processes writing
 * at once lose nothing.
 */
#include "platform/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/harness/harness.h"
#include "tests/platform/child_process.h"

namespace {

const BYTE* Bytes(const char* s) { return reinterpret_cast<const BYTE*>(s); }

class RegistryTest : public lst::test::ListaraTest {
 protected:
  // Any failure is recorded as a test failure rather than aborting, so the caller still gets
  // whatever handle came back.
  HKEY Create(const char* path, HKEY root = HKEY_CURRENT_USER, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition),
              (LONG)ERROR_SUCCESS);
    return key;
  }
  LONG Open(const char* path, HKEY* key, HKEY root = HKEY_CURRENT_USER) {
    return RegOpenKeyEx(root, path, 0, KEY_READ, key);
  }
  // Returns exactly size bytes, so a stored trailing zero shows in the string; a failure comes
  // back as its code in angle brackets, which no stored value here equals.
  std::string Read(HKEY key, const char* name, DWORD* type = nullptr) {
    BYTE buf[256];
    DWORD size = sizeof buf;
    LONG rc = RegQueryValueEx(key, name, nullptr, type, buf, &size);
    if (rc != ERROR_SUCCESS) return "<" + std::to_string(rc) + ">";
    return std::string(reinterpret_cast<char*>(buf), size);
  }
  // The string's own length is passed, so embedded and trailing zeros are stored as given.
  LONG Write(HKEY key, const char* name, const std::string& bytes, DWORD type = REG_SZ) {
    return RegSetValueEx(key, name, 0, type, Bytes(bytes.data()), static_cast<DWORD>(bytes.size()));
  }
};

TEST_F(RegistryTest, AWriteUnderAnotherProcesssLockGivesUpWithinSeconds) {
  using std::chrono::steady_clock;
  HKEY key = Create("Software\\Bounded");
  ASSERT_EQ(Write(key, "V", "before"), (LONG)ERROR_SUCCESS);
  {
    // HiveWriteLock holds the hive's write lock only for this scope, so the write after the block
    // must succeed.
    lst::test::HiveWriteLock lock;
    ASSERT_TRUE(lock.held());
    auto start = steady_clock::now();
    // The write must give up with ERROR_TIMEOUT instead of blocking until the lock is released.
    EXPECT_EQ(Write(key, "V", "during"), (LONG)ERROR_TIMEOUT);
    auto waited = steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(1));  // it waited for the lock
    EXPECT_LE(waited, std::chrono::seconds(5));
    EXPECT_EQ(Read(key, "V"), "before");  // reading goes on meanwhile
  }
  EXPECT_EQ(Write(key, "V", "after"), (LONG)ERROR_SUCCESS);
  EXPECT_EQ(Read(key, "V"), "after");
  RegCloseKey(key);
}

TEST_F(RegistryTest, ValuesKeepTheirExactBytesAndType) {
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"Terminated", REG_SZ, std::string("abc\0", 4)},
      {"Unterminated", REG_SZ, "abc"},
      {"FixedEight", REG_SZ, std::string("ab\0\0\0\0\0\0", 8)},
      {"Dword", REG_DWORD, std::string("\x01\x00\x00\x80", 4)},
      {"Binary", REG_BINARY, std::string("\x00\xff\x00\x10", 4)},
      {"Empty", REG_BINARY, ""},
      {"", REG_SZ, std::string("default\0", 8)},
  };
  HKEY key = Create("Software\\Test");
  for (const auto& c : cases) ASSERT_EQ(Write(key, c.name, c.bytes, c.type), (LONG)ERROR_SUCCESS);
  RegCloseKey(key);
  lst::registry::ResetHives();  // read back from the file, not from a cache

  ASSERT_EQ(Open("Software\\Test", &key), (LONG)ERROR_SUCCESS);
  for (const auto& c : cases) {
    DWORD type = 0;
    // Both the byte count and the type must survive the reload: "Unterminated" comes back as 3
    // bytes with no zero added, and "FixedEight" keeps its six trailing zeros.
    EXPECT_EQ(Read(key, c.name, &type), c.bytes) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  EXPECT_EQ(Read(key, nullptr), std::string("default\0", 8));  // null name: the default value
  RegCloseKey(key);
}

TEST_F(RegistryTest, NamesCompareWithoutCase) {
  HKEY key = Create("Software\\Mixed\\Case");
  ASSERT_EQ(Write(key, "ValueName", "one"), (LONG)ERROR_SUCCESS);
  ASSERT_EQ(Write(key, "VALUENAME", "two"), (LONG)ERROR_SUCCESS);  // same value
  RegCloseKey(key);

  DWORD disposition = 0;
  // Every part of the path differs only in case, so the call must report opening the existing key.
  key = Create("SOFTWARE\\mixed\\CASE", HKEY_CURRENT_USER, &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(Read(key, "valuename"), "two");
  char name[64];
  DWORD nameSize = sizeof name;
  ASSERT_EQ(RegEnumValue(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            (LONG)ERROR_SUCCESS);
  EXPECT_STREQ(name, "ValueName");  // the first spelling stays
  nameSize = sizeof name;
  // Index 1 finds nothing, because the two differently cased writes made one value.
  EXPECT_EQ(RegEnumValue(key, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            (LONG)ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, SmallBufferIsNeverOverrunAndGetsTheStoredLength) {
  HKEY key = Create("Software\\Test");
  ASSERT_EQ(Write(key, "Text", std::string("0123456789\0", 11)), (LONG)ERROR_SUCCESS);

  BYTE buf[16];
  std::memset(buf, '#', sizeof buf);
  DWORD size = 4, type = 0;
  // A 4-byte size against 11 stored bytes fails with ERROR_MORE_DATA, sets size to the stored 11,
  // and still reports the type.
  EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, &type, buf, &size), (LONG)ERROR_MORE_DATA);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(type, REG_SZ);
  // Nothing at all is copied on ERROR_MORE_DATA, not even the first 4 bytes.
  for (BYTE b : buf) EXPECT_EQ(b, '#');

  size = 0;  // size only
  EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, nullptr, nullptr, &size), (LONG)ERROR_SUCCESS);
  EXPECT_EQ(size, 11u);
  size = 11;  // exactly enough
  EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, nullptr, buf, &size), (LONG)ERROR_SUCCESS);
  // Only the 11 stored bytes are copied, so the byte after them keeps its marker.
  EXPECT_EQ(buf[11], '#');
  // A buffer without a size pointer is refused.
  EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, nullptr, buf, nullptr),
            (LONG)ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(RegistryTest, MissingKeysAndValues) {
  HKEY key = nullptr;
  EXPECT_EQ(Open("Software\\Nowhere", &key), (LONG)ERROR_FILE_NOT_FOUND);
  // A failed open leaves the output handle null.
  EXPECT_EQ(key, nullptr);

  DWORD disposition = 0;
  key = Create("Software\\A\\B\\C", HKEY_CURRENT_USER, &disposition);  // every level made
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // A missing value is reported by its error code, not as empty data.
  EXPECT_EQ(Read(key, "Absent"), "<2>");
  EXPECT_EQ(RegDeleteValue(key, "Absent"), (LONG)ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  HKEY sub = nullptr;
  ASSERT_EQ(Open("Software\\A", &key), (LONG)ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyEx(key, "B\\C", 0, KEY_READ, &sub), (LONG)ERROR_SUCCESS);  // relative
  RegCloseKey(sub);
  RegCloseKey(key);

  EXPECT_EQ(RegCloseKey(key), (LONG)ERROR_INVALID_HANDLE);  // already closed
  // A null handle is refused before anything is written.
  EXPECT_EQ(RegSetValueEx(nullptr, "x", 0, REG_SZ, Bytes("x"), 1), (LONG)ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, DeletingKeys) {
  HKEY leaf = Create("Software\\Tree\\Branch\\Leaf");
  ASSERT_EQ(Write(leaf, "v", "1"), (LONG)ERROR_SUCCESS);
  HKEY branch = Create("Software\\Tree\\Branch");
  ASSERT_EQ(Write(branch, "v", "2"), (LONG)ERROR_SUCCESS);

  // A key that still has a sub-key cannot be deleted with RegDeleteKey.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Tree\\Branch"), (LONG)ERROR_ACCESS_DENIED);
  // The last path part matches the key named Leaf without regard to case.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Tree\\Branch\\LEAF"), (LONG)ERROR_SUCCESS);
  // An open handle to a deleted key.
  EXPECT_EQ(Read(leaf, "v"), "<1018>");
  // Writing through the stale handle fails with ERROR_KEY_DELETED and does not bring the key back.
  EXPECT_EQ(Write(leaf, "v", "x"), (LONG)ERROR_KEY_DELETED);
  RegCloseKey(leaf);
  // Creating it again gives an empty key.
  leaf = Create("Software\\Tree\\Branch\\Leaf");
  EXPECT_EQ(Read(leaf, "v"), "<2>");
  RegCloseKey(leaf);

  // A null sub-key: everything in the key goes, the key stays.
  EXPECT_EQ(RegDeleteTree(branch, nullptr), (LONG)ERROR_SUCCESS);
  // The value "v" that was written to Branch is gone, so the read reports an error.
  EXPECT_EQ(Read(branch, "v"), "<2>");
  HKEY key = nullptr;
  EXPECT_EQ(Open("Software\\Tree\\Branch\\Leaf", &key), (LONG)ERROR_FILE_NOT_FOUND);
  RegCloseKey(branch);

  RegCloseKey(Create("Software\\Tree\\Branch\\Again"));
  // With a path, the named key goes as well: Tree, Branch and Again are removed, and Software
  // stays.
  EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Tree"), (LONG)ERROR_SUCCESS);
  EXPECT_EQ(Open("Software\\Tree", &key), (LONG)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open("Software", &key), (LONG)ERROR_SUCCESS);
  RegCloseKey(key);
  // A second delete of the same tree finds nothing.
  EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Tree"), (LONG)ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, Enumeration) {
  for (const char* name : {"b", "A", "c"})
    RegCloseKey(Create((std::string("Software\\E\\") + name).c_str()));
  HKEY key = Create("Software\\E");
  std::vector<std::string> names;
  char name[8];
  // Enumerate until ERROR_NO_MORE_ITEMS; the returned size counts the name's characters without
  // the zero.
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    LONG rc = RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, (LONG)ERROR_SUCCESS);
    EXPECT_EQ(size, strlen(name));
    names.push_back(name);
  }
  // Keys were made in the order b, A, c, but come back sorted without regard to case.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c"}));

  // Values come in the order they were first written; an update keeps its place.
  ASSERT_EQ(Write(key, "Zeta", "1"), (LONG)ERROR_SUCCESS);
  ASSERT_EQ(Write(key, "LongerName", "22"), (LONG)ERROR_SUCCESS);
  // Rewriting Zeta keeps it at index 0 and replaces its data with "333".
  ASSERT_EQ(Write(key, "Zeta", "333"), (LONG)ERROR_SUCCESS);
  DWORD size = sizeof name, type = 0, dataSize = 0;
  BYTE data[8];
  dataSize = sizeof data;
  ASSERT_EQ(RegEnumValue(key, 0, name, &size, nullptr, &type, data, &dataSize),
            (LONG)ERROR_SUCCESS);
  EXPECT_STREQ(name, "Zeta");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), dataSize), "333");
  size = sizeof name;  // name of 10 characters in 8 bytes
  EXPECT_EQ(RegEnumValue(key, 1, name, &size, nullptr, nullptr, nullptr, nullptr),
            (LONG)ERROR_MORE_DATA);
  size = sizeof name;
  // A 1-byte data buffer against 3 stored bytes fails with ERROR_MORE_DATA and sets dataSize to 3.
  dataSize = 1;
  EXPECT_EQ(RegEnumValue(key, 0, name, &size, nullptr, nullptr, data, &dataSize),
            (LONG)ERROR_MORE_DATA);
  EXPECT_EQ(dataSize, 3u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, HivesAreSeparateFiles) {
  HKEY user = Create("Software\\Same");
  ASSERT_EQ(Write(user, "Where", "user"), (LONG)ERROR_SUCCESS);
  // The same path under HKEY_LOCAL_MACHINE is another key, so the value written for the user is
  // absent there.
  HKEY machine = Create("Software\\Same", HKEY_LOCAL_MACHINE);
  EXPECT_EQ(Read(machine, "Where"), "<2>");
  RegCloseKey(user);
  RegCloseKey(machine);

  struct stat st;
  // The user hive is a file under the profile's .listara folder, readable only by its owner.
  ASSERT_EQ(stat((profile_ + "/.listara/user-hive.db").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(machineHive_.c_str(), &st), 0);

  // Another profile is another user hive, even without ResetHives.
  std::string other = root_ + "/other";
  setenv("USERPROFILE", other.c_str(), 1);
  HKEY key = nullptr;
  // Nothing is reset here; the new USERPROFILE alone must lead to a hive without this key.
  EXPECT_EQ(Open("Software\\Same", &key), (LONG)ERROR_FILE_NOT_FOUND);
  setenv("USERPROFILE", profile_.c_str(), 1);
}

TEST_F(RegistryTest, MissingMachineHiveReadsAsEmptyWithoutCreatingIt) {
  std::string absent = root_ + "/absent/hive.db";
  // Points the machine hive at a folder that does not exist.
  setenv("LISTARA_MACHINE_HIVE", absent.c_str(), 1);
  HKEY key = nullptr;
  EXPECT_EQ(Open("SOFTWARE", &key, HKEY_LOCAL_MACHINE), (LONG)ERROR_FILE_NOT_FOUND);
  char name[8];
  DWORD size = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(HKEY_LOCAL_MACHINE, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
            (LONG)ERROR_NO_MORE_ITEMS);
  // Reading and enumerating must not have created the file or its folder.
  EXPECT_NE(access(absent.c_str(), F_OK), 0);
}

TEST_F(RegistryTest, ReadOnlyMachineHiveStillReads) {
  lst::registry::ResetHives();
  ASSERT_EQ(chmod(machineHive_.c_str(), 0444), 0);
  ASSERT_EQ(chmod(root_.c_str(), 0555), 0);  // no side files can be made either
  // Makes root_ writable again whenever the test leaves, including through a failed ASSERT.
  struct Restore {
    std::string dir;
    ~Restore() { chmod(dir.c_str(), 0700); }
  } restore{root_};
  HKEY key = nullptr;
  ASSERT_EQ(Open("SOFTWARE\\KANDRELDATA\\VQ\\Listara\\Info", &key, HKEY_LOCAL_MACHINE),
            (LONG)ERROR_SUCCESS);
  // The install location is stored with its trailing zero.
  EXPECT_EQ(Read(key, "InstallLocation"), install_ + std::string(1, '\0'));
  if (geteuid() != 0) {  // root writes anyway
    EXPECT_EQ(Write(key, "New", "x"), (LONG)ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyEx(key, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              (LONG)ERROR_ACCESS_DENIED);
  }
  RegCloseKey(key);
  // Drops the hive state opened while the file was read-only, so the next test starts fresh.
  lst::registry::ResetHives();
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kValues = 1000;
  // Each loop step creates or opens the key, writes one value and closes it, so every value is a
  // separate write racing the other process.
  auto writer = [&](const char* prefix) {
    return [=]() {
      for (int i = 0; i < kValues; ++i) {
        HKEY key = nullptr;
        if (LONG rc = RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Shared\\Key", 0, nullptr, 0,
                                     KEY_ALL_ACCESS, nullptr, &key, nullptr)) {
          fprintf(stderr, "create: %d\n", rc);
          return 1;
        }
        std::string name = prefix + std::to_string(i);
        LONG rc = RegSetValueEx(key, name.c_str(), 0, REG_SZ, Bytes(name.c_str()),
                                static_cast<DWORD>(name.size()));
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) return 2;
      }
      return 0;
    };
  };
  pid_t a = lst::test::StartChild(writer("a"));
  pid_t b = lst::test::StartChild(writer("b"));
  ASSERT_EQ(lst::test::WaitChild(a), 0);
  ASSERT_EQ(lst::test::WaitChild(b), 0);

  HKEY key = nullptr;
  ASSERT_EQ(Open("Software\\Shared\\Key", &key), (LONG)ERROR_SUCCESS);
  // All 2000 values from both writers must be present, each holding its own name as data.
  for (int i = 0; i < kValues; ++i) {
    for (const char* prefix : {"a", "b"}) {
      std::string name = prefix + std::to_string(i);
      ASSERT_EQ(Read(key, name.c_str()), name);
    }
  }
  RegCloseKey(key);
}

}  // namespace
