// The Export to CSV and Import CSV commands and their workers.  The workers run
// the plain CSV core on a std::thread; everything of wx goes through the UI
// dispatcher.
#include <unistd.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/treectrl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "common/langmodule.h"
#include "common/ui/dispatch.h"
#include "core/destinations/csv_export.h"
#include "core/destinations/csv_import.h"
#include "core/destinations/selection.h"
#include "core/window/lang_strings.h"
#include "core/window/lst_dialog.h"
#include "core/window/small_dialogs.h"
#include "core/window/viewer_session.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"

namespace lst::core {

namespace ld = lst::destinations;

namespace {

wxString Wx(const std::string& ansi) { return wxString::FromUTF8(lst::cp::AnsiToUtf8(ansi).c_str()); }
std::string Ansi(const wxString& text) { return lst::cp::Utf8ToAnsi(text.utf8_string()); }

std::string CsvFilter(const LangModule& lang, HWND owner) {
  return lang.Text(owner, 432) + " (*.csv)|*.csv|" + lang.Text(owner, 433) + " (*.*)|*.*";
}

// What a worker reports, turned into the progress dialog, the tree and message
// boxes on the wx thread.  Progress is coalesced: the latest position wins.
class WorkerSink : public ld::CsvSink {
 public:
  WorkerSink(CLSTDialog* window, CProgressDialog* progress)
      : window_(window), progress_(progress), state_(std::make_shared<State>()) {}
  void Range(int max) override { progress_->SetRange(max); }
  void Progress(int position) override {
    state_->latest = position;
    if (state_->posted.exchange(true)) return;
    lst::ui::CallAfter([state = state_, dialog = progress_] {
      state->posted = false;
      dialog->SetProgressNow(state->latest.load());
    });
  }
  bool Cancelled() override { return progress_->m_bCancel.load() != 0; }
  void GroupAdded(const std::string& name, int32_t key) override {
    lst::ui::CallAndWait([&] {
      wxTreeItemId folder = window_->ImportGroupsFolder();
      if (folder.IsOk()) window_->InsertTreeNode(folder, key, name, 1);
    });
  }
  void GroupsCleared() override {
    lst::ui::CallAndWait([&] { window_->ClearImportGroupNodes(); });
  }
  void Message(unsigned text, unsigned flags) override {
    lst::ui::CallAndWait([&] { window_->ShowLangMessage(text, 574, flags); });
  }
  void End() override {
    if (!ended_) lst::ui::CallAndWait([&] { progress_->Close(); });
    ended_ = true;
  }
  // A fixed box, the progress dialog ended first.
  void Box(const char* text) {
    End();
    lst::ui::CallAndWait([&] { MessageBox(window_->OwnerHandle(), text, nullptr, MB_ICONERROR); });
  }

 private:
  struct State {
    std::atomic<int> latest{0};
    std::atomic<bool> posted{false};
  };
  CLSTDialog* window_;
  CProgressDialog* progress_;
  std::shared_ptr<State> state_;
  bool ended_ = false;
};

// A progress dialog that takes its language module from the window's folder.
template <class Dialog>
class WindowFolderProgress : public Dialog {
 public:
  explicit WindowFolderProgress(const char* folder) { std::snprintf(folder_, sizeof folder_, "%s", folder); }
  bool GetModuleFolder() override {
    std::memcpy(this->m_szModuleFolder, folder_, sizeof folder_);
    return folder_[0] != '\0';
  }

 private:
  char folder_[260];
};

// The store library loaded from the viewer's folder for one worker.
struct StoreLibrary {
  ~StoreLibrary() {
    if (lib != nullptr) FreeLibrary(lib);
  }
  bool Load(const std::string& folder, const LangModule& lang) {
    std::string name = lst::ReadLangString(lang.get(), 584);
    if (!name.empty()) lib = LoadLibrary((folder + "/" + name).c_str());
    return lib != nullptr;
  }
  HMODULE lib = nullptr;
};

// The modeless progress dialog of a command, shown; null after message 102.
template <class Dialog>
Dialog* ShowProgress(CLSTDialog* window, const std::string& path) {
  Dialog* progress = new WindowFolderProgress<Dialog>(window->m_szModuleFolder);
  if (!progress->CreateModeless(window)) {
    progress->Destroy();
    window->ShowLangMessage(102, 574, MB_ICONERROR);
    return nullptr;
  }
  progress->m_strFilePath = path;
  return progress;
}

// The window disabled and busy until the worker's end.
template <class Job>
void StartWorker(CLSTDialog* window, CProgressDialog* progress, void (*proc)(Job*), Job* job) {
  g_bWorkerBusy = 1;
  g_pWorkerCancel = &progress->m_bCancel;
  window->Enable(false);
  std::thread(proc, job).detach();
  window->SetFocus();
}

// The end of every worker: the progress dialog goes after the work queued
// before (the dispatcher runs it in order), then the flag that lets the window
// close again.
void FinishWorker(CProgressDialog* progress) {
  lst::ui::CallAndWait([progress] { progress->Destroy(); });
  g_pWorkerCancel = nullptr;
  g_bWorkerBusy = 0;
}

}  // namespace

struct CsvExportJob {
  CLSTExport* progress = nullptr;
  CLSTDialog* window = nullptr;
  std::string folder;
  ld::CsvExportJob job;
};

struct CsvImportJob {
  CLSTImport* progress = nullptr;
  CLSTDialog* window = nullptr;
  std::string folder;
  std::string path;
};

void CProgressDialog::SetProgressNow(int value) {
  if (m_progress != nullptr) m_progress->SetValue(std::min(value, m_progress->GetRange()));
}

wxTreeItemId CLSTDialog::ImportGroupsFolder() {
  wxTreeItemId import(m_importItem);
  if (m_treeCtrl == nullptr || !import.IsOk()) return {};
  wxTreeItemIdValue cookie;
  return m_treeCtrl->GetFirstChild(import, cookie);
}

void CLSTDialog::ClearImportGroupNodes() {
  if (m_treeCtrl == nullptr) return;
  wxTreeItemId root(m_rootItem);
  if (root.IsOk()) m_treeCtrl->SelectItem(root);
  wxTreeItemId folder = ImportGroupsFolder();
  if (folder.IsOk()) m_treeCtrl->DeleteChildren(folder);
}

std::string CLSTDialog::AskExportPath(const LangModule& lang) {
  wxFileDialog dialog(this, Wx(lang.Text(OwnerHandle(), 76)), wxEmptyString, wxEmptyString,
                      Wx(CsvFilter(lang, OwnerHandle())), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return {};
  std::string path = ChosenPath(dialog);
  if (path.find('.', path.rfind('/') + 1) == std::string::npos) path += ".csv";
  return path;
}

std::string CLSTDialog::AskImportPath(const LangModule& lang) {
  wxFileDialog dialog(this, Wx(lang.Text(OwnerHandle(), 72)), wxEmptyString, wxEmptyString,
                      Wx(CsvFilter(lang, OwnerHandle())), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  return dialog.ShowModal() == wxID_OK ? ChosenPath(dialog) : std::string();
}

// --- export ---

void CLSTDialog::OnExportCsv() {
  if (m_treeCtrl == nullptr || g_bWorkerBusy.load() != 0) return;
  // The book of the current node; with the root (or nothing) selected there is none.
  wxTreeItemId node = m_treeCtrl->GetSelection();
  wxTreeItemId root(m_rootItem);
  if (!node.IsOk() || node == root) return;
  wxTreeItemId book = node;
  while (book.IsOk() && m_treeCtrl->GetItemParent(book) != root) book = m_treeCtrl->GetItemParent(book);
  if (!book.IsOk()) return;
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  std::string path;
  for (;;) {
    path = AskExportPath(lang);
    if (path.empty()) return;
    if (path.size() <= 253) break;
    ShowLangMessage(314, 574, MB_ICONWARNING);
  }
  auto job = std::make_unique<CsvExportJob>();
  job->window = this;
  job->folder = m_szModuleFolder;
  job->job.path = path;
  struct Book {
    void* item;
    int32_t kind;
    unsigned contacts, groups;
  } books[] = {{m_privateItem, ld::kCsvPrivate, 148, 149}, {m_deviceItem, ld::kCsvDevice, 150, 151},
               {m_mapiItem, ld::kCsvMapi, 152, 153},       {m_outlookItem, ld::kCsvOutlook, 154, 155},
               {m_findItem, ld::kCsvFindResults, 156, 0},  {m_importItem, ld::kCsvImport, 157, 158}};
  const Book* found = nullptr;
  for (const Book& b : books)
    if (b.item == book.GetID()) found = &b;
  if (found == nullptr) return;
  job->job.bookKind = found->kind;
  if (!lang.Name(OwnerHandle(), found->contacts, job->job.contactFile)) return;
  if (found->groups != 0 && !lang.Name(OwnerHandle(), found->groups, job->job.groupFile)) return;
  // The worker never reads the tree: the group nodes go with the job.
  if (found->kind == ld::kCsvPrivate || found->kind == ld::kCsvDevice ||
      found->kind == ld::kCsvImport) {
    wxTreeItemIdValue cookie, inner;
    wxTreeItemId folder = m_treeCtrl->GetFirstChild(book, cookie);
    for (wxTreeItemId g = folder.IsOk() ? m_treeCtrl->GetFirstChild(folder, inner) : wxTreeItemId();
         g.IsOk(); g = m_treeCtrl->GetNextChild(folder, inner))
      job->job.groups.push_back({NodeCode(g), Ansi(m_treeCtrl->GetItemText(g))});
  }
  CLSTExport* progress = ShowProgress<CLSTExport>(this, path);
  if (progress == nullptr) return;
  job->progress = progress;
  lang.Free();
  StartWorker(this, progress, ExportCsvThreadProc, job.release());
}

void ExportCsvThreadProc(CsvExportJob* raw) {
  std::unique_ptr<CsvExportJob> job(raw);
  CLSTExport* progress = job->progress;
  {
    WorkerSink sink(job->window, progress);
    LangModule lang(job->folder);
    StoreLibrary store;
    ld::CsvStoreApi api;
    if (!lang.ok()) {
      sink.Box(kNoLanguageModuleWindow);
    } else if (!store.Load(job->folder, lang) || !api.BindExport(store.lib)) {
      sink.End();
      sink.Message(101, MB_ICONERROR);
    } else {
      ld::ExportCsv(job->job, api, sink);
      sink.End();
    }
  }
  FinishWorker(progress);
}

// --- import ---

void CLSTDialog::OnImportCsv() {
  if (m_treeCtrl == nullptr || g_bWorkerBusy.load() != 0) return;
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  std::string path = AskImportPath(lang);
  if (path.empty()) return;
  wxTreeItemId import(m_importItem);
  if (import.IsOk()) m_treeCtrl->Collapse(import);
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < path.rfind('/') + 1 || path.substr(dot + 1) != "csv") {
    ShowLangMessage(144, 574, MB_ICONERROR);
    return;
  }
  ld::CsvImportFiles files;
  if (!ImportBookFiles(lang, files)) {
    ShowLangMessage(102, 574, MB_ICONERROR);
    return;
  }
  if (ld::EmptyImportBook(files) != 0) {
    ShowLangMessage(344, 574, MB_ICONERROR);
    return;
  }
  lst::destinations::SelectionKeeper(m_szModuleFolder, m_selection, OwnerHandle(), m_bHelpSuppressed)
      .ClearBookSelections(lang.Text(OwnerHandle(), 66));
  auto job = std::make_unique<CsvImportJob>();
  CLSTImport* progress = ShowProgress<CLSTImport>(this, path);
  if (progress == nullptr) return;
  job->progress = progress;
  job->window = this;
  job->folder = m_szModuleFolder;
  job->path = path;
  ClearImportGroupNodes();
  lang.Free();
  StartWorker(this, progress, ImportCsvThreadProc, job.release());
}

bool CLSTDialog::ImportBookFiles(const LangModule& lang, lst::destinations::CsvImportFiles& files) {
  std::string profile = lst::UserProfileDir();
  std::string folder = lst::ReadLangString(lang.get(), 506);
  files.contactFile = lst::ReadLangString(lang.get(), 157);
  files.groupFile = lst::ReadLangString(lang.get(), 158);
  if (profile.empty() || folder.empty() || files.contactFile.empty() || files.groupFile.empty())
    return false;
  files.contactPath = profile + "/" + folder + "/" + files.contactFile;
  files.groupPath = profile + "/" + folder + "/" + files.groupFile;
  return true;
}

void ImportCsvThreadProc(CsvImportJob* raw) {
  std::unique_ptr<CsvImportJob> job(raw);
  CLSTImport* progress = job->progress;
  CLSTDialog* window = job->window;
  {
    WorkerSink sink(window, progress);
    LangModule lang(job->folder);
    StoreLibrary store;
    ld::CsvStoreApi api;
    ld::CsvImportFiles files;
    ld::CsvImportResult result = ld::CsvImportResult::Stopped;
    if (!lang.ok()) {
      sink.Box(kNoLanguageModuleWindow);
    } else if (!store.Load(job->folder, lang)) {
      sink.End();
      sink.Message(101, MB_ICONERROR);
    } else if (!window->ImportBookFiles(lang, files)) {
      sink.End();
      sink.Message(102, MB_ICONERROR);
    } else if (!api.BindImport(store.lib)) {
      sink.End();
      sink.Message(101, MB_ICONERROR);
    } else {
      result = ld::ImportCsv(job->path, api, files, sink);
    }
    sink.End();
    // The import book is selected and listed again; a rejected first line
    // leaves the root selected.  An empty file left no contact file.
    bool empty = ::access(files.contactPath.c_str(), F_OK) != 0;
    lst::ui::CallAndWait([&] {
      if (result == ld::CsvImportResult::Rejected) return;
      wxTreeItemId import(window->m_importItem);
      if (window->m_treeCtrl != nullptr && import.IsOk()) window->m_treeCtrl->SelectItem(import);
      if (result == ld::CsvImportResult::Empty && empty) window->ClearImportGroupNodes();
    });
  }
  FinishWorker(progress);
}

}  // namespace lst::core
