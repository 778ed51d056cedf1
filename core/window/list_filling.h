// Reading a store book into the rows of the contact list: contacts, one-touch
// entries, a group's members or the book's groups, with the selection images
// of a destination pick and the status counter's text.  Toolkit-free: the
// window sorts and shows the rows.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/contact_record.h"
#include "core/destinations/selection.h"
#include "core/window/list_sort.h"
#include "platform/wintypes.h"

namespace lst::core {

// What a listing needs of the window.
struct FillContext {
  std::string moduleFolder;
  HWND owner = nullptr;
  int32_t* helpSuppressed = nullptr;
  bool pick = false;  // a caller's destination pick: images from the scratch files
  destinations::SelectionState* selection = nullptr;  // in a pick
  int32_t nameOrder = 0;                              // 1: last name first
  int32_t deviceFamily = 0;                           // g_nDeviceFamily
  int32_t firFlag = 0;
  // The device book's capacity, asked only when a limit needs it.
  std::function<int()> deviceCapacity;
  // Receives the status counter's text.
  std::function<void(const std::string&)> counter;
};

// The display name composed into the record when it is empty: prefix, names in
// the window's order, suffix, never longer than 80 bytes.
void ComposeDisplayName(ContactRecord& rec, int32_t nameOrder);
// The unchosen image of a contact: 0 fax, 1 e-mail, 4 both, -1 neither.
int CapabilityImage(const ContactRecord& rec);
// "<prefix> <number>/<limit>".
std::string CounterText(const std::string& prefix, int number, int limit);

// What UpdateSelectionCounter's first fitting rule looks at.
enum class CounterNode { Group, GroupsFolder, Root, DeviceOrOneTouch, Import, Other };
struct CounterInput {
  bool destinationFocus = false;  // Selected Fax or Selected E-Mail has the focus
  int destinationRows = 0;        // rows of both destination lists
  bool callerIs570 = false;       // the caller's printer driver is language string 570
  CounterNode node = CounterNode::Other;
  int listRows = 0;
  int32_t deviceFamily = 0;
  std::function<int()> deviceCapacity;    // asked only for the device book's limit
  std::string contacts, groups, members;  // prefixes: strings 367, 368, 369
};
std::string SelectionCounterText(const CounterInput& in);

// The columns the contact list shows, chosen by the tree's current node: its
// code, whether its parent is the root, and its depth below the root.
enum class RowLayout { Contact, Group, None };
RowLayout RowLayoutForNode(int32_t nodeCode, bool parentIsRoot, int depth);
// The text of a cell in a layout; "" where the layout shows none.
const std::string& CellText(const ContactListItem& row, RowLayout layout, long column,
                            bool furiganaColumn);

// Images of picked contacts by key.
using PickedImages = std::unordered_map<int32_t, int>;

class ListFiller {
 public:
  explicit ListFiller(FillContext context) : c_(std::move(context)) {}

  // Each appends rows (owned by the caller) and returns false when the listing
  // ended early after its message; rows read so far stay.
  bool FillContactList(const std::string& contactFile, std::vector<ContactListItem*>& rows);
  bool FillOneTouchList(const std::string& contactFile, std::vector<ContactListItem*>& rows);
  bool FillGroupMemberList(const std::string& groupFile, const std::string& contactFile,
                           int32_t groupKey, std::vector<ContactListItem*>& rows);
  bool FillGroupList(const std::string& groupFile, const std::string& bookName,
                     const std::string& contactFile, std::vector<ContactListItem*>& rows);
  // The book's groups in group-file order: name and key (and, when asked, the
  // name's reading); false after the message 334 or 349 (a file that does not
  // open gives none, silently).
  bool ReadGroupNodes(const std::string& groupFile,
                      std::vector<std::pair<std::string, int32_t>>& groups,
                      std::vector<std::string>* readings = nullptr);

 private:
  struct Session;
  int Message(unsigned text);
  // Loads the language module and the store and binds what bind asks for;
  // false after the listing's message.
  bool Begin(Session& s, unsigned missingExport, const std::function<bool(const Session&)>& bind);
  // Images of the live TempSel.dat entries of a contact file and group, by key.
  bool PickImages(const std::string& sectionFormat, const std::string& contactFile,
                  int32_t groupKey, PickedImages& images);
  ContactListItem* Row(const ContactRecord& rec) const;
  // The pick's images of a contact file (group key 0), then the store's Open of
  // it; false after the listing's message.
  bool OpenContacts(Session& s, const std::string& contactFile, PickedImages& images);
  // The row of an enumerated contact: display name composed, pick image.
  ContactListItem* ListedRow(ContactRecord& rec, const PickedImages& images) const;

  FillContext c_;
};

}  // namespace lst::core
