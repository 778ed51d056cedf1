// The window's record of a destination pick in the scratch files: the two
// recorders that the adders call, and the upkeep of group entries when members,
// contacts or whole books change.  Works on a plain model of the current book,
// group and selected rows; runs on the window's thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/destinations/scratch_file.h"
#include "platform/wintypes.h"

namespace lst::destinations {

// Row images: what a row can be chosen for and what is chosen.
enum SelectionImage : int {
  kFaxOnly = 0,
  kMailOnly = 1,
  kFaxOnlyChosen = 2,
  kMailOnlyChosen = 3,
  kBoth = 4,
  kBothFaxChosen = 5,
  kBothMailChosen = 6,
  kBothAllChosen = 7,
};
inline bool IsChosen(int image) {
  return image == 2 || image == 3 || image == 5 || image == 6 || image == 7;
}
inline bool HoldsFax(int image) { return image == 2 || image == 5 || image == 7; }
inline bool HoldsMail(int image) { return image == 3 || image == 6 || image == 7; }

// The section name of an entry: the format with the index at its one integer
// conversion ("%d", "%i" or "%u"; "%%" is a percent sign); a format without one
// gets the index appended.  The format never reaches printf.
std::string SectionName(const std::string& format, int index);

// Counts and flags of the pick, all zero when the window is made.
struct SelectionState {
  int32_t m_nSelEntryCount = 0;
  int32_t m_nGroupSelEntryCount = 0;
  int32_t m_nFaxDestCount = 0;
  int32_t m_nMailDestCount = 0;
  int32_t g_nSelectedContactCount = 0;
  uint8_t m_bAddingFax = 0;
  uint8_t m_bAddingMail = 0;
  uint8_t m_bGroupSelectionTouched = 0;
  uint8_t m_bGroupFaxDropped = 0;
  uint8_t m_bGroupMailDropped = 0;

  // Lowers the counts for an entry given up, by its image.
  void LowerFor(int image);
};

// The book and group of the tree's current node.
struct BookContext {
  std::string displayName;  // language string 59..66, 498
  std::string contactFile;  // language string 148..157
  bool hasGroups = false;
  std::string groupName;  // a group node's text, else empty
  int32_t groupKey = 0;   // a group node's key, else 0
};

// A selected row of the contact list; image -1 when it cannot be read.
struct SelectedRow {
  int32_t contactKey = 0;
  int image = -1;
};

class SelectionKeeper {
 public:
  // moduleFolder: where the language module and the store library are loaded
  // from; helpSuppressed: the window's F1 flag while a box is up.
  SelectionKeeper(std::string moduleFolder, SelectionState& state, HWND owner,
                  int32_t& helpSuppressed)
      : folder_(std::move(moduleFolder)), state_(state), owner_(owner), help_(helpSuppressed) {}

  bool RecordContactSelection(const BookContext& book, const std::vector<SelectedRow>& rows);
  bool RecordGroupSelection(const BookContext& book, int32_t groupKey, int image);

  // 0 fax only, 1 e-mail only, 4 both or neither, -1 unknown.
  int GetGroupMemberCapability(int32_t groupKey, const std::string& groupFile,
                               const std::string& contactFile);
  bool UpdateGroupScratchImage(int32_t groupKey, int capability, const std::string& bookName);
  // Drop code: 0 none, 1 fax, 2 e-mail, 3 both.
  int ComputeGroupSelectionImage(const std::string& bookName, int32_t groupKey);
  void UpdateGroupScratchEntries(const std::string& bookName, int32_t groupKey, int dropCode);
  void RemoveContactFromSelection(int32_t contactKey);
  void DropChangedContactSelection(const char* fax, const char* email, int image,
                                   int32_t contactKey);
  void ClearBookSelections(const std::string& bookName);
  // buffer: 256 bytes.
  void ReadSelectionEntryBook(int index, char* buffer);

 private:
  struct Texts;
  bool Load(Texts& t, const char* file);
  int Message(unsigned text);

  std::string folder_;
  SelectionState& state_;
  HWND owner_;
  int32_t& help_;
};

}  // namespace lst::destinations
