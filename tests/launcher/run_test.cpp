// The launcher's run inside the test process, with message boxes recorded.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "launcher/launcher.h"
#include "tests/harness/harness.h"

namespace fs = std::filesystem;

namespace lst::test {
namespace {
class LauncherRunTest : public ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    log_ = temp_ + "/core.log";
    setenv("LISTARA_FAKE_CORE_LOG", log_.c_str(), 1);
    UseCore("launch_fake_core_full.so");
  }
  void TearDown() override {
    unsetenv("LISTARA_FAKE_CORE_LOG");
    ListaraTest::TearDown();
  }
  // Puts a fixture at Common/<name> (nothing when fixture is empty).
  void Place(const std::string& fixture, const std::string& name) {
    fs::path target = fs::path(common_) / name;
    fs::remove(target);
    if (!fixture.empty()) fs::create_symlink(fs::path(SelfDir()) / fixture, target);
  }
  void UseCore(const std::string& fixture) { Place(fixture, "lstcore.so"); }
  static std::string SelfDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }
  int Run(const std::string& tail) { return lst::launch::RunLauncher(common_ + "/", tail); }
  std::string Calls() { return fs::exists(log_) ? ReadFile(log_) : ""; }

  std::string log_;
};

TEST_F(LauncherRunTest, StandAloneStartOpensTheViewerWithNoCaller) {
  BoxRecorder rec;
  EXPECT_EQ(Run(""), lst::launch::kCompleted);
  EXPECT_EQ(Calls(), "OpenAddressViewer||4294967295|\n");
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(LauncherRunTest, FailureTable) {
  struct Case {
    const char* name;
    const char* language;  // fixture placed as lstres6.so ("" none, "=" the real one)
    const char* core;      // fixture placed as lstcore.so ("" none)
    const char* tail;
    int code;
    const char* boxText;
    const char* boxCaption;
  };
  const Case cases[] = {
      {"no language module", "", "launch_fake_core_full.so", "", lst::launch::kNoLanguageModule,
       "Unable to load Language dll", ""},
      {"no viewer library", "=", "", "", lst::launch::kNoViewerLibrary,
       "The address book viewer could not be loaded.", ""},
      {"no strings for the entry-point box", "launch_lang_nostrings.so", "launch_fake_core_full.so",
       "", lst::launch::kNoBoxStrings, "Failed to load the string in the Language Dll",
       "Address Book"},
      {"no OpenAddressViewer", "=", "launch_fake_core_onlynew.so", "", lst::launch::kNoEntryPoint,
       "An internal error occurred.", "Address Book"},
      {"incomplete caller command", "=", "launch_fake_core_full.so", " +1+Title+5",
       lst::launch::kIncompleteCommand, nullptr, nullptr},
  };
  const std::string realLanguage = fs::read_symlink(fs::path(common_) / "lstres6.so");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(log_);
    fs::remove(fs::path(common_) / "lstres6.so");
    if (std::string(c.language) == "=")
      fs::create_symlink(realLanguage, fs::path(common_) / "lstres6.so");
    else
      Place(c.language, "lstres6.so");
    UseCore(c.core);
    BoxRecorder rec;
    EXPECT_EQ(Run(c.tail), c.code);
    EXPECT_EQ(Calls(), "") << "the viewer must not run";
    if (c.boxText == nullptr) {
      EXPECT_TRUE(rec.boxes.empty());
      continue;
    }
    ASSERT_FALSE(rec.boxes.empty());
    const auto& box = rec.boxes.back();
    EXPECT_EQ(box.text, c.boxText);
    EXPECT_EQ(box.caption, c.boxCaption);
    EXPECT_EQ(box.flags, MB_ICONERROR);
    EXPECT_EQ(box.owner, nullptr);
  }
}

TEST_F(LauncherRunTest, MissingStringBringsTheLoaderBoxFirst) {
  Place("launch_lang_nostrings.so", "lstres6.so");
  BoxRecorder rec;
  EXPECT_EQ(Run(""), lst::launch::kNoBoxStrings);
  ASSERT_EQ(rec.boxes.size(), 2u);
  EXPECT_EQ(rec.boxes[0].text, "Failed to load the string from the Language Dll");
  EXPECT_EQ(rec.boxes[0].caption, "Address Book");
}

TEST_F(LauncherRunTest, CallerStartWithoutADisplayOpensNothing) {
  const char* saved = getenv("DISPLAY");
  std::string keep = saved ? saved : "";
  setenv("DISPLAY", ":987", 1);
  BoxRecorder rec;
  EXPECT_EQ(Run(" +1+Caller+5+/tmp/r+1+1"), lst::launch::kCallerNotFound);
  EXPECT_EQ(Calls(), "");
  if (saved)
    setenv("DISPLAY", keep.c_str(), 1);
  else
    unsetenv("DISPLAY");
}
}  // namespace
}  // namespace lst::test
