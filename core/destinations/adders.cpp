#include "core/destinations/adders.h"

#include "core/window/lang_strings.h"
#include "platform/msgbox.h"
#include "platform/printers.h"
#include "platform/profile.h"

namespace lst::destinations {

using lst::core::LangModule;

using namespace scratch_keys;

namespace {

// Rows of one kind: before, new contact, new destination, after.
struct AddRow {
  int before;
  AddRule rule;
};
constexpr AddRow kMailRules[] = {
    {1, {true, true, 3}},
    {4, {true, true, 6}},
    {5, {false, true, 7}},
};
constexpr AddRow kFaxRules[] = {
    {0, {true, true, 2}},
    {4, {true, true, 5}},
    {6, {false, true, 7}},
};

// Group row images of a groups-folder add: unexceeded, exceeded; by the image before.
struct FolderRow {
  int mail, mailExceeded, fax, faxExceeded;
};
constexpr FolderRow kFolderImages[8] = {
    {0, 0, 2, 0}, {3, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3},
    {6, 4, 5, 4}, {7, 7, 5, 5}, {6, 6, 7, 7}, {7, 7, 7, 7},
};


// Marks the start of one add: the kind, and the group-state flag cleared.
void BeginRun(SelectionState& sel, DestKind kind) {
  sel.m_bGroupSelectionTouched = 0;
  sel.m_bAddingMail = kind == DestKind::kMail;
  sel.m_bAddingFax = kind == DestKind::kFax;
}

}  // namespace

AddRule AddRuleFor(DestKind kind, int image) {
  for (const AddRow& row : kind == DestKind::kMail ? kMailRules : kFaxRules)
    if (row.before == image) return row.rule;
  return {false, false, image};
}

int FolderGroupImage(DestKind kind, int before, bool limitExceeded) {
  if (before < 0 || before > 7) return before;
  const FolderRow& r = kFolderImages[before];
  if (kind == DestKind::kMail) return limitExceeded ? r.mailExceeded : r.mail;
  return limitExceeded ? r.faxExceeded : r.fax;
}

int GroupImageToRecord(DestKind kind, int entryImage, int faxSelected, int mailSelected,
                       int capability) {
  bool mail = kind == DestKind::kMail;
  // The other kind's flag decides for entries that hold it already.
  int other = mail ? (faxSelected == 1 ? 7 : 6) : (mailSelected == 1 ? 7 : 5);
  switch (entryImage) {
    case 0: if (!mail) return 2; break;
    case 1: if (mail) return 3; break;
    case 2: return 2;
    case 3: return 3;
    case 4: return mail ? 6 : 5;
    case 5: return mail ? 7 : other;
    case 6: return mail ? other : 7;
    case 7: return other;
    default: break;
  }
  switch (capability) {
    case 0: return mail ? 0 : 2;
    case 1: return mail ? 3 : 1;
    case 4: return mail ? 6 : 5;
    default: return 0;
  }
}

AddWay ChooseAddWay(bool nodeIsGroupsFolder, bool rowsSelected, bool treeClicked,
                    bool nodeIsGroupNode) {
  if (nodeIsGroupsFolder && rowsSelected) return AddWay::kGroupsFolder;
  if (rowsSelected && !treeClicked) return AddWay::kRows;
  if (nodeIsGroupNode) return AddWay::kGroupNode;
  return AddWay::kNone;
}

std::string LimitMessageText(const std::string& limitText, const std::string& removeText,
                             int32_t overflow, const std::string& unitText) {
  std::string text = limitText + "\n" + removeText + " " + std::to_string(overflow) + " " + unitText;
  if (text.size() > 1279) text.resize(1279);
  return text;
}

bool DestinationAdder::LimitText(std::string& text) {
  if (terms_.printerName.empty()) return false;
  LangModule lang(folder_);
  if (!lang.ok()) return false;
  lst::printers::PrinterInfo info;
  bool is570 = lst::printers::GetPrinterInfo(terms_.printerName.substr(0, 259), &info) &&
               info.driver.substr(0, 259) == lang.Text(owner_, 570);
  text = lang.Text(owner_, is570 ? 522 : 320);
  return true;
}

bool DestinationAdder::AddRows(DestKind kind, const BookContext& book, int32_t bookCode,
                               std::vector<SelectedRow>& rows) {
  bool mail = kind == DestKind::kMail;
  if (!(mail ? terms_.mailAllowed : terms_.faxAllowed)) return false;
  BeginRun(sel_, kind);
  int32_t contactsBefore = sel_.g_nSelectedContactCount;
  int32_t added = 0;
  int32_t previous = 0;
  for (const SelectedRow& row : rows) {
    bool repeat = row.contactKey == previous;
    previous = row.contactKey;
    if (repeat) continue;
    AddRule rule = AddRuleFor(kind, row.image);
    if (rule.newContact) ++sel_.g_nSelectedContactCount;
    if (rule.newDestination) ++added;
  }
  std::string limitText;
  if (!LimitText(limitText)) {
    // No printer to add for: the inner run of a group add tells its outer run.
    sel_.g_nSelectedContactCount = contactsBefore;
    st_.m_bAddCompleted = 0;
    return false;
  }
  int64_t total = int64_t{sel_.m_nFaxDestCount} + sel_.m_nMailDestCount + added;
  if (total > terms_.maximum) {
    st_.m_nLimitOverflow = static_cast<int32_t>(total - terms_.maximum);
    st_.m_szLimitText = limitText.substr(0, 255);
    st_.m_bAddCompleted = 0;
    st_.m_bLimitExceeded = 1;
    sel_.g_nSelectedContactCount = contactsBefore;
    return false;
  }
  int32_t& count = mail ? sel_.m_nMailDestCount : sel_.m_nFaxDestCount;
  int32_t& mark = mail ? st_.m_nLastMailAddCount : st_.m_nLastFaxAddCount;
  count += added;
  bool raised = count > mark;
  mark = count;
  for (SelectedRow& row : rows) row.image = AddRuleFor(kind, row.image).after;
  keeper_.RecordContactSelection(book, rows);
  Finish(book);
  if (raised) st_.m_nPickBookCode = bookCode;
  return added > 0;
}

bool DestinationAdder::AddGroupNode(DestKind kind, const BookContext& book, int32_t bookCode,
                                    const std::string& groupFile, const MemberReader& members) {
  BeginRun(sel_, kind);
  st_.m_bAddingGroupMembers = 1;
  std::vector<SelectedRow> rows;
  if (!members(book, rows)) rows.clear();
  bool added = false;
  if (rows.empty()) {
    if (st_.m_bAddingFromGroupList) {
      st_.m_bAddCompleted = 0;
      st_.m_bAddingGroupMembers = 0;
      return false;
    }
  } else {
    int image = 0;
    if (!st_.m_bAddingFromGroupList) {
      int entryImage = -1, fax = 0, mail = 0;
      LangModule lang(folder_);
      std::string file = SelectionScratchFile::GroupsPath();
      if (lang.ok() && !file.empty()) {
        std::string format = lang.Text(owner_, 243);
        ProfileSnapshot snap(file.c_str());
        for (int i = 0; i < sel_.m_nGroupSelEntryCount; ++i) {
          std::string s = SectionName(format, i);
          if (snap.Get(s.c_str(), kAddressBook) != book.displayName ||
              snap.GetInt(s.c_str(), kGroupKey) != book.groupKey)
            continue;
          entryImage = snap.GetInt(s.c_str(), kImage);
          fax = snap.GetInt(s.c_str(), kFaxSelected);
          mail = snap.GetInt(s.c_str(), kMailSelected);
          break;
        }
      }
      int capability = entryImage < 0 ? keeper_.GetGroupMemberCapability(
                                            book.groupKey, groupFile, book.contactFile)
                                      : -1;
      image = GroupImageToRecord(kind, entryImage, fax, mail, capability);
    }
    added = AddRows(kind, book, bookCode, rows);
    BeginRun(sel_, kind);
    if (!st_.m_bAddingFromGroupList && st_.m_bAddCompleted)
      keeper_.RecordGroupSelection(book, book.groupKey, image);
  }
  Finish(book);
  st_.m_bAddingGroupMembers = 0;
  return added;
}

bool DestinationAdder::AddGroup(DestKind kind, const BookContext& book, int32_t bookCode,
                                const std::string& groupFile, const MemberReader& members) {
  if (!(kind == DestKind::kMail ? terms_.mailAllowed : terms_.faxAllowed)) return false;
  return AddGroupNode(kind, book, bookCode, groupFile, members);
}

void DestinationAdder::AddGroupsFromFolder(DestKind kind, const BookContext& book,
                                           int32_t bookCode, const std::string& groupFile,
                                           const std::vector<FolderGroup>& groups,
                                           const MemberReader& members) {
  if (!(kind == DestKind::kMail ? terms_.mailAllowed : terms_.faxAllowed)) return;
  st_.m_bAddingFromGroupList = 1;
  for (const FolderGroup& g : groups) {
    BookContext group = book;
    group.groupKey = g.groupKey;
    group.groupName = g.groupName;
    AddGroupNode(kind, group, bookCode, groupFile, members);
    if (st_.m_bAddCompleted) {
      BeginRun(sel_, kind);
      keeper_.RecordGroupSelection(group, g.groupKey, FolderGroupImage(kind, g.image, st_.m_bLimitExceeded));
    }
  }
  st_.m_bAddingFromGroupList = 0;
  BookContext folder = book;
  folder.groupKey = 0;
  folder.groupName.clear();
  Finish(folder);
}

void DestinationAdder::Finish(const BookContext& book) {
  int drop = keeper_.ComputeGroupSelectionImage(book.displayName, book.groupKey);
  if (drop != 0) keeper_.UpdateGroupScratchEntries(book.displayName, book.groupKey, drop);
  st_.m_bAddCompleted = 1;
}

void DestinationAdder::ShowLimitMessage() {
  if (!st_.m_bLimitExceeded) return;
  st_.m_bLimitExceeded = 0;
  LangModule lang(folder_);
  if (!lang.ok()) {
    MessageBox(owner_, lst::core::kNoLanguageModuleWindow, lst::core::kCaptionAddressBook,
               MB_ICONERROR);
    return;
  }
  std::string text = LimitMessageText(st_.m_szLimitText, lang.Text(owner_, 322),
                                      st_.m_nLimitOverflow, lang.Text(owner_, 323));
  std::string caption = lang.Text(owner_, 321);
  lang.Free();
  help_ = 1;
  MessageBox(owner_, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION | MB_OK);
  help_ = 0;
}

}  // namespace lst::destinations
