// Confirming the find dialog's pick: the scratch file read at the opening and
// at OK, the default book, the result file, and the restore at Close.
#include "common/destinations/scratch_file.h"
#include "common/start_book.h"
#include "manager/find/find_dialog.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/registry.h"

namespace lst::mngr {
namespace {

constexpr const char* kNoLanguageDll = "Unable to load Language dll";
constexpr const char* kCaption = "Address Book";

}  // namespace

bool CMNGRFind::LoadDestinationLists(uint8_t start) {
  if (install_.empty()) return true;
  if (!lang_) {
    MessageBox(static_cast<wxWindow*>(this), kNoLanguageDll, kCaption, MB_OK | MB_ICONERROR);
    EndWith(0);
    return false;
  }
  PickScratch scratch{lst::destinations::SelectionScratchFile::ContactsPath(), AnsiString(243)};
  StoreLocation store{common_, AnsiString(584), AnsiString(520)};
  PickEntries entries;
  if (int rc = ReadPickEntries(store, scratch, pickSt_.nextSection, entries); rc != 0) {
    Message(static_cast<unsigned>(rc), MB_ICONERROR);
    EndWith(0);
    return false;
  }
  if (start == 0) {
    confirmed_ = std::move(entries);
    return true;
  }
  for (PickedRow& r : entries.rows) {
    if (r.fax) InsertFaxDestinationRow(r.row.get());
    if (r.mail) InsertEmailDestinationRow(r.row.get());
    earlierRows_.push_back(std::move(r.row));
  }
  saved_ = std::move(entries.saved);
  savedKept_ = true;
  return true;
}

void CMNGRFind::OnPickOk() {
  if (SearchRunning()) return;
  // The saved entries stay until the result file is written: a Close after a
  // failed OK still puts the opening's picks back.
  if (!LoadDestinationLists(0)) return;
  if (install_.empty() || !lang_) return;
  char text[260] = {};
  std::string ini = lst::JoinPath(install_, AnsiString(44));
  int read = lst::ReadIniValue(ini.c_str(), AnsiString(47).c_str(), AnsiString(45).c_str(), text);
  startMode_ = lst::DecodeStartMode(read, text);
  std::string source = lst::cp::Utf8ToAnsi(std::string(source_->GetStringSelection().utf8_str()));
  searchedBook_ = static_cast<uint8_t>(
      SearchedBookOfText(source, [this](unsigned id) { return AnsiString(id); }));
  if (startMode_ == 1 || startMode_ == 3) SaveDefaultBookSelection();
  if (!WriteDestinationListFile()) return;
  saved_.clear();
  savedKept_ = false;
  EndWith(1);
}

void CMNGRFind::SaveDefaultBookSelection() {
  int code = TreeCodeOfBook(searchedBook_);
  if (!lang_) {
    MessageBox(static_cast<wxWindow*>(this), kNoLanguageDll, kCaption, MB_OK | MB_ICONERROR);
    return;
  }
  std::string path = AnsiString(517) + "\\Stickiness";
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE,
                     nullptr, &key, nullptr) != ERROR_SUCCESS) {
    Message(342, MB_ICONEXCLAMATION);
    return;
  }
  std::string value = std::to_string(code);
  RegSetValueEx(key, "DefaultAddressBookSelection", 0, REG_SZ,
                reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size()));
  RegCloseKey(key);
}

bool CMNGRFind::WriteDestinationListFile() {
  // Always the UTF-16 form, through the writer the viewer's confirm uses.
  if (lst::destinations::WriteDestinationListFile(request_.ResultPath, confirmed_.mail,
                                                  confirmed_.fax,
                                                  lst::destinations::RecordForm::kUtf16) != 0) {
    Message(343, MB_ICONERROR);
    return false;
  }
  confirmed_ = PickEntries{};
  if (!lang_) {
    MessageBox(static_cast<wxWindow*>(this), kNoLanguageDll, kCaption, MB_OK | MB_ICONERROR);
    return true;
  }
  if (lst::destinations::SelectionScratchFile::Folder().empty()) {
    Message(102, MB_ICONERROR);
    return true;
  }
  lst::destinations::SelectionScratchFile::Delete();
  return true;
}

void CMNGRFind::RestoreSelectionScratchFile() {
  if (!savedKept_) return;
  if (!lang_) {
    MessageBox(static_cast<wxWindow*>(this), kNoLanguageDll, kCaption, MB_OK | MB_ICONERROR);
    return;
  }
  std::string path = lst::destinations::SelectionScratchFile::ContactsPath();
  if (path.empty()) {
    Message(102, MB_ICONERROR);
    return;
  }
  savedKept_ = false;
  bool written = RestoreScratchFile(path, saved_);
  saved_.clear();
  if (!written) {
    Message(344, MB_ICONERROR);
    EndWith(0);
  }
}

}  // namespace lst::mngr
