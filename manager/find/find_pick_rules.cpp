#include "manager/find/find_pick_rules.h"

#include <cstdlib>
#include <cstring>

#include "common/destinations/scratch_file.h"
#include "common/destinations/store_reader.h"
#include "common/format_index.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/profile.h"

namespace lst::mngr {

using namespace lst::destinations::scratch_keys;

namespace {

bool HasMail(const FindResultRow& r) { return r.EmailAddress[0] != '\0'; }
bool HasFax(const FindResultRow& r) { return r.FaxNumber[0] != '\0'; }
bool HoldsFax(int image) { return image == 2 || image == 5 || image == 7; }
bool HoldsMail(int image) { return image == 3 || image == 6 || image == 7; }

std::string Decimal(int32_t n) { return std::to_string(n); }
int32_t Number(const std::string& text) { return static_cast<int32_t>(std::atoi(text.c_str())); }

// The row's entry: a live section of the row's contact, book and group (and,
// when images is given, of one of those images).
ScratchEntry* FindEntry(std::vector<ScratchEntry>& entries, const FindResultRow& row,
                        const std::string& book, const std::vector<int>* images) {
  const std::string id = Decimal(row.ContactKey);
  for (ScratchEntry& e : entries) {
    if (e.removal != 0 || e.contactId != id || e.book != book || e.groupKey != row.GroupKey)
      continue;
    if (images) {
      bool belongs = false;
      for (int i : *images) belongs = belongs || e.image == i;
      if (!belongs) continue;
    }
    return &e;
  }
  return nullptr;
}

struct KeyValue {
  const char* key;
  std::string value;
};
bool WriteKeys(const PickScratch& scratch, const std::string& section,
               const std::vector<KeyValue>& keys) {
  for (const KeyValue& kv : keys)
    if (!WritePrivateProfileString(section.c_str(), kv.key, kv.value.c_str(), scratch.path.c_str()))
      return false;
  return true;
}

// A new entry for the row; imageFirst: "Image: " comes right after "Contact ID: ".
bool WriteNewEntry(const PickScratch& scratch, PickState& state, const FindResultRow& row,
                   const PickBook& book, int image, bool imageFirst,
                   std::vector<ScratchEntry>& entries) {
  ScratchEntry e;
  e.section = scratch.Section(state.nextSection);
  e.contactId = Decimal(row.ContactKey);
  e.book = book.text;
  e.image = image;
  e.groupName = row.GroupName;
  e.groupKey = row.GroupKey;
  e.storeFile = book.storeFile;
  std::vector<KeyValue> keys = {{kContactId, e.contactId}};
  if (imageFirst) keys.push_back({kImage, Decimal(image)});
  keys.push_back({kAddressBook, e.book});
  if (!imageFirst) keys.push_back({kImage, Decimal(image)});
  keys.push_back({kGroupName, e.groupName});
  keys.push_back({kGroupKey, Decimal(e.groupKey)});
  keys.push_back({kDbFile, e.storeFile});
  keys.push_back({kRemoval, "0"});
  if (!WriteKeys(scratch, e.section, keys)) return false;
  ++state.nextSection;
  entries.push_back(std::move(e));
  return true;
}

bool SetImage(const PickScratch& scratch, ScratchEntry& e, int image) {
  if (!WritePrivateProfileString(e.section.c_str(), kImage, Decimal(image).c_str(),
                                 scratch.path.c_str()))
    return false;
  e.image = image;
  return true;
}

template <typename Field, size_t N>
void Copy(Field (&field)[N], const char* text) {
  lst::cp::BoundedCopy(field, N, text);
}

}  // namespace

std::string PickScratch::Section(int n) const { return lst::FormatIndex(sectionFormat, n); }

std::vector<ScratchEntry> ReadScratchEntries(const PickScratch& scratch, int32_t count) {
  std::vector<ScratchEntry> out;
  ProfileSnapshot snap(scratch.path.c_str());
  for (int32_t i = 0; i < count; ++i) {
    ScratchEntry e;
    e.section = scratch.Section(i);
    const char* s = e.section.c_str();
    e.contactId = snap.Get(s, kContactId);
    e.book = snap.Get(s, kAddressBook);
    e.image = snap.GetInt(s, kImage);
    e.groupName = snap.Get(s, kGroupName);
    e.groupKey = snap.GetInt(s, kGroupKey);
    e.storeFile = snap.Get(s, kDbFile);
    e.removal = snap.GetInt(s, kRemoval);
    out.push_back(std::move(e));
  }
  return out;
}

std::string LimitMessage(const std::string& limitText, const std::string& remove,
                         int32_t excess, const std::string& unit) {
  return limitText + "\n" + remove + " " + Decimal(excess) + " " + unit;
}

AddOutcome AddDestinations(PickKind kind, const std::vector<FindResultRow*>& selected,
                           const PickBook& book, const std::string& limitText,
                           const PickScratch& scratch, PickState& state) {
  AddOutcome out;
  if (state.addToBookFailed) return out;
  const bool mail = kind == PickKind::kMail;
  static const std::vector<int> kMailImages = {1, 3, 4, 5, 6, 7};
  static const std::vector<int> kFaxImages = {0, 2, 4, 5, 6, 7};
  // A row not stored yet has no contact id to record.
  auto pickable = [mail](const FindResultRow& r) {
    return r.ContactKey != 0 && (mail ? HasMail(r) : HasFax(r));
  };
  int32_t pending = 0;
  for (const FindResultRow* r : selected) pending += pickable(*r) ? 1 : 0;
  int32_t& added = mail ? state.mailAdded : state.faxAdded;
  auto withinLimit = [&] {
    int64_t sum = int64_t{state.mailChosen} + state.faxChosen + state.mailAdded +
                  state.faxAdded + pending;
    if (sum <= state.maxDestinations) return true;
    state.excess = static_cast<int32_t>(sum - state.maxDestinations);
    state.limitText = limitText;
    state.limitExceeded = true;
    return false;
  };
  std::vector<ScratchEntry> entries = ReadScratchEntries(scratch, state.nextSection);
  for (FindResultRow* row : selected) {
    if (!pickable(*row)) continue;
    ScratchEntry* e = FindEntry(entries, *row, book.text, mail ? &kMailImages : &kFaxImages);
    if (e) {
      bool upgrade = mail ? (e->image == 5 && HasFax(*row)) : (e->image == 6 && HasMail(*row));
      if (!upgrade) {  // already picked
        --pending;
        continue;
      }
      if (!withinLimit()) return out;
      if (!SetImage(scratch, *e, 7)) {
        out.writeFailed = true;
        return out;
      }
    } else {
      if (!withinLimit()) return out;
      int image = mail ? (HasFax(*row) ? 6 : 3) : (HasMail(*row) ? 5 : 2);
      if (!WriteNewEntry(scratch, state, *row, book, image, true, entries)) {
        out.writeFailed = true;
        return out;
      }
    }
    out.inserted.push_back(row);
    ++added;
    --pending;
  }
  return out;
}

bool RemoveDestinations(PickKind kind, const std::vector<FindResultRow*>& rows,
                        const PickScratch& scratch, PickState& state) {
  const bool mail = kind == PickKind::kMail;
  const int keep = mail ? 5 : 6;  // the other kind's image, left as it is
  std::vector<ScratchEntry> entries = ReadScratchEntries(scratch, state.nextSection);
  for (const FindResultRow* row : rows) {
    const std::string id = Decimal(row->ContactKey);
    for (ScratchEntry& e : entries) {
      // Sections deleted or removed in the viewer belong to no row.
      if (e.removal != 0 || e.storeFile.empty() || e.storeFile != row->StoreFile ||
          e.contactId != id || e.groupKey != row->GroupKey)
        continue;
      if (e.image == 7) {
        if (!SetImage(scratch, e, keep)) return false;
      } else if (e.image != keep) {
        if (!WritePrivateProfileString(e.section.c_str(), nullptr, nullptr, scratch.path.c_str()))
          return false;
        e = ScratchEntry{};
      }
      if (row->FromEarlierSelection == 1)
        --(mail ? state.mailChosen : state.faxChosen);
      else
        --(mail ? state.mailAdded : state.faxAdded);
    }
  }
  return true;
}

PlainPickEffect PlainPickRule(int entryImage, bool chooseMail, bool chooseFax, bool hasMail,
                              bool hasFax) {
  using E = PlainPickEffect;
  const E already{E::kAlreadyPicked};
  if (entryImage >= 0) {
    if (entryImage == 7) return already;
    if (chooseFax && !chooseMail) {
      if (!hasFax || entryImage == 5 || (entryImage == 2 && !hasMail)) return already;
      return {E::kChange, 7, 0, 1};
    }
    if (chooseMail && !chooseFax) {
      if (!hasMail || entryImage == 6 || (entryImage == 3 && !hasFax)) return already;
      return {E::kChange, 7, 1, 0};
    }
    if (chooseMail && chooseFax && hasMail && hasFax) {
      if (entryImage == 6) return {E::kChange, 7, 0, 1};
      if (entryImage == 5) return {E::kChange, 7, 1, 0};
    }
    return already;
  }
  if (chooseMail && !chooseFax)
    return hasMail ? E{E::kNew, hasFax ? 6 : 3, 1, 0} : E{};
  if (chooseFax && !chooseMail)
    return hasFax ? E{E::kNew, hasMail ? 5 : 2, 0, 1} : E{};
  if (!chooseMail || !chooseFax) return {};
  if (hasMail && hasFax) return {E::kNew, 7, 1, 1};
  if (hasMail) return {E::kNew, 3, 1, 0};
  if (hasFax) return {E::kNew, 2, 0, 1};
  return {};
}

PlainPickOutcome PlainPick(const std::vector<FindResultRow*>& selected, bool chooseMail,
                           bool chooseFax, const PickBook& book, const PickScratch& scratch,
                           PickState& state) {
  PlainPickOutcome out;
  std::vector<ScratchEntry> entries = ReadScratchEntries(scratch, state.nextSection);
  auto effectOf = [&](const FindResultRow& row, ScratchEntry** entry) {
    *entry = FindEntry(entries, row, book.text, nullptr);
    return PlainPickRule(*entry ? (*entry)->image : -1, chooseMail, chooseFax, HasMail(row),
                         HasFax(row));
  };
  int32_t newMail = 0, newFax = 0;
  for (const FindResultRow* row : selected) {
    if (row->ContactKey == 0) continue;
    ScratchEntry* e = nullptr;
    PlainPickEffect effect = effectOf(*row, &e);
    newMail += effect.newMail;
    newFax += effect.newFax;
  }
  int64_t sum = int64_t{state.faxChosen} + state.mailChosen + newMail + newFax;
  if (sum > state.maxDestinations) {
    out.limitExceeded = true;
    out.excess = static_cast<int32_t>(sum - state.maxDestinations);
    return out;
  }
  for (const FindResultRow* row : selected) {
    if (row->ContactKey == 0) continue;
    ScratchEntry* e = nullptr;
    PlainPickEffect effect = effectOf(*row, &e);
    bool ok = true;
    if (effect.what == PlainPickEffect::kAlreadyPicked) out.alreadyPicked = true;
    else if (effect.what == PlainPickEffect::kChange) ok = SetImage(scratch, *e, effect.image);
    else if (effect.what == PlainPickEffect::kNew)
      ok = WriteNewEntry(scratch, state, *row, book, effect.image, false, entries);
    if (!ok) {
      out.writeFailed = true;
      return out;
    }
    state.mailChosen += effect.newMail;
    state.faxChosen += effect.newFax;
  }
  return out;
}

int ReadPickEntries(const StoreLocation& where, const PickScratch& scratch, int32_t count,
                    PickEntries& out) {
  out = PickEntries{};
  destinations::StoreReader store;
  if (int rc = store.Load(where.folder, where.libraryFile, where.storeSubfolder); rc != 0)
    return rc;
  if (scratch.path.empty()) return 102;
  if (!lst::FileExists(scratch.path)) return 344;
  ContactRecord rec;
  for (const ScratchEntry& e : ReadScratchEntries(scratch, count)) {
    if (e.removal != 0 || !(HoldsFax(e.image) || HoldsMail(e.image))) continue;
    const int32_t key = Number(e.contactId);
    int read = store.Read(e.storeFile, key, &rec);
    if (read < 0) return 344;
    if (read == 0) continue;
    auto rule = HoldsFax(e.image) ? destinations::DisplayNameRule::kSkipEmptyName
                                  : destinations::DisplayNameRule::kBlankAlways;
    auto row = std::make_unique<FindResultRow>();
    std::memset(row.get(), 0, sizeof *row);
    if (HoldsFax(e.image)) {
      destinations::FaxDestination& f = out.fax.emplace_back();
      destinations::FillFaxDestination(rec, e.groupName, rule, &f);
      Copy(row->Name, f.DisplayName);
      Copy(row->FaxNumber, rec.FirstFaxNumber);
      Copy(row->OneTouchId, rec.OneTouchId);
    }
    if (HoldsMail(e.image)) {
      destinations::EmailDestination& m = out.mail.emplace_back();
      destinations::FillEmailDestination(rec, e.groupName, rule, &m);
      Copy(row->Name, m.DisplayName);
      Copy(row->EmailAddress, rec.EmailAddress);
    }
    Copy(row->GroupName, e.groupName.c_str());
    Copy(row->StoreFile, e.storeFile.c_str());
    row->ContactKey = key;
    row->GroupKey = e.groupKey;
    row->FromEarlierSelection = 1;
    out.rows.push_back({std::move(row), HoldsFax(e.image), HoldsMail(e.image)});
    out.saved.push_back(
        {e.section, key, e.book, e.image, e.groupName, e.groupKey, e.storeFile});
  }
  return 0;
}

bool RestoreScratchFile(const std::string& path, const std::vector<SavedSelectionEntry>& saved) {
  std::vector<ProfileSection> sections;
  for (const SavedSelectionEntry& s : saved)
    sections.push_back({s.section,
                        {{kContactId, Decimal(s.contactId)},
                         {kAddressBook, s.book},
                         {kImage, Decimal(s.image)},
                         {kGroupName, s.groupName},
                         {kGroupKey, Decimal(s.groupKey)},
                         {kDbFile, s.storeFile},
                         {kRemoval, "0"}}});
  return lst::WriteProfileFile(path.c_str(), sections) != FALSE;
}

int TreeCodeOfBook(int searchedBook) {
  static constexpr int kCodes[6] = {1002, 1003, 1004, 1005, 1007, 1006};
  return searchedBook >= 1 && searchedBook <= 6 ? kCodes[searchedBook - 1] : 0;
}

}  // namespace lst::mngr
