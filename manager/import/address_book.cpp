// GetAddressBook: the MAPI book and the Windows address book through the reader
// modules' exchange files, the device book through the fax book engine.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <new>

#include "common/blank_text.h"
#include "manager/app.h"
#include "manager/import/import.h"
#include "manager/import/library.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/winver.h"

namespace lst::mngr {
namespace {

// Longer lines are rejected whole rather than cut.
constexpr size_t kMaxExchangeLine = 2047;
constexpr size_t kExchangeFields = 12;

using GetMapiDataFn = int (*)(HWND);
using GetWabDataFn = int (*)();

// Replaces each 0xDB 0xDB pair that starts on a character boundary by CR LF.
// The reader writes the pair between whole characters, so it stands for a break
// also where 0xDB is a lead byte (code pages 936, 949, 950); a trail byte 0xDB
// never starts one.
void NotesBreaks(std::string& text) {
  std::string out;
  out.reserve(text.size());
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end) {
    if (p + 1 < end && static_cast<unsigned char>(p[0]) == 0xDB &&
        static_cast<unsigned char>(p[1]) == 0xDB) {
      out += "\r\n";
      p += 2;
      continue;
    }
    // Steps one whole character at a time, so the pair test runs only at character starts; "a"
    // 0xDB 0xDB "b" becomes "a\r\nb".
    size_t n = cp::CharLen(p, static_cast<size_t>(end - p));
    out.append(p, n);
    p += n;
  }
  text.swap(out);
}

// Returns 1 when at least one contact was stored or the writer ended the import with 2, else 0.
char ImportMapiBook(ImportContext& ctx, HWND owner) {
  Library reader(JoinPath(CommonFolder(), ctx.Text(586)));
  if (reader.get() == nullptr) {
    ctx.Box(336, MB_ICONERROR | MB_TASKMODAL, owner);
    return 0;
  }
  auto getData = GetProc<GetMapiDataFn>(reader.get(), "GetMAPIData");
  if (getData == nullptr) {
    ctx.Box(102, MB_ICONERROR | MB_TASKMODAL, owner);
    return 0;
  }
  // A negative value is an error code; otherwise it is the number of exchange files, numbered from
  // 0.
  int n = getData(owner);
  if (n < 0) {
    static constexpr struct {
      int code;
      unsigned text;
    } kFailures[] = {{-601, 214}, {-602, 333}, {-603, 101}, {-604, 215}, {-605, 102}};
    // Codes not in the table fail without a box.
    for (const auto& f : kFailures)
      if (f.code == n) ctx.Box(f.text, MB_ICONERROR | MB_TASKMODAL, owner);
    return 0;
  }
  // Every exchange file goes once the import ends, read or not: they hold
  // personal data.
  struct RemoveAll {
    const std::string& profile;
    int n;
    ~RemoveAll() {
      for (int i = 0; i < n; ++i)
        ::unlink(JoinPath(profile, "mapi_Listara" + std::to_string(i) + ".dat").c_str());
    }
  } removeAll{ctx.profile, n};
  std::string contactFile = ctx.Text(152);
  bool stored = false;
  for (int i = 0; i < n; ++i) {
    std::string path = JoinPath(ctx.profile, "mapi_Listara" + std::to_string(i) + ".dat");
    // -2: the file cannot be read, so stop with a box. -1: the writer failed, so stop with no box
    // here. 2: the writer ended the import, counted as success. 1: a contact was stored. 0:
    // nothing stored, go on.
    switch (ImportExchangeFile(ctx, path, false, contactFile)) {
      case -2:
        ctx.Box(344, MB_ICONERROR | MB_TASKMODAL, owner);
        return 0;
      case -1:
        return 0;
      case 2:
        return 1;
      case 1:
        stored = true;
        break;
      default:
        break;
    }
  }
  return stored ? 1 : 0;
}

char ImportWabBook(ImportContext& ctx, HWND owner) {
  Library reader(JoinPath(CommonFolder(), ctx.Text(588)));
  if (reader.get() == nullptr) {
    ctx.Box(337, MB_ICONERROR | MB_TASKMODAL);
    return 0;
  }
  auto getData = GetProc<GetWabDataFn>(reader.get(), "GetWABData");
  if (getData == nullptr) {
    ctx.Box(102, MB_ICONERROR | MB_TASKMODAL);
    return 0;
  }
  std::string path = JoinPath(ctx.profile, "WAB_Listara.dat");
  if (getData() != 0) {
    // The box text depends on the Windows version, and any partial exchange file is removed.
    ctx.Box(IsVistaOrLater() ? 501 : 313, MB_ICONERROR | MB_TASKMODAL, owner);
    ::unlink(path.c_str());
    return 0;
  }
  // The reader module is released before the file is read.
  reader.Free();
  int rc = ImportExchangeFile(ctx, path, true, ctx.Text(154));
  if (rc == -2) {
    ctx.Box(344, MB_ICONERROR | MB_TASKMODAL);
    return 0;
  }
  // Writer result 2 counts as success, as for the MAPI book.
  return (rc == 1 || rc == 2) ? 1 : 0;
}

}  // namespace

std::string ImportContext::Text(unsigned id) const { return LangString(lang, id); }

void ImportContext::Box(unsigned id, UINT flags, HWND owner) const {
  std::string text = Text(id);
  // Titled by caption, which GetAddressBook sets to string 574.
  MessageBox(owner, text.c_str(), caption.c_str(), flags);
}

bool ParseExchangeLine(const std::string& line, bool wabNotes, ContactRecord* r) {
  // Zeroed first, so a rejected line leaves an empty record.
  std::memset(r, 0, sizeof *r);
  if (line.size() > kMaxExchangeLine) return false;  // never cut into a bogus contact
  std::string f[kExchangeFields];
  if (!CutFields(line, kExchangeFields, f)) return false;
  // The break pair is replaced only for WAB notes, and before separators are unescaped.
  if (wabNotes) NotesBreaks(f[7]);
  for (std::string& field : f) UnescapeSeparator(field);
  CopyField(r->FirstName, sizeof r->FirstName, f[0]);
  CopyField(r->LastName, sizeof r->LastName, f[1]);
  CopyField(r->CompanyName, sizeof r->CompanyName, f[2]);
  CopyField(r->DepartmentName, sizeof r->DepartmentName, f[3]);
  CopyField(r->FirstFaxNumber, sizeof r->FirstFaxNumber, f[4]);
  CopyField(r->SecondFaxNumber, sizeof r->SecondFaxNumber, f[5]);
  CopyField(r->EmailAddress, sizeof r->EmailAddress, f[6]);
  CopyField(r->Notes, sizeof r->Notes, f[7]);
  CopyField(r->Prefix, sizeof r->Prefix, f[8]);
  CopyField(r->Suffix, sizeof r->Suffix, f[9]);
  // The display name is cut to kDisplayNameReadBytes characters plus the terminator rather than to
  // its field size.
  CopyField(r->DisplayName, kDisplayNameReadBytes + 1, f[10]);
  CopyField(r->OneTouchId, sizeof r->OneTouchId, f[11]);
  // A contact needs a first or last name, and neither may be a blank field.
  if (r->FirstName[0] == '\0' && r->LastName[0] == '\0') return false;
  if (lst::IsBlankField(r->FirstName) || lst::IsBlankField(r->LastName)) return false;
  ComposeDisplayName(r);
  // A composed name of a single space counts as no name.
  return std::strcmp(r->DisplayName, " ") != 0;
}

int ImportExchangeFile(ImportContext& ctx, const std::string& path, bool wabNotes,
                       const std::string& contactFile) {
  // The file is deleted on every return, read or not.
  struct Remove {
    const std::string& path;
    ~Remove() { ::unlink(path.c_str()); }
  } remove{path};
  std::ifstream in(path, std::ios::binary);
  // -2 when the file cannot be opened. Otherwise -1 for writer failure, 2 when the writer stopped
  // the import, 1 when at least one contact was stored, 0 for none.
  if (!in) return -2;
  ContactRecord record;
  bool stored = false;
  std::string line;
  while (std::getline(in, line)) {
    // Strips the CR of CRLF lines, since getline splits only on LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Unparsable or nameless lines are skipped, not fatal.
    if (!ParseExchangeLine(line, wabNotes, &record)) continue;
    switch (ctx.writer.StoreImportedContact(contactFile.c_str(), &record, 0, 2)) {
      case 1:
        stored = true;
        break;
      case 2:
        return 2;
      default:
        return -1;
    }
  }
  return stored ? 1 : 0;
}

char GetAddressBook(const char* book, unsigned deviceIndex, HWND owner) {
  ImportContext ctx;
  LangModule lang;
  if (!lang.ok()) {
    ShowNoLanguageModule();
    return 0;
  }
  ctx.lang = lang.get();
  try {
    ctx.caption = ctx.Text(574);
    ctx.profile = UserProfileDir();
    // A null book text or an empty profile folder fails before any reader loads.
    if (book == nullptr || ctx.profile.empty()) {
      ctx.Box(102, MB_ICONERROR | MB_TASKMODAL);
      return 0;
    }
    // A book text that matches no known kind returns 0 without a box.
    switch (BookTypeOfText(ctx.lang, book)) {
      case kMapiBook:
        return ImportMapiBook(ctx, owner);
      case kOutlookBook:
        return ImportWabBook(ctx, owner);
      case kDeviceBook:
        return ImportDeviceBook(ctx, static_cast<int>(deviceIndex), owner);
      default:
        return 0;
    }
  } catch (const std::bad_alloc&) {
    ctx.Box(101, MB_ICONERROR | MB_TASKMODAL);
    return 0;
  }
}

}  // namespace lst::mngr
