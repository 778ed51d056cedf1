// The chosen destinations as the two Selected lists show them and as the result
// file holds them: built from TempSel.dat and the store, changed by removals,
// written at the confirm.  Toolkit-free; the window shows the rows.
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "common/destinations/destination_records.h"
#include "core/destinations/adders.h"
#include "core/destinations/selection.h"
#include "platform/wintypes.h"

namespace lst::destinations {

// The data of a Selected row; both rows of a contact chosen for both kinds
// share one.
struct DestinationListItem {
  std::list<FaxDestination>::iterator fax;
  std::list<EmailDestination>::iterator mail;
  bool hasFax = false;
  bool hasMail = false;
  uint8_t inBothLists = 0;
  int32_t entryIndex = 0;
  int32_t contactKey = 0;
};

struct DestinationRow {
  std::shared_ptr<DestinationListItem> item;
  int image = 0;
  // Columns: display name, one-touch id, group name, fax number or e-mail address.
  std::string name, oneTouch, group, address;
};

struct DestinationLists {
  std::list<FaxDestination> fax;  // in entry order, as the file holds them
  std::list<EmailDestination> mail;
  std::vector<DestinationRow> faxRows;  // newest entry first, as the lists show them
  std::vector<DestinationRow> mailRows;
};

// Reads the first entryCount TempSel.dat entries and their contacts.  0, -1
// (language module missing) or the message: 334, 348, 102, 344.  Entries whose
// store file is missing or whose contact is gone give nothing.
int BuildDestinationLists(const std::string& moduleFolder, int entryCount, DestinationLists& out);

// What removing one kind does to an entry of image.
struct RemovalRule {
  int newImage;
  bool markRemoved;  // "Removal Status: " 1 written
  bool keepSection;
};
RemovalRule RemovalRuleFor(DestKind kind, int image);

// Removes the kind's rows at rows (indexes into faxRows or mailRows, any
// order): their records leave the lists, the counts go down and the entries
// change by the rule.  0, -1 or 102 (the rows handled before stay handled).
int RemoveDestinations(const std::string& moduleFolder, DestKind kind,
                       const std::vector<size_t>& rows, DestinationLists& lists,
                       SelectionState& selection, SelectionKeeper& keeper);

// The result file of the lists, in list order (see WriteDestinationListFile).
int WriteDestinationLists(const std::string& path, const DestinationLists& lists, RecordForm form);

}  // namespace lst::destinations
