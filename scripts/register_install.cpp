// Records the install folder in the machine hive, as the installer does.
#include <cstdio>
#include <cstring>

#include "common/installfolder.h"
#include "platform/registry.h"

int main(int argc, char** argv) {
  // Only an argument that begins with '/' is accepted; exit code 2 marks a usage error and 1 a
  // failed hive write.
  if (argc != 2 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: lstregister <absolute install folder>\n");
    return 2;
  }
  HKEY key = nullptr;
  LONG rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, lst::kInstallKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr);
  // The value is written only when the key was created or opened, and its byte count includes the
  // terminating NUL.
  if (rc == ERROR_SUCCESS)
    rc = RegSetValueEx(key, lst::kInstallValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(argv[1]),
                       static_cast<DWORD>(std::strlen(argv[1]) + 1));
  // The key is closed whether or not the write succeeded; rc then holds the first failure.
  if (key) RegCloseKey(key);
  if (rc != ERROR_SUCCESS) {
    std::fprintf(stderr, "lstregister: cannot write the machine hive (error %d)\n", (int)rc);
    return 1;
  }
  return 0;
}
