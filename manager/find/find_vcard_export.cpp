// The vCard export of one hit: a book hit is read again from its book, a
// directory hit is written from its row.
#include <wx/filedlg.h>
#include <wx/utils.h>

#include "common/store_api.h"
#include "common/ui/popup_focus.h"
#include "common/vcard/vcard_export.h"
#include "manager/find/find_dialog.h"
#include "manager/find/find_hits.h"
#include "platform/scoped_library.h"
#include "platform/env.h"
#include "platform/msgbox.h"

namespace lst::mngr {
namespace {

constexpr const char* kNoLanguageModule = "Unable to load Language dll";

// Clears the export-running flag at every end of an export.
struct ExportRun {
  // Sets the flag on construction and clears it on destruction, so every return path of an export
  // leaves it false.
  bool& flag;
  explicit ExportRun(bool& f) : flag(f) { flag = true; }
  ~ExportRun() { flag = false; }
};

}  // namespace

// 255 means no book: no language module, no source chosen (the source box then gets focus), or no
// selected row. Otherwise the book comes from the first selected row's store file.
uint8_t CMNGRFind::GetSelectedRowBook() {
  if (!lang_) {
    MessageBox(static_cast<wxWindow*>(this), "Unable to load language dll", "Address Book",
               MB_OK | MB_ICONERROR);
    return 255;
  }
  if (source_->GetSelection() == wxNOT_FOUND) {
    Message(167, MB_ICONEXCLAMATION);
    source_->SetFocus();
    return 255;
  }
  std::vector<FindResultRow*> rows = SelectedRows(results_);
  if (rows.empty()) return 255;
  return BookOfStoreFile(rows.front()->StoreFile, [this](unsigned id) { return AnsiString(id); });
}

// Asks until the path fits kMaxExportPath; an empty result means cancel. When askExportPath is
// set, it replaces the save dialog.
std::string CMNGRFind::ChooseExportPath() {
  for (;;) {
    std::string path;
    if (askExportPath) {
      path = askExportPath();
    } else {
      wxString filter = Text(436) + " (*.vcf)|*.vcf|" + Text(433) + " (*.*)|*.*";
      wxFileDialog dialog(this, Text(76), wxEmptyString, wxEmptyString, filter,
                          wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
      if (dialog.ShowModal() != wxID_OK) return std::string();
      path = dialog.GetPath().utf8_string();
      // The default extension, as the save dialog adds it.
      if (path.find('.', path.rfind('/') + 1) == std::string::npos) path += ".vcf";
    }
    if (path.size() <= lst::vcard::kMaxExportPath) return path;
    // Too long: warn, then ask again.
    Message(314, MB_ICONEXCLAMATION);
  }
}

bool CMNGRFind::WriteVCard(const ContactRecord& rec, const char* displayName,
                           const std::string& path) {
  if (lst::vcard::ExportContactVCard(common_, lst::UserProfileDir(), rec, displayName, path))
    return true;
  Message(385, MB_ICONEXCLAMATION);
  return false;
}

// Exports from whichever of the three lists has the focus; with none focused, nothing happens.
void CMNGRFind::OnExportVCard() {
  wxWindow* focus = lst::ui::FocusedWindow();
  for (wxListCtrl* list : {static_cast<wxListCtrl*>(results_), static_cast<wxListCtrl*>(selFax_),
                           static_cast<wxListCtrl*>(selMail_)})
    if (list && focus == list) return ExportToVCard(list);
}

void CMNGRFind::ExportToVCard(wxListCtrl* list) {
  // Without an install folder it returns silently.
  if (install_.empty()) return;
  wxBusyCursor wait;
  if (!lang_) {
    MessageBox(static_cast<wxWindow*>(this), kNoLanguageModule, "Address Book",
               MB_OK | MB_ICONERROR);
    return;
  }
  // Raised before the library loads, so the flag covers the whole export.
  ExportRun run(exportRunning_);
  ScopedLibrary lib(lst::JoinPath(common_, AnsiString(584)).c_str());
  HMODULE store = lib.module;
  if (!store) {
    Message(334, MB_ICONEXCLAMATION);
    return;
  }
  auto open = GetProc<lst::store::OpenFn>(store, "Open");
  auto close = GetProc<lst::store::CloseFn>(store, "Close");
  auto get = GetProc<lst::store::GetContactFn>(store, "GetContact");
  // All three entry points are checked before the book is known, so a directory row also needs the
  // store library.
  if (!open || !close || !get) {
    Message(101, MB_ICONEXCLAMATION);
    return;
  }
  uint8_t book = GetSelectedRowBook();
  // Book 6 is a directory hit, written from its row. Only books 1 to 5 are read back; 255 or any
  // other value ends here.
  if (book == 6) return ExportDirectoryRowToVCard();
  if (book < 1 || book > 5) return;
  std::string path = ChooseExportPath();
  if (path.empty()) return;
  // book - 1 picks the contact file string of books 1 to 5.
  std::string file = AnsiString(kBookContactFiles[book - 1]);
  if (!lst::store::OpenWithRetry(open, close, file.c_str(), 'r')) {
    Message(344, MB_ICONEXCLAMATION);
    return;
  }
  std::vector<FindResultRow*> rows = SelectedRows(list);
  // The key comes from the first selected row of the list passed in; it is 0 when none is
  // selected.
  int32_t key = rows.empty() ? 0 : rows.front()->ContactKey;
  ContactRecord rec;
  // A slot that holds no contact any more reads back empty: nothing to export.
  bool found = key != 0 && lst::store::GetContactInUse(get, &rec, key);
  // Closed before the outcome is checked, so the store is never left open.
  close();
  if (!found) {
    Message(348, MB_ICONEXCLAMATION);
    return;
  }
  WriteVCard(rec, rec.DisplayName, path);
}

void CMNGRFind::ExportDirectoryRowToVCard() {
  if (!lang_) {
    MessageBox(static_cast<wxWindow*>(this), kNoLanguageModule, "Address Book",
               MB_OK | MB_ICONERROR);
    return;
  }
  ExportRun run(exportRunning_);
  std::string path = ChooseExportPath();
  if (path.empty()) return;
  // Always takes the first selected row of the results list, whichever list had the focus.
  std::vector<FindResultRow*> rows = SelectedRows(results_);
  if (rows.empty()) return;
  ContactRecord rec;
  RowToVCardContact(*rows.front(), rec);
  WriteVCard(rec, rows.front()->Name, path);
}

}  // namespace lst::mngr
