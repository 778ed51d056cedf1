// The find dialog's search workers: a store book scanned with FindDetailContact,
// a directory server searched through lstdir.so and its result file read back.
// Workers never touch windows; everything they change goes through their host.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "manager/find/find_rules.h"

namespace lst::mngr {

constexpr const char* kStoreStopEvent = "AddressBookFindStopEvent";
constexpr const char* kDirectoryStopEvent = "LDAPFindStopEvent";

// Messages of ours that have no number in the original.
constexpr unsigned kMsgStoreReadFailed = 700;
constexpr unsigned kMsgFilterTooLong = 701;

// What a worker needs of its dialog.  Called on the worker thread; the host
// passes everything to the thread that owns the windows (boxes wait for their answer).
class FindSearchHost {
 public:
  virtual ~FindSearchHost() = default;
  virtual void SetStopEnabled(bool on) = 0;
  // The host owns the row from now on.
  virtual void AddRow(std::unique_ptr<FindResultRow> row) = 0;
  // A box of language string textId titled by string 574.
  virtual void ShowMessage(unsigned textId, unsigned flags) = 0;
  virtual void ShowFixedMessage(const char* text, const char* caption, unsigned flags) = 0;
  // Sort and stripe when sort is set, restore the controls, focus the results
  // and clear the search-running flag: the worker's last step.
  virtual void FinishSearch(bool directory, bool sort) = 0;
};

struct StoreSearchRequest {
  char storeFile[256] = {};
  CriteriaList criteria;
  FindSearchHost* dialog = nullptr;
  std::string commonFolder;  // language module and libraries
};

struct DirectorySearchRequest {
  char server[256] = {};
  char account[256] = {};
  char password[256] = {};
  char searchBase[256] = {};
  char filter[kFilterSize] = {};
  char charset[256] = {};
  int32_t port = 0;
  uint8_t ssl = 0;
  int32_t timeout = 0;
  int32_t matches = 0;
  uint8_t secure = 0;
  FindSearchHost* dialog = nullptr;
  std::string commonFolder;
  std::string profileFolder;  // where the result file lies; empty: not expandable

  DirectorySearchRequest() = default;
  DirectorySearchRequest(const DirectorySearchRequest&) = delete;
  DirectorySearchRequest& operator=(const DirectorySearchRequest&) = delete;
  ~DirectorySearchRequest();  // wipes the password
};

// The settings of server n (key: language string 512 + n) into the request.
// False when the key or one of its values is missing.
bool ReadLdapServerSettings(const std::string& serverPrefix, int n, DirectorySearchRequest& out);

// Thread procedures; each owns and frees its request.  Always 0.
int FindInStoreThreadProc(StoreSearchRequest* request);
int FindInDirectoryThreadProc(DirectorySearchRequest* request);

// The row of one entry of the result file, its values in the order of the keys
// Fax1, DisplayName, LastName, FirstName, Company, Department, Fax2, Email,
// Notes, Prefix, Suffix, OneTouchID, each cut to its contact field; null when
// the entry is not listed.
std::unique_ptr<FindResultRow> DirectoryEntryRow(const std::string (&values)[12],
                                                 const char* storeFile);

// The result file of GetLDAPData for a host text.
std::string LdapResultFileName(const char* server);

// Signals the stop event of the running kind of search.
void SignalStop(bool directory);
// Creates (or opens) the auto-reset stop event and resets it; the handle stays
// open so that the event lives while the dialog does.
void* PrepareStopEvent(bool directory);

}  // namespace lst::mngr
