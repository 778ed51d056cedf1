// Loads lstmngr.so from the test's install folder and calls GetAddressBook.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/dynlib.h"
#include "platform/env.h"
#include "tests/harness/harness.h"

namespace lst::test {

class ManagerTest : public ListaraTest {
 public:
  std::string InProfile(const std::string& name) const { return JoinPath(profile_, name); }
  std::string InCommon(const std::string& name) const { return JoinPath(common_, name); }

 protected:
  // The viewer makes the data folder at its start; the store only makes files.
  void SetUp() override {
    ListaraTest::SetUp();
    MakeDirs(JoinPath(profile_, "Listara"));
  }

  // The data folder emptied (the store books gone), as after the refresh command.
  void FreshDataFolder() {
    std::system(("rm -rf '" + InProfile("Listara") + "'").c_str());
    MakeDirs(InProfile("Listara"));
  }

  using GetAddressBookFn = char (*)(const char*, unsigned, HWND);

  // GetAddressBook of a fresh load of the library.
  char Import(const char* book, unsigned deviceIndex = 0) {
    HMODULE m = LoadLibrary(JoinPath(common_, "lstmngr.so").c_str());
    EXPECT_NE(m, nullptr);
    if (m == nullptr) return 0;
    auto fn = GetProc<GetAddressBookFn>(m, "GetAddressBook");
    EXPECT_NE(fn, nullptr);
    char rc = fn ? fn(book, deviceIndex, nullptr) : 0;
    FreeLibrary(m);
    return rc;
  }
  // The texts of the boxes shown so far.
  std::vector<std::string> Texts(const BoxRecorder& rec) const {
    std::vector<std::string> t;
    for (const auto& b : rec.boxes) t.push_back(b.text);
    return t;
  }
};

}  // namespace lst::test
