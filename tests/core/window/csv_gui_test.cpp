// The Import CSV and Export to CSV commands in the main window, with their
// workers, progress dialogs, tree and messages.
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/testing.h>
#include <wx/treectrl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/langmodule.h"
#include "common/ui/dispatch.h"
#include "common/ui/wxstart.h"
#include "core/destinations/csv_export.h"
#include "core/window/lst_dialog.h"
#include "core/window/small_dialogs.h"
#include "core/window/viewer_session.h"
#include "tests/core/window/folder_dialog.h"
#include "tests/core/window/window_script.h"
#include "tests/harness/harness.h"

namespace fs = std::filesystem;
using namespace lst::core;
using lst::test::BoxRecorder;
using lst::test::Script;

namespace {

// The window with the file dialogs answered by the test.
class CsvDialog : public lst::test::FolderDialog {
 public:
  explicit CsvDialog(const std::string& folder) : FolderDialog(folder, "CsvGuiTest") {}
  // Without a path set here, the window's own file dialogs ask.
  std::string AskExportPath(const LangModule& lang) override {
    return exportPath.empty() ? FolderDialog::AskExportPath(lang) : exportPath;
  }
  std::string AskImportPath(const LangModule& lang) override {
    return importPath.empty() ? FolderDialog::AskImportPath(lang) : importPath;
  }
  std::string exportPath, importPath;
};

// Returns the texts of parent's direct children in tree order, walking them with the cookie that
// GetFirstChild and GetNextChild share.
std::vector<std::string> Children(wxTreeCtrl* tree, const wxTreeItemId& parent) {
  std::vector<std::string> names;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk();
       c = tree->GetNextChild(parent, cookie))
    names.push_back(tree->GetItemText(c).utf8_string());
  return names;
}

// Null when no window has that id or it is not a CProgressDialog.
CProgressDialog* Progress(int id) {
  return dynamic_cast<CProgressDialog*>(wxWindow::FindWindowById(id));
}

// Copies screen rectangle r into a bitmap and saves it as PNG; the bitmap is deselected from the
// memory DC before saving, and wxInitAllImageHandlers registers the PNG handler.
void SaveScreen(const wxRect& r, const std::string& path) {
  wxScreenDC screen;
  wxBitmap bmp(r.width, r.height);
  wxMemoryDC mem(bmp);
  mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
  mem.SelectObject(wxNullBitmap);
  wxInitAllImageHandlers();
  bmp.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
}

class CsvGuiTest : public lst::test::ListaraTest {
 protected:
  // Resets module state left by earlier tests, starts wx, creates the data folder under profile_
  // and sets code page 1252 for tests that set none of their own.
  void SetUp() override {
    ListaraTest::SetUp();
    ResetModuleState();
    ASSERT_TRUE(lst::ui::EnsureWx());
    fs::create_directories(profile_ + "/Listara");
    codePage_ = std::make_unique<lst::test::CodePageScope>(1252);
  }
  void TearDown() override {
    // The code page scope ends before the base TearDown runs.
    codePage_.reset();
    ListaraTest::TearDown();
  }
  // Runs the window, the steps, waits for any worker, then Exit.
  void Run(std::vector<Script::Step> steps) {
    // The window lives on the stack for one run; dialog_ points at it only while DoModal runs and
    // is cleared before it goes out of scope.
    CsvDialog dialog(common_);
    dialog_ = &dialog;
    // The appended steps wait until no worker is busy and then send Exit, so DoModal returns only
    // after every worker has finished.
    steps.push_back([](wxFrame*) { return g_bWorkerBusy.load() == 0; });
    steps.push_back([](wxFrame* f) {
      lst::test::Command(f, kCmdExit);
      return true;
    });
    Script script(std::move(steps));
    // Runs the script's steps inside the modal loop; a script that stops early or times out fails
    // the checks after it.
    dialog.DoModal();
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.timedOut);
    dialog_ = nullptr;
  }
  // Wraps an action as a step that always returns true, so the script moves on after one call.
  Script::Step Do(std::function<void()> f) {
    return [f](wxFrame*) {
      f();
      return true;
    };
  }
  // A step that keeps returning false, and so holds the script, while g_bWorkerBusy is non-zero.
  Script::Step WorkerDone() {
    return [](wxFrame*) { return g_bWorkerBusy.load() == 0; };
  }
  // Tree item ids are made from the raw item pointers the window stores, such as m_rootItem.
  wxTreeItemId Node(void* item) { return wxTreeItemId(item); }
  std::string Import() const { return profile_ + "/Listara/ImportConDB"; }

  CsvDialog* dialog_ = nullptr;
  std::unique_ptr<lst::test::CodePageScope> codePage_;
};

// The full CSV header, ended with CR LF like every row.
const std::string kHeader = std::string(lst::destinations::kCsvFullHeader) + "\r\n";
// One contact row: key in the second field, first name in the fourth, fixed values, then 18 empty
// fields; for key 7 and name A it starts ",7,,A,L,".
std::string Row(int key, const std::string& first) {
  return "," + std::to_string(key) + ",," + first + ",L,,,,,0355,,,,,\"\"," + std::string(18, ',') +
         "\r\n";
}

// The upper-case .CSV extension gets string 144 from the language module as the only box, no
// worker starts and the existing import book keeps its content.
TEST_F(CsvGuiTest, CapitalExtensionIsRefusedBeforeTheBookIsTouched) {
  BoxRecorder rec;
  lst::test::WriteFile(Import(), "keep");
  std::string file = lst::test::WriteFile(root_ + "/book.CSV", kHeader + Row(1, "A"));
  Run({Do([&] {
    dialog_->importPath = file;
    dialog_->OnImportCsv();
    EXPECT_EQ(g_bWorkerBusy.load(), 0);
  })});
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, lst::ReadLangString(lst::LoadLanguageModule(common_), 144));
  EXPECT_EQ(lst::test::ReadFile(Import()), "keep");
}

// An empty CSV removes the existing import book, with no box, the root selected and the window
// enabled again.
TEST_F(CsvGuiTest, EmptyFileLeavesTheBookEmptyAndTheRootSelected) {
  BoxRecorder rec;
  lst::test::WriteFile(Import(), "old");
  std::string file = lst::test::WriteFile(root_ + "/empty.csv", "");
  bool rootSelected = false, enabled = false;
  Run({Do([&] {
         dialog_->importPath = file;
         dialog_->OnImportCsv();
       }),
       WorkerDone(), Do([&] {
         rootSelected = dialog_->m_treeCtrl->GetSelection() == Node(dialog_->m_rootItem);
         enabled = dialog_->IsEnabled();
       })});
  EXPECT_TRUE(rec.boxes.empty());
  EXPECT_FALSE(fs::exists(Import()));
  EXPECT_TRUE(rootSelected);
  EXPECT_TRUE(enabled);
}

// Contacts 7 and 8, group Team with members 7 and 8, and memberless group Idle are imported; Team
// and Idle become nodes under the import groups folder in file order. The export renumbers keys:
// contact 7 is written with key 1, and Team's member rows 7 and 8 come out as Team,1,1,r and
// Team,1,2,r. The Idle row is padded with 30 more commas.
TEST_F(CsvGuiTest, ImportBuildsGroupNodesAndExportWritesThemBack) {
  BoxRecorder rec;
  std::string file = lst::test::WriteFile(
      root_ + "/book.csv", kHeader + Row(7, "A") + Row(8, "B") + "Team,1,7,r\r\nTeam,1,8,r\r\nIdle,2,0,\r\n");
  std::vector<std::string> groups;
  bool importSelected = false;
  std::string out = root_ + "/out.csv";
  Run({Do([&] {
         dialog_->importPath = file;
         dialog_->OnImportCsv();
       }),
       WorkerDone(), Do([&] {
         groups = Children(dialog_->m_treeCtrl, dialog_->ImportGroupsFolder());
         importSelected = dialog_->m_treeCtrl->GetSelection() == Node(dialog_->m_importItem);
         dialog_->exportPath = out;
         dialog_->OnExportCsv();
       }),
       WorkerDone()});
  // The streamed text is evaluated only when the check fails, that is only when a box was
  // recorded.
  EXPECT_TRUE(rec.boxes.empty()) << rec.boxes[0].text;
  EXPECT_EQ(groups, (std::vector<std::string>{"Team", "Idle"}));
  EXPECT_TRUE(importSelected);
  std::string written = lst::test::ReadFile(out);
  EXPECT_NE(written.find(",1,,A,L,"), std::string::npos);
  EXPECT_NE(written.find("Team,1,1,r\r\nTeam,1,2,r\r\nIdle,2,0," + std::string(30, ',') + "\r\n"),
            std::string::npos)
      << written;
}

// The file dialogs' paths reach the file system as chosen, whatever the code
// page: a folder with a Japanese name under code page 932.
TEST_F(CsvGuiTest, FileDialogPathsInAFolderTheCodePageSpellsOtherwise) {
  // A new scope replaces the 1252 one for this test.
  codePage_ = std::make_unique<lst::test::CodePageScope>(932);
  BoxRecorder rec;
  std::string folder = root_ + "/\xe3\x83\x89\xe3\x82\xad\xe3\x83\xa5\xe3\x83\xa1\xe3\x83\xb3\xe3\x83\x88";
  fs::create_directories(folder);
  std::string file = lst::test::WriteFile(root_ + "/book.csv", kHeader + Row(7, "A"));
  Run({Do([&] {
         dialog_->importPath = file;
         dialog_->OnImportCsv();
       }),
       WorkerDone(), Do([&] {
         // importPath is cleared and exportPath was never set, so both following commands ask
         // through the real file dialog, which wxTEST_DIALOG answers.
         dialog_->importPath.clear();
         // The dialog is answered with folder/out and the file is read back from folder/out.csv,
         // so the export adds the extension.
         wxTEST_DIALOG(dialog_->OnExportCsv(),
                       wxExpectModal<wxFileDialog>(wxString::FromUTF8(folder + "/out")));
       }),
       WorkerDone(), Do([&] {
         // The import book is removed first, so its existence afterwards shows the import read
         // folder/out.csv.
         fs::remove(Import());
         wxTEST_DIALOG(dialog_->OnImportCsv(),
                       wxExpectModal<wxFileDialog>(wxString::FromUTF8(folder + "/out.csv")));
       }),
       WorkerDone()});
  EXPECT_TRUE(rec.boxes.empty()) << rec.boxes[0].text;
  EXPECT_NE(lst::test::ReadFile(folder + "/out.csv").find(",1,,A,L,"), std::string::npos);
  EXPECT_TRUE(fs::exists(Import()));  // read back from there
}

TEST_F(CsvGuiTest, CancelDuringImportKeepsTheRowsStored) {
  BoxRecorder rec;
  // The rows come through a pipe: the import waits for rows the test has not
  // sent yet, so Cancel lands while it runs, however fast it is.
  std::string file = root_ + "/big.csv";
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  std::atomic<bool> cancelled{false};
  std::thread writer([&] {
    std::string head = kHeader;
    for (int i = 1; i <= 30; ++i) head += Row(i, "P" + std::to_string(i));
    // Opened once the import opens it (never blocking, should it not).
    int fd = -1;
    while (fd < 0 && !cancelled) {
      // A non-blocking open for writing fails while no reader has the FIFO open, so the loop
      // retries every 5 ms until the import opens it or the test sets cancelled.
      fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd < 0) return;
    // Blocking mode is restored so the writes wait for the reader instead of failing.
    if (::fcntl(fd, F_SETFL, 0) != 0) {
      ::close(fd);
      return;
    }
    // The header and 30 rows go first, then the writer waits until Cancel has been pressed.
    bool ok = ::write(fd, head.data(), head.size()) == ssize_t(head.size());
    while (ok && !cancelled) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Ten more rows, sent while the import still waits for them, then the end.
    std::string more;
    for (int i = 31; i <= 40; ++i) more += Row(i, "P" + std::to_string(i));
    if (ok) ok = ::write(fd, more.data(), more.size()) == ssize_t(more.size());
    ::close(fd);
  });
  const char* shots = std::getenv("LISTARA_SHOT_DIR");
  bool enabled = false;
  Run({Do([&] {
         dialog_->importPath = file;
         dialog_->OnImportCsv();
         EXPECT_FALSE(dialog_->IsEnabled());
       }),
       // Cancelled once the progress shows and the rows sent are stored.
       [&](wxFrame*) {
         // Waits until progress dialog 3017 is up and the import book holds all 30 rows; the error
         // code covers the time before the file exists. The sizes here and in the final check grow
         // by 2892 per row from 3004.
         std::error_code ec;
         auto stored = fs::file_size(Import(), ec);
         return Progress(3017) != nullptr && !ec && stored >= 3004u + 30u * 2892u;
       },
       Do([&] {
         CProgressDialog* p = Progress(3017);
         ASSERT_NE(p, nullptr);
         if (shots != nullptr) {
           p->Raise();
           p->Update();
           wxYield();
           SaveScreen(p->GetScreenRect(), std::string(shots) + "/csv_import.png");
         }
         // Cancel is sent as a button event with id 2 straight to the dialog's handler; setting
         // cancelled then lets the writer send the rest.
         wxCommandEvent cancel(wxEVT_BUTTON, 2);
         p->GetEventHandler()->ProcessEvent(cancel);
         cancelled = true;
       }),
       WorkerDone(), Do([&] { enabled = dialog_->IsEnabled(); })});
  // Set again in case the script stopped before Cancel, so the writer's loops end and join
  // returns.
  cancelled = true;
  writer.join();
  EXPECT_TRUE(rec.boxes.empty());
  EXPECT_TRUE(enabled);
  // The rows stored before Cancel stay, with the one the import was waiting
  // for; the nine behind it are not stored.
  ASSERT_TRUE(fs::exists(Import()));
  EXPECT_EQ(fs::file_size(Import()), 3004u + 31u * 2892u);
}

TEST_F(CsvGuiTest, CancelDuringGroupRowsRemovesTheExportFile) {
  BoxRecorder rec;
  // An import book of empty groups and no contacts: every row is a group row.
  std::string rows = kHeader;
  // Rows G1,1,0 through G30,30,0: thirty groups with no members.
  for (int k = 1; k <= 30; ++k) rows += "G" + std::to_string(k) + "," + std::to_string(k) + ",0\r\n";
  std::string file = lst::test::WriteFile(root_ + "/groups.csv", rows);
  std::string out = root_ + "/out.csv";
  bool enabled = false;
  Run({Do([&] {
         dialog_->importPath = file;
         dialog_->OnImportCsv();
       }),
       WorkerDone(), Do([&] {
         // The import node is selected so the export has the imported book to write.
         dialog_->m_treeCtrl->SelectItem(Node(dialog_->m_importItem));
         dialog_->exportPath = out;
         dialog_->OnExportCsv();
         // Cancel arrives right after the export starts, within the same step, and the partly
         // written file must be removed.
         wxCommandEvent cancel(wxEVT_BUTTON, 2);
         Progress(3021)->GetEventHandler()->ProcessEvent(cancel);
         if (const char* shots = std::getenv("LISTARA_SHOT_DIR")) {
           Progress(3021)->Show();  // for a look only: shown again after the cancel
           Progress(3021)->Update();
           wxYield();
           SaveScreen(Progress(3021)->GetScreenRect(), std::string(shots) + "/csv_export.png");
         }
       }),
       WorkerDone(), Do([&] { enabled = dialog_->IsEnabled(); })});
  EXPECT_TRUE(rec.boxes.empty()) << rec.boxes[0].text;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(enabled);
}

// With the root selected the export does nothing: no worker starts, no file is written and no box
// appears.
TEST_F(CsvGuiTest, ExportWithTheRootSelectedDoesNothing) {
  BoxRecorder rec;
  std::string out = root_ + "/out.csv";
  Run({Do([&] {
    dialog_->m_treeCtrl->SelectItem(Node(dialog_->m_rootItem));
    dialog_->exportPath = out;
    dialog_->OnExportCsv();
    EXPECT_EQ(g_bWorkerBusy.load(), 0);
  })});
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(rec.boxes.empty());
}

}  // namespace
