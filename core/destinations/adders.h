// Adding destinations: the rows of the contact list, a group's members or the
// groups of a groups folder are chosen for fax or e-mail, within the caller's
// maximum.  Works on a plain model (book, group and rows passed in); the window
// reads its controls into it and shows the result.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/destinations/selection.h"
#include "platform/wintypes.h"

namespace lst::destinations {

enum class DestKind { kFax, kMail };

// What adding one kind does to a row image.
struct AddRule {
  bool newContact;      // no destination of the contact chosen yet
  bool newDestination;  // the kind is not chosen yet
  int after;            // the image once chosen
};
// The rule for image; newDestination false and after == image when the row is
// not taken.
AddRule AddRuleFor(DestKind kind, int image);
// The image a groups-folder add records for a group row of image before.
int FolderGroupImage(DestKind kind, int before, bool limitExceeded);
// The image a group-node add records: from the group's TempGrpSel.dat entry
// (entryImage -1 for none) or, without one, from the members' capability
// (0, 1, 4; -1 unknown).
int GroupImageToRecord(DestKind kind, int entryImage, int faxSelected, int mailSelected,
                       int capability);

// Which way an add takes.
enum class AddWay { kNone, kGroupsFolder, kRows, kGroupNode };
AddWay ChooseAddWay(bool nodeIsGroupsFolder, bool rowsSelected, bool treeClicked,
                    bool nodeIsGroupNode);

// The caller's terms, from the entry point.
struct PickTerms {
  bool faxAllowed = true;
  bool mailAllowed = true;
  std::string printerName;
  int32_t maximum = 0;
};

// The adders' own state, kept by the window between adds.
struct AdderState {
  int32_t m_nLastFaxAddCount = 0;
  int32_t m_nLastMailAddCount = 0;
  int32_t m_nPickBookCode = 0;
  uint8_t m_bLimitExceeded = 0;
  int32_t m_nLimitOverflow = 0;
  std::string m_szLimitText;
  uint8_t m_bAddCompleted = 1;
  uint8_t m_bAddingGroupMembers = 0;
  uint8_t m_bAddingFromGroupList = 0;
};

// The limit box's text: limit text, line break, 322, overflow, 323.
std::string LimitMessageText(const std::string& limitText, const std::string& removeText,
                             int32_t overflow, const std::string& unitText);

class DestinationAdder {
 public:
  // A group's member rows as the list shows them now (images from the scratch
  // files); false when they cannot be read.
  using MemberReader = std::function<bool(const BookContext& group, std::vector<SelectedRow>&)>;

  DestinationAdder(std::string moduleFolder, HWND owner, int32_t& helpSuppressed,
                   SelectionKeeper& keeper, SelectionState& selection, AdderState& state,
                   const PickTerms& terms)
      : folder_(std::move(moduleFolder)),
        owner_(owner),
        help_(helpSuppressed),
        keeper_(keeper),
        sel_(selection),
        st_(state),
        terms_(terms) {}

  // Selected rows in list order; their images change in place.  bookCode:
  // the tree code of the book (1002..1007).  False when nothing was added.
  bool AddRows(DestKind kind, const BookContext& book, int32_t bookCode,
               std::vector<SelectedRow>& rows);
  // A group node: its members are all taken.  book names the group (groupKey,
  // groupName), groupFile its book's group file.
  bool AddGroup(DestKind kind, const BookContext& book, int32_t bookCode,
                const std::string& groupFile, const MemberReader& members);
  // Selected group rows of a groups folder (contactKey is the group key),
  // in list order; groups not in the tree are left out by the caller.
  struct FolderGroup {
    int32_t groupKey = 0;
    std::string groupName;
    int image = 0;
  };
  void AddGroupsFromFolder(DestKind kind, const BookContext& book, int32_t bookCode,
                           const std::string& groupFile, const std::vector<FolderGroup>& groups,
                           const MemberReader& members);

  // The end of every add that did not stop: group upkeep of the node's group.
  void Finish(const BookContext& book);

  // Shows the pending limit box and clears it.
  void ShowLimitMessage();

 private:
  // Language string 522 for a caller printer of driver 570, else 320.  False
  // when the caller has no printer: nothing is added.
  bool LimitText(std::string& text);
  bool AddGroupNode(DestKind kind, const BookContext& book, int32_t bookCode,
                    const std::string& groupFile, const MemberReader& members);

  std::string folder_;
  HWND owner_;
  int32_t& help_;
  SelectionKeeper& keeper_;
  SelectionState& sel_;
  AdderState& st_;
  const PickTerms& terms_;
};

}  // namespace lst::destinations
