// The store exports the CSV export and import call, bound by name from the
// store library, and the sink they report to.
#pragma once
#include <cstdint>
#include <string>

#include "common/store_api.h"
#include "platform/dynlib.h"

namespace lst::destinations {

struct CsvStoreApi {
  store::OpenFn Open = nullptr;
  store::CloseFn Close = nullptr;
  // Export.
  store::PopulateContactFn PopulateContact = nullptr;
  store::GetFirstContactFn GetFirstContact = nullptr;
  store::GetNextContactFn GetNextContact = nullptr;
  store::GetGroupCountFn GetGroupCount = nullptr;
  // Import.
  store::AddNewContactFn AddNewContact = nullptr;
  store::RetriveNewGroupKeyFn RetriveNewGroupKey = nullptr;
  store::AddNewGroupFn AddNewGroup = nullptr;
  store::GetContactFn GetContact = nullptr;

  // Binds the six functions of each side; false when one is missing.
  bool BindExport(HMODULE lib) {
    Open = GetProc<store::OpenFn>(lib, "Open");
    Close = GetProc<store::CloseFn>(lib, "Close");
    PopulateContact = GetProc<store::PopulateContactFn>(lib, "PopulateContact");
    GetFirstContact = GetProc<store::GetFirstContactFn>(lib, "GetFirstContact");
    GetNextContact = GetProc<store::GetNextContactFn>(lib, "GetNextContact");
    GetGroupCount = GetProc<store::GetGroupCountFn>(lib, "GetGroupCount");
    return Open && Close && PopulateContact && GetFirstContact && GetNextContact && GetGroupCount;
  }
  bool BindImport(HMODULE lib) {
    Open = GetProc<store::OpenFn>(lib, "Open");
    Close = GetProc<store::CloseFn>(lib, "Close");
    AddNewContact = GetProc<store::AddNewContactFn>(lib, "AddNewContact");
    RetriveNewGroupKey = GetProc<store::RetriveNewGroupKeyFn>(lib, "RetriveNewGroupKey");
    AddNewGroup = GetProc<store::AddNewGroupFn>(lib, "AddNewGroup");
    GetContact = GetProc<store::GetContactFn>(lib, "GetContact");
    return Open && Close && AddNewContact && RetriveNewGroupKey && AddNewGroup && GetContact;
  }
};

// What a CSV worker reports while it runs.  The window's side turns these into
// the progress dialog, the tree and message boxes; tests record them.
class CsvSink {
 public:
  virtual ~CsvSink() = default;
  virtual void Range(int /*max*/) {}
  virtual void Progress(int /*position*/) {}
  // The progress dialog's cancel flag.
  virtual bool Cancelled() { return false; }
  // A group was created in the import book (a node under its groups folder).
  virtual void GroupAdded(const std::string& /*name*/, int32_t /*key*/) {}
  // The import book was emptied again: the root selected, its group nodes removed.
  virtual void GroupsCleared() {}
  // A language message under caption 574; flags are the box's icon.
  virtual void Message(unsigned /*text*/, unsigned /*flags*/) {}
  // The progress dialog ends (before any message of a failure).
  virtual void End() {}
};

}  // namespace lst::destinations
