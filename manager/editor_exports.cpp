// The exports of lstmngr.so that run the editors, the find dialog, device
// discovery and the LDAP server list.
#include <wx/app.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/contact_record.h"
#include "common/find_contact_request.h"
#include "common/ui/wxstart.h"
#include "manager/app.h"
#include "manager/editors/contact_pages.h"
#include "manager/editors/contact_sheet.h"
#include "manager/editors/group_sheet.h"
#include "manager/editors/ldap_server_dialog.h"
#include "manager/editors/xml_reader.h"
#include "manager/export_common.h"
#include "manager/find/find_dialog.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/kobjects.h"
#include "platform/lasterror.h"
#include "platform/msgbox.h"
#include "platform/wintypes.h"

namespace lst::mngr {
namespace {

// Largest group key AddOrGetContact accepts; a larger key gets box 102.
constexpr unsigned kMaxGroupKey = 200;
// Size of the group name and reading buffers, terminator included.
constexpr size_t kGroupNameBytes = 65;

wxString Title(const ExportStart& start, unsigned id) {
  // Language strings are ANSI; wx titles are built from their UTF-8 form.
  return wxString::FromUTF8(cp::AnsiToUtf8(start.Text(id)));
}

// The step's store library with Open and Close, and the file opened; false
// after the failure's box (missing is the box of a missing Open or Close).
bool OpenStoreFile(const ExportStart& start, StoreStep& store, const std::string& file, char mode,
                   unsigned missing) {
  // The checks run in order: no library gives box 334, no Open or Close gives the caller's id, and
  // a failed open gives 344. Each comma expression shows the box and then yields false.
  if (!store.loaded()) return start.Message(334), false;
  if (!store.hasOpenClose()) return start.Message(missing), false;
  if (!store.OpenFile(file, mode)) return start.Message(344), false;
  return true;
}

// Runs the contact sheet over pages; true with the pages' values after OK.
bool RunContactSheet(const ExportStart& start, unsigned title, ContactPages& pages) {
  // Without a display this returns false with no box, the same as a cancel.
  if (!ui::EnsureWx()) return false;
  auto* sheet = new CMNGRNewContact(nullptr, Title(start, title));
  sheet->SetValues(pages);
  // Values go back into pages only after OK, so a cancel leaves them untouched; the sheet is a wx
  // window and is ended with Destroy.
  bool ok = sheet->Run() == wxID_OK;
  if (ok) pages = sheet->Values();
  sheet->Destroy();
  return ok;
}

char NewContact(const ExportStart& start, ContactRecord* record, unsigned groupKey) {
  App().bookType = kPrivateBook;
  App().contactEditFlag = 0;
  ContactPages pages;
  // New contacts always go to the private book: the sheet titled by string 53 opens, the key is
  // zeroed, and the contact file named by string 148 is opened for writing.
  if (!RunContactSheet(start, 53, pages)) return 0;
  PagesToRecord(pages, *record);
  record->ContactKey = 0;

  StoreStep store(start);
  std::string file = start.Text(148);
  if (!OpenStoreFile(start, store, file, 'w', 345)) return 0;
  auto add = store.Bind<store::AddNewContactFn>("AddNewContact");
  if (add == nullptr) return start.Message(345), 0;
  int32_t rc = add(record, static_cast<int32_t>(groupKey), store::kAddContact, file.c_str());
  if (rc == store::kDone) return 1;
  // A full contact file or full group gets warning 209; any other result gets error 345.
  if (rc == store::kContactFileFull || rc == store::kGroupFull)
    start.Message(209, MB_ICONWARNING);
  else
    start.Message(345);
  return 0;
}

char EditContact(const ExportStart& start, ContactRecord* record, const char* bookText,
                 unsigned groupKey) {
  // The flag is set before the book check, so it stays 1 even when the text names no book.
  App().contactEditFlag = 1;
  int book = BookTypeOfText(start.lang(), bookText);
  // A text naming no book gives no file to read or write.
  if (book < 0) return start.Message(102), 0;
  App().bookType = book;
  std::string file = BookContactFile(start.lang(), book);
  {
    // The reading StoreStep lives only in this block, and a second one opens the same file for
    // writing after the sheet.
    StoreStep store(start);
    if (!OpenStoreFile(start, store, file, 'r', 348)) return 0;
    auto get = store.Bind<store::GetContactFn>("GetContact");
    if (get == nullptr) return start.Message(348), 0;
    // A contact that cannot be read is not shown: OK on an empty sheet would
    // blank the stored one.
    if (!store::GetContactInUse(get, record, record->ContactKey)) return start.Message(348), 0;
  }
  ContactPages pages;
  // Passing the book lets RecordToPages fill the sending page only for the private, device and
  // import books.
  RecordToPages(*record, book, pages);
  if (!RunContactSheet(start, 54, pages)) return 0;
  PagesToRecord(pages, *record);

  StoreStep store(start);
  if (!OpenStoreFile(start, store, file, 'w', 345)) return 0;
  auto add = store.Bind<store::AddNewContactFn>("AddNewContact");
  // A missing AddNewContact and a failed update both end in box 345.
  if (add == nullptr ||
      add(record, static_cast<int32_t>(groupKey), store::kUpdateContact, file.c_str()) != store::kDone)
    return start.Message(345), 0;
  return 1;
}

// The page's name back into the caller's buffer (65 bytes, never half a
// character) and its reading under 932.
void CopyGroupTexts(const CMNGRGroup& page, char* groupName, char reading[kGroupNameBytes]) {
  // The name is always copied back, but the reading only under code page 932; otherwise the
  // reading handed to AddNewGroup stays all zeros.
  cp::BoundedCopy(groupName, kGroupNameBytes, page.name.c_str());
  if (cp::AnsiCodePage() == 932) cp::BoundedCopy(reading, kGroupNameBytes, page.furigana.c_str());
}

int EditGroup(const ExportStart& start, const char* bookText, char* groupName, unsigned groupKey) {
  App().groupEditFlag = 1;
  int book = BookTypeOfText(start.lang(), bookText);
  // The results book has no group file, so it is refused like an unknown text.
  if (book < 0 || book == kResultsBook) return start.Message(102), 0;
  App().bookType = book;
  if (!ui::EnsureWx()) return 0;
  // The deleter calls Destroy, so every return below ends the sheet.
  std::unique_ptr<CMNGRNewGroup, void (*)(CMNGRNewGroup*)> sheet(
      new CMNGRNewGroup(nullptr, Title(start, 54)), [](CMNGRNewGroup* s) { s->Destroy(); });
  CMNGRGroup* page = sheet->page();
  page->editState = true;
  page->groupFile = BookGroupFile(start.lang(), book);
  page->contactFile = BookContactFile(start.lang(), book);
  page->groupKey = static_cast<int>(groupKey);
  page->numberText = std::to_string(groupKey);
  // The page starts from the caller's name. groupName is overwritten only after OK and after the
  // store opens, so a failure before that leaves it unchanged.
  page->name = groupName;
  if (sheet->Run() != wxID_OK) return 0;

  StoreStep store(start);
  if (!OpenStoreFile(start, store, page->groupFile, 'w', 346)) return 0;
  auto addGroup = store.Bind<store::AddNewGroupFn>("AddNewGroup");
  if (addGroup == nullptr) return start.Message(346), 0;
  char reading[kGroupNameBytes] = {};
  CopyGroupTexts(*page, groupName, reading);
  if (addGroup(groupName, static_cast<int32_t>(groupKey), page->groupFile.c_str(),
               store::kRenameGroup, reading, "") != store::kDone)
    return start.Message(346), 0;
  // On success the caller gets the group key back.
  return static_cast<int>(groupKey);
}

int NewGroup(const ExportStart& start, char* groupName) {
  App().bookType = kPrivateBook;
  App().groupEditFlag = 0;
  StoreStep store(start);
  std::string file = start.Text(149);
  // The group file named by string 149 is opened for reading, and the same store stays open
  // through the dialog so AddNewGroup is bound from it afterwards.
  if (!OpenStoreFile(start, store, file, 'r', 346)) return 0;
  auto newKey = store.Bind<store::RetriveNewGroupKeyFn>("RetriveNewGroupKey");
  if (newKey == nullptr) return start.Message(346), 0;
  // The new key is fetched before the dialog so the page can show it.
  int32_t key = newKey();
  // A full group file gets warning 210; any other negative key gets error 101.
  if (key == store::kGroupFileFull) return start.Message(210, MB_ICONWARNING), 0;
  if (key < 0) return start.Message(101), 0;

  if (!ui::EnsureWx()) return 0;
  std::unique_ptr<CMNGRNewGroup, void (*)(CMNGRNewGroup*)> sheet(
      new CMNGRNewGroup(nullptr, Title(start, 56)), [](CMNGRNewGroup* s) { s->Destroy(); });
  CMNGRGroup* page = sheet->page();
  page->editState = false;
  page->groupFile = file;
  page->contactFile = start.Text(148);
  page->groupKey = key;
  page->numberText = std::to_string(key);
  if (sheet->Run() != wxID_OK) return 0;

  auto addGroup = store.Bind<store::AddNewGroupFn>("AddNewGroup");
  if (addGroup == nullptr) return start.Message(346), 0;
  char reading[kGroupNameBytes] = {};
  CopyGroupTexts(*page, groupName, reading);
  if (addGroup(groupName, key, file.c_str(), store::kCreateGroup, reading, "") != store::kDone)
    return start.Message(346), 0;
  return key;
}

}  // namespace
}  // namespace lst::mngr

using namespace lst::mngr;

extern "C" LST_API char AddOrGetContact(ContactRecord* record, const char* bookText,
                                        unsigned groupKey, int mode) {
  ExportStart start;
  if (!start.ok()) return 0;
  // Checked after the language start succeeds; any mode other than 0 or 1 returns 0 with no box.
  // bookText is not tested here because a new contact never reads it.
  if (record == nullptr || groupKey > kMaxGroupKey) return start.Message(102), 0;
  if (mode == 0) return NewContact(start, record, groupKey);
  if (mode == 1) return EditContact(start, record, bookText, groupKey);
  return 0;
}

extern "C" LST_API int AddOrGetGroup(const char* bookText, char* groupName, unsigned groupKey,
                                     int mode, int /*pickMode*/) {
  ExportStart start;
  if (!start.ok()) return 0;
  // groupKey is not range-checked here, and the last argument is ignored.
  if (bookText == nullptr || groupName == nullptr) return start.Message(102), 0;
  if (mode == 0) return NewGroup(start, groupName);
  if (mode == 1) return EditGroup(start, bookText, groupName, groupKey);
  return 0;
}

extern "C" LST_API int FindContact(uint8_t sortOrder, int sortField, FindContactRequest* request) {
  // This export constructs the application object directly rather than going through ExportStart.
  App().EnsureConstructed();
  if (request == nullptr || !lst::ui::EnsureWx()) return 0;
  auto* dialog = new CMNGRFind(nullptr, *request, sortOrder, sortField);
  int result = 0;
  // A failed OnInitDialog, or a dialog that ended while initialising, is never shown and gives 0;
  // otherwise any non-zero modal result gives 1.
  if (dialog->OnInitDialog() && !dialog->ended()) result = dialog->ShowModal();
  dialog->Destroy();
  return result != 0 ? 1 : 0;
}

extern "C" LST_API int GetDeviceSettings() {
  ExportStart start;
  if (!start.ok()) return -1;
  // The named event marks a discovery already running: if it existed before, box 290 and -1
  // follow. The handle is closed at once so this call does not hold the mark itself.
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, "QXcommLD");
  bool held = GetLastError() == ERROR_ALREADY_EXISTS;
  if (event != nullptr) CloseHandle(event);
  if (held) return start.Message(290), -1;
  std::string common = CommonFolder();
  // The discovery library (string 589) and the file passed to it (string 591) are both taken from
  // the Common folder.
  HMODULE discovery = LoadLibrary(lst::JoinPath(common, start.Text(589)).c_str());
  using DiscoverFn = int (*)(const char* moduleFile);
  auto discover = discovery ? GetProc<DiscoverFn>(discovery, "DoNetworkDiscoveryEx") : nullptr;
  int rc = discover ? discover(lst::JoinPath(common, start.Text(591)).c_str()) : 0;
  if (discovery != nullptr) FreeLibrary(discovery);
  // Only a non-zero result counts as success. A load failure, a missing entry or a zero result all
  // lead to box 604, captioned by string 11007, and -1.
  if (rc != 0) return 0;
  MessageBox(nullptr, start.Text(604).c_str(), start.Text(11007).c_str(),
             MB_ICONERROR | MB_TASKMODAL);
  return -1;
}

extern "C" LST_API void GetLDAPServerSettings() {
  App().EnsureConstructed();
  if (!lst::ui::EnsureWx()) return;
  // The configuration file is read by this library's own reader.
  SetXmlConfigReader({OpenXmlFile, GetXmlVal, GetXmlAttrVal});
  auto* dialog = new CMNGRLDAPServerSetting(nullptr);
  dialog->Run();
  dialog->Destroy();
}
