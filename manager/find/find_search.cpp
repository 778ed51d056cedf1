/*
 * Runs the find dialog's two background searches and the helpers they share. A store search loads
 * the language module and the store library, opens the store file for reading and calls
 * FindDetailContact over and over, turning each hit into one result row per group. A directory
 * search calls GetLDAPData once, then reads the numbered entries of the result file it leaves in
 * the profile folder and deletes that file. Both workers report only through their FindSearchHost
 * and end with FinishSearch, which is asked to sort only after a run that reached its results.
 * Stopping uses a named auto-reset event that PrepareStopEvent must create before a worker starts;
 * SignalStop sets it and the workers poll it between rows.
 */
#include "manager/find/find_search.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/langmodule.h"
#include "common/store_api.h"
#include "manager/editors/ldap_settings.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/kobjects.h"
#include "platform/profile.h"

namespace lst::mngr {
namespace {

// Shown with a fixed text and caption, because no string can be looked up without the language
// module.
constexpr const char* kNoLanguage = "Unable to load Language.dll";
constexpr const char* kFixedCaption = "Address Book";
constexpr unsigned kMsgNothingFound = 212;

using GetLdapDataFn = int (*)(const char*, const char*, const char*, const char*, const char*, int,
                              unsigned char, int, int, unsigned char, const char*);

// Language string id cut to 512 bytes with trailing spaces removed; the zeroed buffer keeps the
// result terminated.
std::string Str(HMODULE lang, unsigned id) {
  char buf[512] = {};
  lst::ReadLangString(lang, id, buf, sizeof buf);
  lst::TrimTrailing(buf, lst::Trim::Spaces);
  return buf;
}

// Owns the loaded modules and the stop event of one worker.
struct WorkerModules {
  HMODULE lang = nullptr;
  HMODULE lib = nullptr;
  HANDLE stop = nullptr;
  // Releases in reverse order of loading, so the language module goes last. Function pointers
  // taken from lib are dead once this runs, so each worker makes its last store call before it
  // returns.
  ~WorkerModules() {
    if (stop) CloseHandle(stop);
    if (lib) FreeLibrary(lib);
    if (lang) FreeLibrary(lang);
  }
  // Polls with a zero wait. On this auto-reset event a true answer also resets the event, so
  // callers must keep the answer. A missing event reads as never stopped.
  bool Stopped() const { return stop && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0; }
};

// The field size comes from the array type, so a copy can never run past the field.
template <size_t N>
void Put(char (&field)[N], const char* text) {
  lst::cp::BoundedCopy(field, N, text);
}

// Zero-fills the row so every text field the caller does not set reads as an empty string and
// every key as 0.
std::unique_ptr<FindResultRow> NewRow() {
  auto row = std::make_unique<FindResultRow>();
  std::memset(row.get(), 0, sizeof(FindResultRow));
  return row;
}

// One row of a store hit in the group of entry g (-1: no group).
std::unique_ptr<FindResultRow> StoreRow(const FindResultBatch& b, int g) {
  auto row = NewRow();
  // Without a group (g < 0) the row takes the name in slot 0 and group key 0; otherwise it takes
  // the name and key of slot g.
  Put(row->GroupName, b.GroupNames[g < 0 ? 0 : g]);
  row->GroupKey = g < 0 ? 0 : b.GroupKeys[g];
  Put(row->Name, b.DisplayName);
  Put(row->FaxNumber, b.FirstFaxNumber);
  Put(row->EmailAddress, b.EmailAddress);
  Put(row->Furigana, b.Furigana);
  Put(row->Department, b.DepartmentName);
  Put(row->Company, b.CompanyName);
  row->ContactKey = b.ContactKey;
  Put(row->StoreFile, b.ContactFile);
  return row;
}

}  // namespace

// Clears through a volatile pointer so the stores to the password cannot be dropped as dead
// writes.
DirectorySearchRequest::~DirectorySearchRequest() {
  volatile char* p = password;
  for (size_t i = 0; i < sizeof password; ++i) p[i] = 0;
}

std::string LdapResultFileName(const char* server) {
  return std::strchr(server, ':') ? "ldap_IPV6.dat" : std::string("ldap_") + server + ".dat";
}

bool ReadLdapServerSettings(const std::string& serverPrefix, int n, DirectorySearchRequest& out) {
  LdapServerSettings settings(std::string(), std::string(), serverPrefix);
  LdapServer s;
  if (!settings.Read(n, s)) {
    // The password copy is wiped on both paths so it does not linger in the string's memory.
    std::fill(s.password.begin(), s.password.end(), '\0');
    return false;
  }
  // Each text is cut to its 256-byte request field.
  Put(out.password, s.password.c_str());
  std::fill(s.password.begin(), s.password.end(), '\0');
  Put(out.account, s.account.c_str());
  Put(out.charset, s.charset.c_str());
  Put(out.searchBase, s.searchBase.c_str());
  // A port that is not a number becomes 0; ssl and secure are set only when the stored value is
  // exactly 1.
  out.port = std::atoi(s.port.c_str());
  out.ssl = s.ssl == 1;
  out.secure = s.secure == 1;
  out.timeout = static_cast<int32_t>(s.timeout);
  out.matches = static_cast<int32_t>(s.matches);
  return true;
}

void* PrepareStopEvent(bool directory) {
  // Auto-reset and initially clear. When the named event already exists, the call opens it with
  // its old state, so the reset drops a signal left from an earlier run.
  HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, directory ? kDirectoryStopEvent : kStoreStopEvent);
  if (ev) ResetEvent(ev);
  return ev;
}

void SignalStop(bool directory) {
  // Opens the event by name, so it reaches the event made by PrepareStopEvent from any thread;
  // without that event there is nothing to signal.
  HANDLE ev = OpenEvent(EVENT_ALL_ACCESS, FALSE, directory ? kDirectoryStopEvent : kStoreStopEvent);
  if (!ev) return;
  SetEvent(ev);
  CloseHandle(ev);
}

std::unique_ptr<FindResultRow> DirectoryEntryRow(const std::string (&v)[12],
                                                 const char* storeFile) {
  // Each row field is as wide as the contact field the value is cut to.
  static_assert(sizeof(FindResultRow::FaxNumber) == sizeof(ContactRecord::FirstFaxNumber) &&
                sizeof(FindResultRow::Name) == sizeof(ContactRecord::DisplayName) &&
                sizeof(FindResultRow::LastName) == sizeof(ContactRecord::LastName) &&
                sizeof(FindResultRow::FirstName) == sizeof(ContactRecord::FirstName) &&
                sizeof(FindResultRow::Company) == sizeof(ContactRecord::CompanyName) &&
                sizeof(FindResultRow::Department) == sizeof(ContactRecord::DepartmentName) &&
                sizeof(FindResultRow::SecondFaxNumber) == sizeof(ContactRecord::SecondFaxNumber) &&
                sizeof(FindResultRow::EmailAddress) == sizeof(ContactRecord::EmailAddress) &&
                sizeof(FindResultRow::Notes) == sizeof(ContactRecord::Notes) &&
                sizeof(FindResultRow::Prefix) == sizeof(ContactRecord::Prefix) &&
                sizeof(FindResultRow::Suffix) == sizeof(ContactRecord::Suffix) &&
                sizeof(FindResultRow::OneTouchId) == sizeof(ContactRecord::OneTouchId));
  // The assert above means each Put cuts a value exactly as a contact record would store it.
  auto row = NewRow();
  Put(row->FaxNumber, v[0].c_str());
  Put(row->Name, v[1].c_str());
  Put(row->LastName, v[2].c_str());
  Put(row->FirstName, v[3].c_str());
  Put(row->Company, v[4].c_str());
  Put(row->Department, v[5].c_str());
  Put(row->SecondFaxNumber, v[6].c_str());
  Put(row->EmailAddress, v[7].c_str());
  Put(row->Notes, v[8].c_str());
  Put(row->Prefix, v[9].c_str());
  Put(row->Suffix, v[10].c_str());
  Put(row->OneTouchId, v[11].c_str());
  // Entries this rejects yield null and the half-filled row is freed with it; the store file is
  // set only on rows that are kept.
  if (!ListDirectoryEntry(row->FirstName, row->LastName, row->FaxNumber, row->SecondFaxNumber,
                          row->EmailAddress))
    return nullptr;
  Put(row->StoreFile, storeFile);
  return row;
}

int FindInStoreThreadProc(StoreSearchRequest* request) {
  // Adopting the request frees it on every return below.
  std::unique_ptr<StoreSearchRequest> req(request);
  FindSearchHost* host = req->dialog;
  // Stop is enabled from the start; each early exit ends with FinishSearch(false, false), which
  // does not sort.
  host->SetStopEnabled(true);
  WorkerModules m;
  m.lang = lst::LoadLanguageModule(req->commonFolder);
  if (!m.lang) {
    host->ShowFixedMessage(kNoLanguage, kFixedCaption, MB_ICONERROR);
    host->FinishSearch(false, false);
    return 0;
  }
  // String 584 names the store library inside the common folder.
  m.lib = LoadLibrary(lst::JoinPath(req->commonFolder, Str(m.lang, 584)).c_str());
  if (!m.lib) {
    host->ShowMessage(334, MB_ICONERROR);
    host->FinishSearch(false, false);
    return 0;
  }
  m.stop = OpenEvent(EVENT_ALL_ACCESS, FALSE, kStoreStopEvent);
  auto open = GetProc<lst::store::OpenFn>(m.lib, "Open");
  auto close = GetProc<lst::store::CloseFn>(m.lib, "Close");
  if (!open || !close) {
    host->ShowMessage(348, MB_ICONERROR);
    host->FinishSearch(false, false);
    return 0;
  }
  if (!lst::store::OpenWithRetry(open, close, req->storeFile, 'r')) {
    host->ShowMessage(344, MB_ICONERROR);
    host->FinishSearch(false, false);
    return 0;
  }
  auto find = GetProc<lst::store::FindDetailContactFn>(m.lib, "FindDetailContact");
  if (!find) {
    host->ShowMessage(348, MB_ICONERROR);
    // The store is already open here, so it is closed before the error exit.
    close();
    host->FinishSearch(false, false);
    return 0;
  }

  auto batch = std::make_unique<FindResultBatch>();
  std::memset(batch.get(), 0, sizeof(FindResultBatch));
  const int codePage = lst::cp::AnsiCodePage();
  bool listed = false, stopped = false;
  int rc;
  // Each call fills the batch with the next hit. kDone means the scan goes on and any other value
  // ends it; a negative value is reported as a read failure after the loop.
  while ((rc = find(req->criteria.head(), req->criteria.count(), batch.get(), req->storeFile)) ==
         lst::store::kDone) {
    std::this_thread::yield();
    FindResultBatch& b = *batch;
    // ContactKey 0 means this call brought no contact.
    if (b.ContactKey != 0) {
      if (!b.DisplayName[0])
        Put(b.DisplayName, ComposeDisplayName(b.FirstName, b.LastName, codePage).c_str());
      // A negative count is taken as no group and the count is capped at 400. GroupCount 3 gives
      // three rows of the same contact, one per group; 0 gives one row with no group.
      int groups = b.GroupCount < 0 ? 0 : std::min(b.GroupCount, 400);
      if (groups == 0) {
        host->AddRow(StoreRow(b, -1));
        listed = true;
      }
      for (int g = 0; g < groups && !stopped; ++g) {
        host->AddRow(StoreRow(b, g));
        listed = true;
        b.GroupNames[g][0] = '\0';
        // Checked after every row so a stop takes effect mid-contact; the answer is kept because
        // the check resets the event.
        stopped = m.Stopped();
      }
      b.ContactKey = 0;
    }
    // Once stopped is set, the event is not polled again. A stop ends the loop with rc still
    // kDone, so no read-failure box follows.
    if (stopped || m.Stopped()) {
      stopped = true;
      break;
    }
    // Cleared before the next call so no value from this hit carries over.
    std::memset(batch.get(), 0, sizeof(FindResultBatch));
  }
  if (rc < 0)
    host->ShowMessage(kMsgStoreReadFailed, MB_ICONERROR);
  else if (!listed && !stopped)
    host->ShowMessage(kMsgNothingFound, MB_ICONINFORMATION);
  // Closed before FinishSearch whatever the outcome; sorting is asked for because the scan ran.
  close();
  host->FinishSearch(false, true);
  return 0;
}

int FindInDirectoryThreadProc(DirectorySearchRequest* request) {
  // Adopted as in the store worker; its destructor then wipes the password on every return.
  std::unique_ptr<DirectorySearchRequest> req(request);
  FindSearchHost* host = req->dialog;
  WorkerModules m;
  // Every failure turns Stop off and ends with FinishSearch(true, false), without sorting.
  auto fail = [&] {
    host->SetStopEnabled(false);
    host->FinishSearch(true, false);
    return 0;
  };
  m.lang = lst::LoadLanguageModule(req->commonFolder);
  if (!m.lang) {
    host->ShowFixedMessage(kNoLanguage, kFixedCaption, MB_ICONERROR);
    return fail();
  }
  m.lib = LoadLibrary(lst::JoinPath(req->commonFolder, Str(m.lang, 587)).c_str());
  if (!m.lib) {
    host->ShowMessage(338, MB_ICONERROR);
    return fail();
  }
  auto getLdapData = GetProc<GetLdapDataFn>(m.lib, "GetLDAPData");
  if (!getLdapData) {
    host->ShowMessage(102, MB_ICONERROR);
    return fail();
  }
  m.stop = OpenEvent(EVENT_ALL_ACCESS, FALSE, kDirectoryStopEvent);
  // One blocking call that writes all hits to the result file and returns their count or a
  // negative error code.
  int count = getLdapData(req->server, req->account, req->password, req->searchBase, req->filter,
                          req->port, req->ssl, req->timeout, req->matches, req->secure,
                          req->charset);
  // A signal seen here is consumed: remember it for the rest of the run.
  bool stopped = m.Stopped();
  unsigned message = 0;
  // Only these four codes have boxes. Any other negative count falls through to the file checks
  // and, if the file is there, reads no entries.
  switch (count) {
    case -401: message = 146; break;
    case -402: message = 147; break;
    case -404: message = 343; break;
    case -405: message = 347; break;
    default: break;
  }
  if (message) {
    // After a stop the error box is skipped, but the run still fails.
    if (!stopped) host->ShowMessage(message, MB_ICONERROR);
    return fail();
  }
  if (req->profileFolder.empty()) {
    host->ShowMessage(102, MB_ICONERROR);
    return fail();
  }
  const std::string path = lst::JoinPath(req->profileFolder, LdapResultFileName(req->server));
  if (!lst::FileExists(path)) {
    if (!stopped) host->ShowMessage(344, MB_ICONERROR);
    return fail();
  }
  // Stop is enabled only while entries are read; a signal sent during GetLDAPData is seen only
  // after that call returns.
  host->SetStopEnabled(true);
  bool listed = false;
  {
    // Scoped so the file is released before it is removed below.
    lst::ProfileSnapshot file(path.c_str());
    // String 243 is a format for the section name of entry k, which snprintf fills to at most 63
    // characters.
    const std::string section = Str(m.lang, 243);
    // Keys: Fax1, DisplayName, LastName, FirstName, Company, Department, Fax2,
    // Email, Notes, Prefix, Suffix, OneTouchID.
    const unsigned keyIds[12] = {9, 6, 4, 3, 7, 8, 10, 11, 12, 2, 5, 1};
    std::string keys[12];
    const std::string resultsBook = Str(m.lang, 156);
    for (int i = 0; i < 12; ++i) keys[i] = Str(m.lang, keyIds[i]);
    // Entries are numbered 1 to count; a stop ends the reading after the current entry.
    for (int k = 1; k <= count && !stopped; ++k) {
      char name[64];
      std::snprintf(name, sizeof name, section.c_str(), k);
      std::string v[12];
      for (int i = 0; i < 12; ++i) v[i] = file.Get(name, keys[i].c_str());
      if (auto row = DirectoryEntryRow(v, resultsBook.c_str())) {
        host->AddRow(std::move(row));
        listed = true;
      }
      stopped = m.Stopped();
    }
  }
  // Unlike the store worker, this box also shows after a stop that left the list empty.
  if (!listed) host->ShowMessage(kMsgNothingFound, MB_ICONINFORMATION);
  // The result file is deleted once it has been read.
  std::remove(path.c_str());
  host->SetStopEnabled(false);
  host->FinishSearch(true, true);
  return 0;
}

}  // namespace lst::mngr
