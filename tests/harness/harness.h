// What every test of ours shares: a private user profile, machine hive, runtime
// folder, temp folder and install folder for each test, and helpers to switch the
// code page and record message boxes.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "platform/wintypes.h"
#include "tests/harness/ready_wait.h"

namespace lst::test {

// Folder of the source tree (fixtures, peer scripts).
std::string SourceDir();
// The install folder laid out by the build (programs, Common/).
std::string StageDir();

class ListaraTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string root_;     // everything below is removed after the test
  std::string profile_;  // $USERPROFILE
  std::string install_;  // install folder, registered as "InstallLocation"
  std::string common_;   // install_/Common, linking the built libraries
  std::string runtime_;  // $XDG_RUNTIME_DIR
  std::string temp_;     // $TMPDIR
  std::string machineHive_;
};

// Switches the ANSI code page ($LISTARA_CODEPAGE) for a scope.
class CodePageScope {
 public:
  explicit CodePageScope(int codePage);
  ~CodePageScope();
  CodePageScope(const CodePageScope&) = delete;
  CodePageScope& operator=(const CodePageScope&) = delete;

 private:
  std::string saved_;
  bool had_ = false;
};

// Records every message box shown while it lives and answers it.
class BoxRecorder {
 public:
  struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT flags;
  };
  BoxRecorder();
  ~BoxRecorder();
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  std::vector<Box> boxes;
  int answer = IDOK;
  // Runs as each box shows, before it is answered.
  std::function<void(const Box&)> onShow;

 private:
  MessageBoxHandler previous_;
};

// Another process holding the write lock of the user's registry hive while this
// object lives (the hive is created first when missing).
class HiveWriteLock {
 public:
  HiveWriteLock();
  ~HiveWriteLock();
  HiveWriteLock(const HiveWriteLock&) = delete;
  HiveWriteLock& operator=(const HiveWriteLock&) = delete;
  bool held() const { return held_; }

 private:
  int pid_ = -1;
  bool held_ = false;
};

// Writes a file (creating its folder); returns its path.
std::string WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace lst::test
