#include "manager/import/store_writer.h"

#include <cstring>

#include "common/langmodule.h"
#include "manager/app.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"

namespace lst::mngr {

StoreWriter::~StoreWriter() {
  // The store library is freed before the language module, the reverse of the order Load loads
  // them in.
  if (store_ != nullptr) FreeLibrary(store_);
  if (lang_ != nullptr) FreeLibrary(lang_);
}

void StoreWriter::Error(unsigned id, UINT icon) {
  std::string text = LangString(lang_, id);
  MessageBox(nullptr, text.c_str(), caption_.c_str(), icon | MB_TASKMODAL);
}

bool StoreWriter::Load(Need need) {
  if (lang_ == nullptr) {
    std::string common = CommonFolder();
    if (!common.empty()) lang_ = LoadLanguageModule(common);
    if (lang_ == nullptr) {
      ShowNoLanguageModule();
      return false;
    }
    // The caption is read once with the module and reused by every later box.
    caption_ = LangString(lang_, 574);
  }
  if (store_ == nullptr) {
    // The store library's own file name is language string 584, joined to the common folder.
    store_ = LoadLibrary(JoinPath(CommonFolder(), LangString(lang_, 584)).c_str());
    if (store_ == nullptr) {
      Error(334, MB_ICONERROR);
      return false;
    }
    open_ = GetProc<store::OpenFn>(store_, "Open");
    close_ = GetProc<store::CloseFn>(store_, "Close");
    addContact_ = GetProc<store::AddNewContactFn>(store_, "AddNewContact");
    addGroup_ = GetProc<store::AddNewGroupFn>(store_, "AddNewGroup");
  }
  // Checked on every call, not only on first load, so a library without Open or Close fails each
  // write with its box.
  if (open_ == nullptr || close_ == nullptr) {
    Error(need == Need::Contact ? 345 : 346, MB_ICONERROR);
    return false;
  }
  return true;
}

int StoreWriter::StoreImportedContact(const char* contactFileName, ContactRecord* record,
                                      int groupKey, int mode) {
  if (!Load(Need::Contact)) return 0;
  if (!store::OpenWithRetry(open_, close_, contactFileName, 'w')) {
    Error(344, MB_ICONERROR);
    close_();
    return 0;
  }
  if (mode == store::kPutContactInGroup) close_();  // the store opens both files itself
  if (addContact_ == nullptr) {
    Error(345, MB_ICONERROR);
    close_();
    return 0;
  }
  int rc = addContact_(record, groupKey, mode, contactFileName);
  close_();
  if (rc == store::kDone) return 1;
  // Both full cases give 2 after warning 209, so a caller can tell a full book from other failures
  // that return 0.
  if (rc == store::kContactFileFull || rc == store::kGroupFull) {
    Error(209, MB_ICONWARNING);
    return 2;
  }
  Error(345, MB_ICONERROR);
  return 0;
}

bool StoreWriter::StoreImportedGroup(const char* groupFileName, const char* name, int key,
                                     const char* reading, const char* extra) {
  if (!Load(Need::Group)) return false;
  if (!store::OpenWithRetry(open_, close_, groupFileName, 'w')) {
    Error(344, MB_ICONERROR);
    close_();
    return false;
  }
  int rc = addGroup_ != nullptr
               ? addGroup_(name, key, groupFileName, store::kCreateGroup, reading, extra)
               : 0;
  close_();
  if (rc == store::kDone) return true;
  Error(346, MB_ICONERROR);
  return false;
}

void ComposeDisplayName(ContactRecord* r) {
  // A display name already present is kept as it is.
  if (r->DisplayName[0] != '\0') return;
  constexpr size_t kSize = kDisplayNameReadBytes + 1;
  char* d = r->DisplayName;
  if (r->Prefix[0] != '\0') {
    cp::BoundedAppend(d, kSize, r->Prefix);
    cp::BoundedAppend(d, kSize, " ");
  }
  bool first = r->FirstName[0] != '\0', last = r->LastName[0] != '\0';
  if (first && last) {
    // Example: first name "Ann", last name "Lee" give "Lee Ann" under code page 932 and "Ann Lee"
    // otherwise.
    bool lastFirst = cp::AnsiCodePage() == 932;
    cp::BoundedAppend(d, kSize, lastFirst ? r->LastName : r->FirstName);
    cp::BoundedAppend(d, kSize, " ");
    cp::BoundedAppend(d, kSize, lastFirst ? r->FirstName : r->LastName);
  } else if (first || last) {
    cp::BoundedAppend(d, kSize, first ? r->FirstName : r->LastName);
  }
  // The suffix gets its leading space even when no prefix or name came before it.
  if (r->Suffix[0] != '\0') {
    cp::BoundedAppend(d, kSize, " ");
    cp::BoundedAppend(d, kSize, r->Suffix);
  }
}

void CopyField(char* dst, size_t dstSize, const char* src, size_t srcLen) {
  cp::BoundedCopyN(dst, dstSize, src, srcLen);
}

void UnescapeSeparator(std::string& text) {
  for (size_t at = text.find("/ */"); at != std::string::npos; at = text.find("/ */"))
    text.replace(at, 4, "/*/");
}

bool CutFields(const std::string& line, size_t count, std::string* fields) {
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t sep = line.find("/*/", start);
    if (sep == std::string::npos) return false;
    fields[i].assign(line, start, sep - start);
    start = sep + 3;
  }
  return true;
}

}  // namespace lst::mngr
