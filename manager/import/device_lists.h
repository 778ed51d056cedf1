// The device book's list import: the group and contact list files that the fax
// book engine (or the backup-file and box parsers) leave in the profile folder.
#pragma once
#include <cstdint>
#include <string>

#include "common/contact_record.h"

namespace lst::mngr {

struct ImportContext;

enum class ListVariant { Device, Ftp };

struct ListImportOptions {
  ListVariant variant = ListVariant::Device;
  bool convertOptions = false;  // device numbering of the sending options
  bool readGroups = true;
  bool readContacts = true;
  bool skipNameTest = false;          // "TX7731" set
  bool engineResultSaysDone = false;  // -107, -108, -109: 1 even with no contact
  std::string groupList;              // full paths
  std::string contactList;
  std::string contactFile;  // store books (language strings 150, 151)
  std::string groupFile;
};

// 1 imported (or stopped by a full book), 0 failed.  Both list files are deleted
// on every path once the import has begun.
int ImportDeviceBookLists(ImportContext& ctx, const ListImportOptions& options);

// Fields 18 to 30 of a contact line into the record.
void MapSendingOptions(const int32_t values[13], bool convert, ContactRecord* record);

}  // namespace lst::mngr
