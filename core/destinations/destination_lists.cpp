/*
 * Builds the two Selected lists from the contacts scratch file and the store, removes rows from
 * them and writes them out. The records sit in std::list so that each DestinationListItem can keep
 * iterators to them that stay valid while other records are erased. A contact chosen for both
 * kinds has one shared item behind its fax row and its mail row. RemoveDestinations erases records
 * through those iterators, rewrites the scratch entry and recomputes the group's choice through
 * SelectionKeeper.
 */
#include "core/destinations/destination_lists.h"

#include <algorithm>
#include <cstring>

#include "common/destinations/store_reader.h"
#include "core/window/lang_strings.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/profile.h"

namespace lst::destinations {

using lst::core::LangModule;

using namespace scratch_keys;

namespace {

template <typename Record>
DestinationRow RowOf(const std::shared_ptr<DestinationListItem>& item, int image,
                     const ContactRecord& rec, const Record& dest, const char* address) {
  // The one-touch id field is read up to its first NUL, at most 6 characters, so an unterminated
  // field is not overrun.
  return {item, image, dest.DisplayName, std::string(rec.OneTouchId, strnlen(rec.OneTouchId, 6)),
          dest.GroupName, address};
}

}  // namespace

int BuildDestinationLists(const std::string& moduleFolder, int entryCount, DestinationLists& out) {
  // Cleared first, so an early error return leaves empty lists.
  out = DestinationLists{};
  LangModule lang(moduleFolder);
  if (!lang.ok()) return -1;
  StoreReader store;
  // The store library is named by texts 584 and 520; its nonzero code is returned as is.
  if (int rc = store.Load(moduleFolder, lang.Text(nullptr, 584), lang.Text(nullptr, 520)); rc != 0)
    return rc;
  std::string file = SelectionScratchFile::ContactsPath();
  if (file.empty()) return 102;
  // Returns 102 when there is no scratch path and 344 when the file does not exist.
  if (!lst::FileExists(file)) return 344;
  // The language module stays loaded for the whole build: the store's reads
  // then find it loaded.
  std::string format = lang.Text(nullptr, 243);
  ProfileSnapshot snap(file.c_str());
  ContactRecord rec;
  for (int i = 0; i < entryCount; ++i) {
    std::string s = SectionName(format, i);
    int image = snap.GetInt(s.c_str(), kImage);
    if (snap.GetInt(s.c_str(), kRemoval) != 0 || !IsChosen(image)) continue;
    int32_t key = snap.GetInt(s.c_str(), kContactId);
    // A negative read ends the whole build with 344, keeping what was built so far; 0 skips the
    // entry.
    int read = store.Read(snap.Get(s.c_str(), kDbFile), key, &rec);
    if (read < 0) return 344;
    if (read == 0) continue;
    std::string group = snap.Get(s.c_str(), kGroupName);
    auto item = std::make_shared<DestinationListItem>();
    item->entryIndex = i;
    item->contactKey = key;
    item->inBothLists = image == 7;
    if (HoldsFax(image)) {
      FaxDestination& f = out.fax.emplace_back();
      FillFaxDestination(rec, group, DisplayNameRule::kBlankAlways, &f);
      // The iterator is taken right after emplace_back and stays valid when other list records
      // come and go.
      item->fax = std::prev(out.fax.end());
      item->hasFax = true;
      out.faxRows.push_back(RowOf(item, image, rec, f, f.FirstFaxNumber));
    }
    if (HoldsMail(image)) {
      EmailDestination& e = out.mail.emplace_back();
      FillEmailDestination(rec, group, DisplayNameRule::kBlankAlways, &e);
      item->mail = std::prev(out.mail.end());
      item->hasMail = true;
      out.mailRows.push_back(RowOf(item, image, rec, e, e.EmailAddress));
    }
  }
  // Rows are built in entry order and reversed so the newest entry shows first; the record lists
  // keep entry order.
  std::reverse(out.faxRows.begin(), out.faxRows.end());
  std::reverse(out.mailRows.begin(), out.mailRows.end());
  return 0;
}

// Looks the image up in the table. Example: image 7 losing mail gives image 5, not marked, section
// kept. Image 2 losing mail keeps image 2, marks it and deletes the section. An image not in the
// table keeps its number and is marked and deleted.
RemovalRule RemovalRuleFor(DestKind kind, int image) {
  // image: e-mail rule, fax rule
  struct Row {
    int image;
    RemovalRule mail, fax;
  };
  static constexpr Row kRules[] = {
      {2, {2, true, false}, {0, true, false}}, {3, {1, true, false}, {3, true, false}},
      {5, {5, false, true}, {4, true, false}}, {6, {4, true, false}, {6, false, true}},
      {7, {5, false, true}, {6, false, true}},
  };
  for (const Row& r : kRules)
    if (r.image == image) return kind == DestKind::kMail ? r.mail : r.fax;
  return {image, true, false};
}

int RemoveDestinations(const std::string& moduleFolder, DestKind kind,
                       const std::vector<size_t>& rows, DestinationLists& lists,
                       SelectionState& selection, SelectionKeeper& keeper) {
  bool mail = kind == DestKind::kMail;
  std::vector<DestinationRow>& shown = mail ? lists.mailRows : lists.faxRows;
  // Sorted and deduplicated so each row is handled once and handled stays ascending for the erase
  // at the end.
  std::vector<size_t> order(rows);
  std::sort(order.begin(), order.end());
  order.erase(std::unique(order.begin(), order.end()), order.end());
  LangModule lang(moduleFolder);
  if (!lang.ok()) return -1;
  std::string format = lang.Text(nullptr, 243);
  // Only the section format is needed, so the module is released at once.
  lang.Free();
  std::string file = SelectionScratchFile::ContactsPath();
  if (file.empty()) return 102;
  std::vector<size_t> handled;
  for (size_t index : order) {
    if (index >= shown.size()) continue;
    DestinationListItem& item = *shown[index].item;
    // If the item no longer holds this kind, its record and count stay, but its scratch entry is
    // still rewritten.
    if (mail && item.hasMail) {
      lists.mail.erase(item.mail);
      item.hasMail = false;
      --selection.m_nMailDestCount;
    } else if (!mail && item.hasFax) {
      lists.fax.erase(item.fax);
      item.hasFax = false;
      --selection.m_nFaxDestCount;
    }
    handled.push_back(index);
    std::string s = SectionName(format, item.entryIndex);
    // Reads a fresh snapshot because earlier rows in this loop have already written to the file.
    RemovalRule rule = RemovalRuleFor(kind, ProfileSnapshot(file.c_str()).GetInt(s.c_str(), kImage));
    if (rule.markRemoved) WritePrivateProfileString(s.c_str(), kRemoval, "1", file.c_str());
    WritePrivateProfileString(s.c_str(), kImage, std::to_string(rule.newImage).c_str(), file.c_str());
    std::string book;
    int32_t groupKey = 0;
    {
      ProfileSnapshot snap(file.c_str());
      book = snap.Get(s.c_str(), kAddressBook);
      groupKey = snap.GetInt(s.c_str(), kGroupKey);
    }
    // Recomputed after the new image is written but before the section may be deleted.
    int drop = keeper.ComputeGroupSelectionImage(book, groupKey);
    if (drop != 0) keeper.UpdateGroupScratchEntries(book, groupKey, drop);
    if (!rule.keepSection) WritePrivateProfileString(s.c_str(), nullptr, nullptr, file.c_str());
  }
  // Erased back to front so the lower indexes stay valid. Example: with rows 1 and 3, erasing 3
  // first leaves row 1 in place.
  for (auto it = handled.rbegin(); it != handled.rend(); ++it)
    shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(*it));
  return 0;
}

int WriteDestinationLists(const std::string& path, const DestinationLists& lists, RecordForm form) {
  std::vector<EmailDestination> mail(lists.mail.begin(), lists.mail.end());
  std::vector<FaxDestination> fax(lists.fax.begin(), lists.fax.end());
  return WriteDestinationListFile(path, mail, fax, form);
}

}  // namespace lst::destinations
