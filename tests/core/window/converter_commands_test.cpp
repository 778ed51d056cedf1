// Commands 32839 and 32840 posted to the window: protocol settings need a
// device; the converter checks Java and its file, runs the manager's dialog and
// reports the run from the log it wrote (scripted `java`, and the real one).
#include <wx/app.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "common/ui/dispatch.h"
#include "tests/core/window/folder_dialog.h"
#include "tests/harness/file_dialog_answers.h"
#include "tests/harness/harness.h"
#include "platform/env.h"

namespace {

using lst::test::BoxRecorder;

// Path of a file in the manager's fixture folder in the source tree; SetUp copies backup.xbk from
// there as the converter's source.
std::string Fixture(const std::string& name) {
  return lst::JoinPath(lst::test::SourceDir(), "tests/manager/fixtures/" + name);
}

// Runs fn on the modal dialog id once it is up.
void WhenModal(int id, std::function<void(wxDialog*)> fn) {
  // Each attempt is queued with CallAfter, so it runs only when an event loop, such as the modal
  // dialog's own loop, processes pending calls; until dialog id is modal it queues itself again.
  lst::ui::CallAfter([id, fn] {
    if (wxDialog* d = lst::test::ModalDialog(id))
      fn(d);
    else
      WhenModal(id, fn);
  });
}

class ConverterCommandsTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    ASSERT_TRUE(lst::test::StartWindowTest(codePage_));
    // PATH is saved because ScriptedJava and some tests replace it; TearDown restores it.
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    window_ = std::make_unique<lst::test::FolderDialog>(common_, "ConverterCommandsTest");
    window_->LoadModuleFolder();
    // InstallFolder is given with a trailing slash; log_ is the ErrorLog.log the cases inspect.
    lst::core::InstallFolder() = install_ + "/";
    log_ = profile_ + "/Listara/ErrorLog.log";
    // The source book is a copy of the backup fixture under a different extension.
    src_ = lst::test::WriteFile(root_ + "/in/book.abc", lst::test::ReadFile(Fixture("backup.xbk")));
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    unsetenv("FAKE_CONVERSION");
    // Destroy only schedules the deletion; release keeps unique_ptr from deleting the window a
    // second time, and the idle pass below carries the deletion out.
    window_->Destroy();
    window_.release();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();  // deletes the destroyed window
    ListaraTest::TearDown();
  }
  // Posts a menu command and processes it at once, so the handler, with any modal dialogs and
  // boxes it opens, has run when Post returns.
  void Post(int command) {
    wxCommandEvent e(wxEVT_MENU, command);
    wxPostEvent(window_.get(), e);
    wxTheApp->ProcessPendingEvents();
  }
  // A `java` that answers -version as Java 17 and, run with -jar, does what
  // $FAKE_CONVERSION says to the log: "fail", "empty" or nothing.
  void ScriptedJava(const char* mode) {
    // The script calls /bin/mkdir by full path because PATH holds only its own bin folder; echo
    // and : are shell builtins. Modes other than fail and empty leave the log as it was. -version
    // prints to stderr, as java does.
    std::string bin = root_ + "/bin";
    std::string script = lst::test::WriteFile(
        bin + "/java",
        "#!/bin/sh\n"
        "if [ \"$1\" = -version ]; then echo 'openjdk version \"17.0.2\"' >&2; exit 0; fi\n"
        "/bin/mkdir -p \"$USERPROFILE/Listara\"\n"
        "case \"$FAKE_CONVERSION\" in\n"
        "  fail) echo 'CONVERSION FAILED: unreadable source' > \"$USERPROFILE/Listara/ErrorLog.log\";;\n"
        "  empty) : > \"$USERPROFILE/Listara/ErrorLog.log\";;\n"
        "esac\n");
    // Without the execute bits the PATH lookup of java would not run the script.
    chmod(script.c_str(), 0755);
    setenv("PATH", bin.c_str(), 1);
    setenv("FAKE_CONVERSION", mode, 1);
  }
  // Posts 32840 and, in the converter dialog, chooses the source and a CSV
  // destination and confirms.
  std::vector<BoxRecorder::Box> Convert() {
    // The recorder and the file-dialog answers exist before Post so they catch everything the
    // command does; the answers are the source, then the CSV destination.
    BoxRecorder boxes;
    lst::test::FileDialogAnswers answers({src_, root_ + "/book.csv"});
    // WhenModal is queued before the command so its clicks run inside the loop of dialog 1009.
    WhenModal(1009, [](wxDialog* d) {
      for (int id : {1189, 1194, int(wxID_OK)}) lst::test::Click(d, id);
    });
    Post(lst::core::kCmdRunConverter);
    return boxes.boxes;
  }
  std::unique_ptr<lst::test::CodePageScope> codePage_;
  std::unique_ptr<lst::test::FolderDialog> window_;
  std::string savedPath_, log_, src_;
};

TEST_F(ConverterCommandsTest, ProtocolSettingsNeedADevice) {
  {
    BoxRecorder boxes;
    // -1 means no device: the command stops at an exclamation box. flags & 0xF0 keeps only the
    // MB_ICON bits of the box style.
    window_->m_probes.m_nCurrentDevice = -1;
    Post(lst::core::kCmdProtocolSetting);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "No device has been selected. Choose a device first.");
    EXPECT_EQ(boxes.boxes[0].flags & 0xF0, MB_ICONEXCLAMATION);
  }
  // With device 0 the protocol dialog 1008 opens; cancelling it leaves no box.
  window_->m_probes.m_nCurrentDevice = 0;
  BoxRecorder boxes;
  bool opened = false;
  WhenModal(1008, [&opened](wxDialog* d) {
    opened = true;
    lst::test::Click(d, wxID_CANCEL);
  });
  Post(lst::core::kCmdProtocolSetting);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ConverterCommandsTest, JavaAndConverterFileAreChecked) {
  BoxRecorder boxes;
  // PATH points at a folder that does not exist, so no java is found; only the first 40 characters
  // of that box are compared.
  setenv("PATH", (root_ + "/nothing").c_str(), 1);
  Post(lst::core::kCmdRunConverter);
  // Now java is found but the install folder has no converter, which gives the second box.
  ScriptedJava("fail");
  lst::core::InstallFolder() = root_ + "/elsewhere/";
  Post(lst::core::kCmdRunConverter);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text.substr(0, 40), "The converter needs a Java runtime, vers");
  EXPECT_EQ(boxes.boxes[1].text, "The converter is not installed.");
}

TEST_F(ConverterCommandsTest, ReportsTheRunFromItsLog) {
  struct Case {
    const char* mode;
    bool staleLog;  // a successful log of an earlier run is there
    const char* box;  // "" for none
    UINT icon;
  } cases[] = {
      {"fail", false, "The conversion failed. ErrorLog.log in the data folder gives the reason.",
       MB_ICONERROR},
      {"none", false, "An address book file could not be opened.", MB_ICONERROR},
      {"none", true, "The conversion failed. ErrorLog.log in the data folder gives the reason.",
       MB_ICONERROR},
      {"empty", true, "", 0},
  };
  // Each case starts with no log, may write a successful one as from an earlier run, then runs the
  // script in its mode. With mode none the script writes nothing: no log at all gives the
  // could-not-be-opened box, while the stale successful log gives the failure box. An empty log
  // written by the run gives no box.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.staleLog ? " stale" : ""));
    std::remove(log_.c_str());
    if (c.staleLog) lst::test::WriteFile(log_, "CONVERSION SUCCESSFUL\n");
    ScriptedJava(c.mode);
    auto boxes = Convert();
    if (*c.box == '\0') {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.box);
    EXPECT_EQ(boxes[0].flags & 0xF0, c.icon);
  }
}

TEST_F(ConverterCommandsTest, RealConversion) {
  // No ScriptedJava here: the java on the saved PATH runs the real converter, and the failed log
  // from an earlier run must not decide the result.
  lst::test::WriteFile(log_, "CONVERSION FAILED: an earlier run\n");
  auto boxes = Convert();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The conversion has finished.");
  EXPECT_EQ(boxes[0].flags & 0xF0, MB_ICONINFORMATION);
  EXPECT_TRUE(lst::FileExists(root_ + "/book.csv"));
}

// Without the language module, the manager library or its export either
// command ends at its box.
TEST_F(ConverterCommandsTest, ModuleOrExportMissing) {
  // Empty mode passes the Java version check and a device is set, so both commands get as far as
  // loading modules.
  ScriptedJava("");
  window_->m_probes.m_nCurrentDevice = 0;
  std::string lang = common_ + "/lstres6.so";
  struct {
    const char* name;
    std::vector<std::pair<const char*, std::string>> files;  // name in the folder, file
    const char* box;
  } cases[] = {
      {"no language module", {}, "Unable to load Language dll"},
      {"no manager", {{"lstres6.so", lang}}, "The address book manager library could not be loaded."},
      {"manager without the exports", {{"lstres6.so", lang}, {"lstmngr.so", lang}},
       "An internal error occurred."},
  };
  // The window's own module folder is kept so it can be restored after the cases.
  std::string own = window_->m_szModuleFolder;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh folder holding only its symlinks; the third links lstmngr.so to the
    // language module, a library that loads but lacks the manager's exports.
    std::string dir = root_ + "/modules" + std::to_string(n++);
    std::filesystem::create_directories(dir);
    for (const auto& [name, file] : c.files) std::filesystem::create_symlink(file, dir + "/" + name);
    std::strcpy(window_->m_szModuleFolder, dir.c_str());
    for (int command : {lst::core::kCmdProtocolSetting, lst::core::kCmdRunConverter}) {
      BoxRecorder boxes;
      Post(command);
      EXPECT_EQ(boxes.boxes.size(), 1u);
      // No box means the count check has already failed, so the checks on the box are skipped.
      if (boxes.boxes.empty()) continue;
      EXPECT_EQ(boxes.boxes[0].text, c.box);
      EXPECT_EQ(boxes.boxes[0].flags & 0xF0, MB_ICONERROR);
    }
  }
  std::strcpy(window_->m_szModuleFolder, own.c_str());
}

}  // namespace
