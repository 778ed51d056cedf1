// Picking search hits as destinations, without a window: the entries of
// TempSel.dat that picks write, change and remove, the destination limit, the
// plain-mode pick, the records a confirmed pick writes, and the restore of the
// scratch file when the dialog is left without OK.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/destinations/destination_records.h"
#include "manager/find/find_rules.h"

namespace lst::mngr {

enum class PickKind { kFax, kMail };

// The texts an entry records for the searched book.
struct PickBook {
  std::string text;       // "Address Book: "
  std::string storeFile;  // "DB File: "
};
// Book 1-6 (6: a directory server, whose hits go to the results book);
// text(id) gives language string id.
template <typename TextFn>
PickBook PickBookOf(int searchedBook, bool vista, TextFn text) {
  static constexpr unsigned kTexts[6] = {59, 60, 61, 62, 66, 63};
  static constexpr unsigned kFiles[6] = {148, 150, 152, 154, 157, 156};
  if (searchedBook < 1 || searchedBook > 6) return {};
  auto i = static_cast<size_t>(searchedBook - 1);
  return {text(searchedBook == 4 && vista ? 498u : kTexts[i]), text(kFiles[i])};
}

// The scratch file and the format of its section names (language string 243).
struct PickScratch {
  std::string path;
  std::string sectionFormat;
  std::string Section(int n) const;
};

// One section of the scratch file as read; a missing key reads as empty text,
// and empty text counts as 0.
struct ScratchEntry {
  std::string section;
  std::string contactId;  // as written
  std::string book;
  int32_t image = 0;
  std::string groupName;
  int32_t groupKey = 0;
  std::string storeFile;
  int32_t removal = 0;
};
// Sections 0 to count-1, one read of the file.
std::vector<ScratchEntry> ReadScratchEntries(const PickScratch& scratch, int32_t count);

// The dialog's counts and flags of a pick.
struct PickState {
  int32_t nextSection = 0;
  int32_t faxChosen = 0;  // the dialog's copies of the request's counts
  int32_t mailChosen = 0;
  int32_t faxAdded = 0;
  int32_t mailAdded = 0;
  int32_t maxDestinations = 0;
  bool addToBookFailed = false;
  bool limitExceeded = false;
  int32_t excess = 0;
  std::string limitText;
};

// The first line of the limit message: language string 522 when the caller's
// printer is language string 570 (a pick-mode add compares the printer's name,
// the plain-mode Pick its driver), else 320.
constexpr unsigned LimitTextId(bool printerIs570) { return printerIs570 ? 522 : 320; }
// The limit message: the limit text, a line feed, "remove" text, the excess, "unit" text.
std::string LimitMessage(const std::string& limitText, const std::string& remove,
                         int32_t excess, const std::string& unit);

struct AddOutcome {
  std::vector<FindResultRow*> inserted;  // rows for the kind's Selected list, in order
  bool writeFailed = false;
};
// Picks the selected rows as the kind.  Rows without the kind's address, and
// rows not stored yet (contact key 0), are passed over.  May stop at the limit
// (state.limitExceeded); does nothing while add-to-book failed is set.
AddOutcome AddDestinations(PickKind kind, const std::vector<FindResultRow*>& selected,
                           const PickBook& book, const std::string& limitText,
                           const PickScratch& scratch, PickState& state);

// Takes rows out of the kind's pick: every matching section (store file,
// contact id, group key) changes (7 becomes the other kind's image, that image
// stays) or is deleted, and one count drops for each.  False when a write failed.
bool RemoveDestinations(PickKind kind, const std::vector<FindResultRow*>& rows,
                        const PickScratch& scratch, PickState& state);

// The plain-mode pick of one row.
struct PlainPickEffect {
  enum What { kNothing, kAlreadyPicked, kChange, kNew } what = kNothing;
  int image = 0;  // the entry's image after a change or of a new entry
  int newMail = 0;
  int newFax = 0;
};
// entryImage: the image of the row's entry, -1 when it has none.
PlainPickEffect PlainPickRule(int entryImage, bool chooseMail, bool chooseFax, bool hasMail,
                              bool hasFax);

struct PlainPickOutcome {
  bool limitExceeded = false;
  int32_t excess = 0;
  bool alreadyPicked = false;  // message 458
  bool writeFailed = false;
};
// Counting pass, the limit, then the writing pass.  limitText is the message's
// first line; nothing is written when the limit is passed.
PlainPickOutcome PlainPick(const std::vector<FindResultRow*>& selected, bool chooseMail,
                           bool chooseFax, const PickBook& book, const PickScratch& scratch,
                           PickState& state);

// A live picked entry kept while the dialog is open, to put back at Close.
struct SavedSelectionEntry {
  std::string section;
  int32_t contactId = 0;
  std::string book;
  int32_t image = 0;
  std::string groupName;
  int32_t groupKey = 0;
  std::string storeFile;
};

// A row read from the scratch file when the dialog opens, with the lists it stands in.
struct PickedRow {
  std::unique_ptr<FindResultRow> row;
  bool fax = false;
  bool mail = false;
};

// What reading the scratch file gives.
struct PickEntries {
  std::vector<destinations::EmailDestination> mail;  // in section order
  std::vector<destinations::FaxDestination> fax;
  std::vector<PickedRow> rows;  // in section order
  std::vector<SavedSelectionEntry> saved;
};

// Where the store is: the library (folder, file) and its folder under the profile.
struct StoreLocation {
  std::string folder;
  std::string libraryFile;
  std::string storeSubfolder;
};
// Reads the live entries of images 2, 3, 5, 6 and 7 of sections 0 to
// count-1 with their contacts.  An entry whose store file is missing or whose
// contact is gone yields nothing.  0, or the message: 334, 348, 102, 344.
int ReadPickEntries(const StoreLocation& store, const PickScratch& scratch, int32_t count,
                    PickEntries& out);

// Rewrites the scratch file with exactly the saved entries.  False when the file
// cannot be written.
bool RestoreScratchFile(const std::string& path, const std::vector<SavedSelectionEntry>& saved);

// The searched book of the source's text: 59, 60, 66, 61, 498, 62 give 1, 2,
// 5, 3, 4, 4; any other text 6.
template <typename TextFn>
int SearchedBookOfText(const std::string& sourceText, TextFn text) {
  static constexpr struct {
    unsigned id;
    int book;
  } kBooks[] = {{59, 1}, {60, 2}, {66, 5}, {61, 3}, {498, 4}, {62, 4}};
  for (const auto& b : kBooks)
    if (sourceText == text(b.id)) return b.book;
  return 6;
}
// The viewer's tree code of a searched book; 0 for another number.
int TreeCodeOfBook(int searchedBook);

}  // namespace lst::mngr
