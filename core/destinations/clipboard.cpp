/*
 * Copy records either the current group node or the selected contact keys, each with the book code
 * it came from, in a ContactClipboard; paste loads a StoreSession, binds the store functions it
 * needs and hands the clipboard to the group or the contact paste, both of which write only into
 * the private book. Every store step opens one file, works on it and closes it again before the
 * next file is opened. A failure shows its message and stops, leaving whatever was already pasted
 * in the PasteResult.
 */
#include "core/destinations/clipboard.h"

#include <cstring>

#include "core/window/list_filling.h"
#include "platform/codepage.h"

namespace lst::destinations {
namespace {

// Reaching 2000 rows in the private contacts file or 400 in one private group stops a paste with
// message 209.
constexpr int32_t kBookLimit = 2000;
constexpr int32_t kGroupLimit = 400;
// The same ids that ContactFileOf and GroupFileOf give for kBookPrivate, used with OpenFile and
// File.
constexpr unsigned kPrivateContacts = 148;
constexpr unsigned kPrivateGroups = 149;

// Maps a node that lists a book's contacts to that book's code; for 0, CopyToClipboard keeps the
// clipboard's earlier source book and group key.
int32_t SourceBookOf(NodeKind kind) {
  switch (kind) {
    case NodeKind::PrivateBook:
    case NodeKind::PrivateContacts:
    case NodeKind::PrivateGroup:
      return kBookPrivate;
    case NodeKind::DeviceBook:
    case NodeKind::DeviceOneTouch:
    case NodeKind::DeviceGroup:
      return kBookDevice;
    case NodeKind::MapiBook:
    case NodeKind::MapiContacts:
      return kBookMapi;
    case NodeKind::OutlookBook:
    case NodeKind::OutlookContacts:
      return kBookOutlook;
    case NodeKind::FindBook:
    case NodeKind::FindContacts:
      return kBookFind;
    case NodeKind::ImportBook:
    case NodeKind::ImportContacts:
    case NodeKind::ImportGroup:
      return kBookImport;
    default:
      return 0;
  }
}

// Non-zero only for a group node, which is exactly what IsGroupNode tests.
int32_t GroupBookOf(NodeKind kind) {
  switch (kind) {
    case NodeKind::PrivateGroup: return kBookPrivate;
    case NodeKind::DeviceGroup: return kBookDevice;
    case NodeKind::MapiGroup: return kBookMapi;
    case NodeKind::OutlookGroup: return kBookOutlook;
    case NodeKind::ImportGroup: return kBookImport;
    default: return 0;
  }
}

// A contact count of the store: -7 (an empty file) counts as 0; false after
// message 344 for another negative count.
bool Count(int32_t n, int32_t& count, const Messenger& message) {
  // For example, an empty file gives kEnumerationEnd and counts as 0, while -3 shows message 344
  // and stops.
  if (n == store::kEnumerationEnd) n = 0;
  if (n < 0) {
    message(344, MB_ICONERROR);
    return false;
  }
  count = n;
  return true;
}

void PasteContacts(StoreSession& s, const Messenger& message, const ContactClipboard& clip,
                   const PasteTarget& target, PasteResult& out) {
  bool intoGroup = target.node == NodeKind::PrivateGroup;
  int32_t limit = intoGroup ? kGroupLimit : kBookLimit;
  int32_t count = 0;
  // For a group target the groups file is opened, because GetFirstContact there yields the group's
  // member count rather than the book's contact count.
  if (!s.OpenFile(intoGroup ? kPrivateGroups : kPrivateContacts, 'r')) {
    message(344, MB_ICONERROR);
    return;
  }
  int32_t n = intoGroup ? s.GetFirstContact(target.groupKey) : s.GetContactCount();
  s.Close();
  // A target that is exactly full warns before any record is read.
  if (n == limit) {
    message(209, MB_ICONWARNING);
    return;
  }
  // A target outside the private book stops here without a message.
  if (!Count(n, count, message) || !IsPrivateTarget(target.node)) return;

  std::string label = s.lang->Text(nullptr, intoGroup ? 369 : 367);
  std::string privateFile = s.File(kPrivateContacts);
  unsigned sourceFile = ContactFileOf(clip.sourceBook);
  bool clearSubAddress = clip.sourceBook == kBookMapi || clip.sourceBook == kBookOutlook ||
                         clip.sourceBook == kBookFind;
  ContactRecord rec;
  for (int32_t key : clip.keys) {
    // For example, with count 1999 the first key is pasted and count becomes 2000, so the second
    // key stops here with 209.
    if (count >= limit) {
      message(209, MB_ICONWARNING);
      return;
    }
    // Between reading the source and writing the private file the session is closed, so only one
    // file is open at a time.
    if (sourceFile == 0 || !s.OpenFile(sourceFile, 'r')) {
      message(344, MB_ICONERROR);
      return;
    }
    // A slot freed since Copy reads back empty: skipped.
    bool inUse = store::GetContactInUse(s.GetContact, &rec, key);
    s.Close();
    if (!inUse) continue;
    rec.UseDeviceSettings = 0;
    if (clearSubAddress) rec.UseSubAddSID = 0;
    if (!s.OpenFile(kPrivateContacts, 'w')) {
      message(344, MB_ICONERROR);
      return;
    }
    // The key is zeroed before the add, and the row below takes whatever key rec holds after it.
    rec.ContactKey = 0;
    int32_t r = s.AddNewContact(&rec, intoGroup ? target.groupKey : 0, store::kAddContact,
                                privateFile.c_str());
    if (r == store::kContactFileFull || r == store::kGroupFull) {
      message(209, MB_ICONWARNING);
      s.Close();
      return;
    }
    if (r < 0) {
      message(345, MB_ICONERROR);
      s.Close();
      return;
    }
    // A result of 0 adds neither a row nor a count.
    if (r > 0) {
      auto* row = new core::ContactListItem;
      row->ItemName = rec.DisplayName;
      row->ItemEmail = rec.EmailAddress;
      row->ItemFax = rec.FirstFaxNumber;
      row->ItemFurigana = rec.Furigana;
      row->ItemKey = rec.ContactKey;
      row->Image = core::CapabilityImage(rec);  // as the list filling gives it
      out.rows.push_back(row);
      ++count;
      // Overwritten at each pasted row, so it ends up holding the last counter.
      out.status = core::CounterText(label, count, limit);
    }
    s.Close();
  }
}

// The private book's contact count plus the source group's member count must not exceed 2000; for
// example 1990 + 15 warns and creates nothing.
void PasteGroup(StoreSession& s, const Messenger& message, const ContactClipboard& clip,
                const PasteTarget& target, PasteResult& out) {
  unsigned sourceGroups = GroupFileOf(clip.sourceBook);
  // A book with no group file returns silently.
  if (sourceGroups == 0) return;
  int32_t c = 0, m = 0;
  if (!s.OpenFile(kPrivateContacts, 'r')) {
    message(344, MB_ICONERROR);
    return;
  }
  int32_t n = s.GetContactCount();
  s.Close();
  if (!Count(n, c, message)) return;
  if (!s.OpenFile(sourceGroups, 'r')) {
    message(344, MB_ICONERROR);
    return;
  }
  n = s.GetFirstContact(clip.groupKey);
  s.Close();
  if (!Count(n, m, message)) return;
  if (c + m > kBookLimit) {
    message(209, MB_ICONWARNING);
    return;
  }
  if (!s.OpenFile(kPrivateGroups, 'r')) {
    message(344, MB_ICONERROR);
    return;
  }
  // kGroupFileFull warns with 210, and any other negative key is an error with 349.
  int32_t k = s.RetriveNewGroupKey();
  if (k < 0) {
    message(k == store::kGroupFileFull ? 210 : 349, k == store::kGroupFileFull ? MB_ICONWARNING
                                                                              : MB_ICONERROR);
    s.Close();
    return;
  }
  char name[65] = {}, reading[65] = {}, reserved[8] = {};
  cp::BoundedCopy(name, sizeof name, clip.groupName.c_str());
  std::string groupsFile = s.File(kPrivateGroups);
  if (s.AddNewGroup(name, k, groupsFile.c_str(), store::kCreateGroup, reading, reserved) < 0) {
    message(346, MB_ICONERROR);
    s.Close();
    return;
  }
  s.Close();
  int32_t r = 1;
  // Only a private book or groups-folder target copies the members; any other target keeps r at 1
  // and reports the empty new group.
  if (target.node == NodeKind::PrivateBook || target.node == NodeKind::PrivateGroupsFolder)
    r = s.GroupPaste(clip.groupKey, s.File(sourceGroups).c_str(), k);
  if (r == 1) {
    out.newGroupKey = k;
    out.newGroupName = name;
    return;
  }
  message(345, MB_ICONERROR);
  if (!s.OpenFile(kPrivateGroups, 'w')) {
    message(344, MB_ICONERROR);
    return;
  }
  s.DeleteGroup(k);  // the empty group goes again
  s.Close();
}

}  // namespace

bool IsGroupNode(NodeKind kind) { return GroupBookOf(kind) != 0; }

bool IsPrivateTarget(NodeKind kind) {
  return kind == NodeKind::PrivateBook || kind == NodeKind::PrivateContacts ||
         kind == NodeKind::PrivateGroup;
}

unsigned ContactFileOf(int32_t book) {
  switch (book) {
    case kBookPrivate: return 148;
    case kBookDevice: return 150;
    case kBookMapi: return 152;
    case kBookOutlook: return 154;
    case kBookFind: return 156;
    case kBookImport: return 157;
    default: return 0;
  }
}

unsigned GroupFileOf(int32_t book) {
  switch (book) {
    case kBookPrivate: return 149;
    case kBookDevice: return 151;
    case kBookImport: return 158;
    default: return 0;
  }
}

// The source book, group name and group key are kept.
void ContactClipboard::Clear() {
  keys.clear();
  group = 0;
  contacts = 0;
  pastePosition = 0;
}

CopyOutcome CopyToClipboard(ContactClipboard& clip, const CopySource& src) {
  // With no selection, or with focus in the tree, only a group node can be copied; otherwise the
  // clipboard stays as it was.
  if (src.selectedKeys.empty() || src.treeFocus) {
    int32_t book = GroupBookOf(src.node);
    if (book == 0) return CopyOutcome::Nothing;
    clip.groupName = src.nodeText;
    clip.groupKey = src.nodeKey;
    clip.sourceBook = book;
    clip.group = 1;
    clip.contacts = 0;
    return CopyOutcome::Group;
  }
  clip.keys = src.selectedKeys;
  if (int32_t book = SourceBookOf(src.node)) {
    clip.sourceBook = book;
    clip.groupKey = src.node == NodeKind::PrivateGroup ? src.nodeKey : 0;
  }
  clip.contacts = 1;
  clip.group = 0;
  return IsPrivateTarget(src.node) ? CopyOutcome::ContactsPasteable : CopyOutcome::Contacts;
}

PasteResult PasteFromClipboard(const std::string& folder, HWND owner, const Messenger& message,
                               const ContactClipboard& clip, const PasteTarget& target) {
  PasteResult out;
  StoreSession s;
  if (!s.Load(folder, owner, message)) return out;
  if (!s.Bind("Open Close GetContact AddNewContact RetriveNewGroupKey AddNewGroup GroupPaste "
              "DeleteGroup GetFirstContact GetContactCount")) {
    message(102, MB_ICONERROR);
    return out;
  }
  // A group on the clipboard takes precedence over contacts.
  if (clip.group)
    PasteGroup(s, message, clip, target, out);
  else if (clip.contacts)
    PasteContacts(s, message, clip, target, out);
  return out;
}

}  // namespace lst::destinations
