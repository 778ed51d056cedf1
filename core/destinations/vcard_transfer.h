// vCard export of one contact and import into the import book, through the
// vCard engine loaded from the viewer's folder.  The window shows the file
// dialogs and looks after the tree; these do the store and file work.
#pragma once
#include <cstdint>
#include <string>

#include "core/destinations/selection.h"
#include "core/destinations/store_session.h"

namespace lst::destinations {

// The contact to export: a contact-list row of the tree's book, or a
// destination-list row (its TempSel.dat entry names its book).
struct VCardExportSource {
  unsigned bookContactFile = 0;  // language string 148..157 of the tree's book
  int32_t key = 0;               // 0: no row
  int selEntryIndex = -1;        // a destination-list row's entry, else -1
};

// The chosen path is refused (message 314, the dialog again) above this length.
constexpr size_t kMaxVCardPath = 253;

// Writes the contact's vCard with its "FN:" line third to the chosen file;
// false after the export's message.  The temporary "Temp.vcf" in the profile
// folder is made 0600 and removed at every end once written.
bool ExportVCard(const std::string& folder, HWND owner, const Messenger& message,
                 const VCardExportSource& source, const std::string& chosenPath);

// The import's ".vcf" test, in any letter case.
bool IsVcfPath(const std::string& path);

enum class VCardImport {
  Refused,   // before the import book was touched
  Failed,    // the import book was emptied; the root stays selected
  Imported,  // the import book holds the one new contact
};

// The import after the open dialog: checks the ".vcf" extension (any case),
// empties the import book and its selections, reads the file's first card
// and stores it as the import book's one contact.
VCardImport ImportVCard(const std::string& folder, HWND owner, const Messenger& message,
                        SelectionState& state, int32_t& helpSuppressed,
                        const std::string& chosenPath);

}  // namespace lst::destinations
