// The vCard export file of one contact: the vCard engine writes the card to the
// temporary "Temp.vcf", and the chosen file gets that card with the formatted-
// name line put third.
#pragma once
#include <cstddef>
#include <string>

#include "common/contact_record.h"

namespace lst::vcard {

// Paths longer than this are refused by the export's save dialog.
constexpr size_t kMaxExportPath = 253;

// Writes the record's card (through lstvcard.so in engineFolder) with the line
// "FN:" and displayName (ANSI) third to chosenPath.  "Temp.vcf" in tempFolder
// is removed at every end.  False when the engine, the temporary file or the
// chosen file fails; the chosen file is only written by the last step.
bool ExportContactVCard(const std::string& engineFolder, const std::string& tempFolder,
                        const ContactRecord& rec, const char* displayName,
                        const std::string& chosenPath);

}  // namespace lst::vcard
