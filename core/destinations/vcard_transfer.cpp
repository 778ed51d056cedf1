#include "core/destinations/vcard_transfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <strings.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "common/blank_text.h"
#include "common/vcard/person.h"
#include "common/vcard/vcard_engine.h"
#include "common/vcard/vcard_export.h"
#include "core/destinations/scratch_file.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

namespace lst::destinations {
namespace {

constexpr unsigned kImportContacts = 157;
constexpr unsigned kImportGroups = 158;

// The vCard engine of one command.
struct Engine {
  HMODULE lib = nullptr;
  vcard::WriteContactVCardFn write = nullptr;
  vcard::ReadContactVCardFn read = nullptr;
  vcard::FormattedNameLineFn nameLine = nullptr;
  explicit Engine(const std::string& folder)
      : lib(LoadLibrary(lst::JoinPath(folder, vcard::kEngineFile).c_str())) {
    if (lib == nullptr) return;
    write = GetProc<vcard::WriteContactVCardFn>(lib, vcard::kWriteContactVCard);
    read = GetProc<vcard::ReadContactVCardFn>(lib, vcard::kReadContactVCard);
    nameLine = GetProc<vcard::FormattedNameLineFn>(lib, vcard::kFormattedNameLine);
  }
  ~Engine() {
    if (lib != nullptr) FreeLibrary(lib);
  }
  bool ok() const { return write && read && nameLine; }
};

bool FaxCharsOnly(const char* text) {
  return std::strspn(text, "0123456789+-*#,") == std::strlen(text);
}

// Deletes a file that exists; false when it stays.
bool RemoveIfThere(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

bool IsVcfPath(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return strcasecmp(path.c_str() + dot + 1, "vcf") == 0;
}

bool ExportVCard(const std::string& folder, HWND owner, const Messenger& message,
                 const VCardExportSource& source, const std::string& chosenPath) {
  StoreSession s;
  Messenger warn = [&](unsigned text, UINT) { return message(text, MB_ICONWARNING); };
  if (!s.Load(folder, owner, warn)) return false;
  if (!s.Bind("Open Close GetContact")) {
    warn(101, 0);
    return false;
  }
  // A destination-list row belongs to the book its entry names.
  std::string file = s.File(source.bookContactFile);
  if (source.selEntryIndex >= 0) {
    std::string contacts = SelectionScratchFile::ContactsPath();
    std::string section = SectionName(s.lang->Text(nullptr, 243), source.selEntryIndex);
    ProfileSnapshot snap(contacts.c_str());
    file = snap.Get(section.c_str(), scratch_keys::kDbFile);
  }
  if (file.empty() || !store::OpenWithRetry(s.Open, s.Close, file.c_str(), 'r')) {
    warn(344, 0);
    return false;
  }
  ContactRecord rec;
  bool found = source.key != 0 && store::GetContactInUse(s.GetContact, &rec, source.key);
  s.Close();
  if (!found) {
    warn(348, 0);
    return false;
  }
  if (!vcard::ExportContactVCard(folder, SelectionScratchFile::Folder(), rec, rec.DisplayName,
                                 chosenPath)) {
    warn(385, 0);
    return false;
  }
  return true;
}

VCardImport ImportVCard(const std::string& folder, HWND owner, const Messenger& message,
                        SelectionState& state, int32_t& helpSuppressed,
                        const std::string& chosenPath) {
  StoreSession s;
  if (!s.Load(folder, owner, [&](unsigned text, UINT) { return message(text, MB_ICONWARNING); }))
    return VCardImport::Refused;
  if (!s.Bind("Open Close AddNewContact")) {
    message(101, MB_ICONERROR);
    return VCardImport::Refused;
  }
  if (!IsVcfPath(chosenPath)) {
    message(383, MB_ICONERROR);
    return VCardImport::Refused;
  }
  // Empty the import book, and its selections with it.
  std::string profile = SelectionScratchFile::Folder();
  if (profile.empty()) {
    message(102, MB_ICONERROR);
    return VCardImport::Failed;
  }
  std::string data = lst::JoinPath(profile, s.lang->Text(nullptr, 506));
  for (unsigned id : {kImportContacts, kImportGroups}) {
    if (!RemoveIfThere(lst::JoinPath(data, s.File(id)))) {
      message(344, MB_ICONERROR);
      return VCardImport::Failed;
    }
  }
  SelectionKeeper(folder, state, owner, helpSuppressed).ClearBookSelections(s.lang->Text(nullptr, 66));

  Engine engine(folder);
  ContactRecord rec;
  std::memset(&rec, 0, sizeof rec);
  if (!engine.ok() || engine.read(chosenPath.c_str(), &rec) == 0) {
    message(384, MB_ICONWARNING);
    return VCardImport::Failed;
  }
  auto empty = [](const char* text) { return text[0] == '\0' || IsBlankField(text); };
  if (empty(rec.FirstName) && empty(rec.LastName)) {
    message(387, MB_ICONWARNING);
    return VCardImport::Failed;
  }
  if (!FaxCharsOnly(rec.FirstFaxNumber)) rec.FirstFaxNumber[0] = '\0';
  if (!FaxCharsOnly(rec.SecondFaxNumber)) rec.SecondFaxNumber[0] = '\0';
  if (rec.FirstFaxNumber[0] == '\0' && rec.EmailAddress[0] == '\0') {
    message(387, MB_ICONWARNING);
    return VCardImport::Failed;
  }
  if (!s.OpenFile(kImportContacts, 'w')) {
    message(344, MB_ICONERROR);
    return VCardImport::Failed;
  }
  rec.ContactKey = 0;
  std::string file = s.File(kImportContacts);
  int32_t r = s.AddNewContact(&rec, 0, store::kAddContact, file.c_str());
  s.Close();
  if (r != store::kDone) {
    message(345, MB_ICONERROR);
    return VCardImport::Failed;
  }
  return VCardImport::Imported;
}

}  // namespace lst::destinations
