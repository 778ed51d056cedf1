/*
 * Keeps two INI-style scratch files, one of chosen contacts and one of chosen groups, in step with
 * the user's picks and with the counts in SelectionState. Each entry is a section named from
 * language text 243 and an index, and m_nSelEntryCount or m_nGroupSelEntryCount bounds every scan.
 * Each SelectionKeeper operation loads a Texts through Load, reads through a ProfileSnapshot and
 * writes single keys. When a contact entry goes, ComputeGroupSelectionImage weighs what the
 * group's members can receive against the contacts of the group that are still chosen.
 * UpdateGroupScratchEntries then drops the group's fax or mail choice.
 */
#include "core/destinations/selection.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/store_api.h"
#include "core/window/lang_strings.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

namespace lst::destinations {

using lst::core::LangModule;

namespace {

using namespace scratch_keys;

// Returns whether the write succeeded, so callers can chain writes with &&.
bool Put(const std::string& file, const std::string& section, const char* key,
         const std::string& value) {
  return WritePrivateProfileString(section.c_str(), key, value.c_str(), file.c_str()) != FALSE;
}
void DeleteSection(const std::string& file, const std::string& section) {
  WritePrivateProfileString(section.c_str(), nullptr, nullptr, file.c_str());
}
std::string Num(int v) { return std::to_string(v); }

}  // namespace

// The index goes in at the first %d, %i or %u; "%%" gives "%" and any other sequence is copied.
// Example: "Entry%d" with 5 gives "Entry5", and a format with no placeholder gets the index
// appended: "Entry" gives "Entry5".
std::string SectionName(const std::string& format, int index) {
  std::string out;
  bool placed = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      char next = format[i + 1];
      if (next == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (!placed && (next == 'd' || next == 'i' || next == 'u')) {
        out += std::to_string(next == 'u' ? static_cast<unsigned>(index) : index);
        placed = true;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  if (!placed) out += std::to_string(index);
  return out;
}

// An image holding both kinds lowers both counts.
void SelectionState::LowerFor(int image) {
  if (HoldsFax(image)) --m_nFaxDestCount;
  if (HoldsMail(image)) --m_nMailDestCount;
}

// The language module and the scratch file of one operation.
struct SelectionKeeper::Texts {
  std::unique_ptr<LangModule> lang;
  std::string file;
  std::string format;
  // Valid only after Load succeeded; before that lang is null.
  std::string Str(unsigned id) const { return lang->Text(nullptr, id); }
  std::string Section(int index) const { return SectionName(format, index); }
  // fn(section) for each of the first count sections of the book and group key.
  template <typename Fn>
  void ForGroupEntries(const ProfileSnapshot& snap, int count, const std::string& book,
                       int32_t groupKey, Fn fn) const {
    for (int i = 0; i < count; ++i) {
      std::string s = Section(i);
      if (snap.Get(s.c_str(), kAddressBook) == book &&
          snap.GetInt(s.c_str(), kGroupKey) == groupKey)
        if (!fn(s)) return;
    }
  }
};

int SelectionKeeper::Message(unsigned text) {
  return lst::core::ShowLangMessageFrom(owner_, folder_, text, 574, MB_ICONERROR, help_);
}

// Fails with a plain box when the language module is missing, or with message 102 when there is no
// scratch path.
bool SelectionKeeper::Load(Texts& t, const char* name) {
  t.lang = std::make_unique<LangModule>(folder_);
  if (!t.lang->ok()) {
    MessageBox(owner_, lst::core::kNoLanguageModuleWindow, lst::core::kCaptionAddressBook,
               MB_ICONERROR);
    return false;
  }
  t.file = SelectionScratchFile::Path(name);
  if (t.file.empty()) {
    Message(102);
    return false;
  }
  t.format = t.Str(243);
  return true;
}

// Rows with the same contact key in a row are handled once, by the first of them, and a first row
// with key 0 is skipped because previous starts at 0. A chosen image writes the contact's keys
// into its matching entry or into a new one. Images 0, 1 and 4 mark and delete an existing entry.
// A failed write shows 343 and returns false, and the rows before it stay written.
bool SelectionKeeper::RecordContactSelection(const BookContext& book,
                                             const std::vector<SelectedRow>& rows) {
  Texts t;
  if (!Load(t, SelectionScratchFile::kContacts)) return false;
  struct Kept {
    int index;
    int32_t contactKey;
    int32_t groupKey;
  };
  std::vector<Kept> kept;
  {
    ProfileSnapshot snap(t.file.c_str());
    for (int i = 0; i < state_.m_nSelEntryCount; ++i) {
      std::string s = t.Section(i);
      if (snap.Get(s.c_str(), kAddressBook) == book.displayName)
        kept.push_back({i, snap.GetInt(s.c_str(), kContactId), snap.GetInt(s.c_str(), kGroupKey)});
    }
  }
  int32_t previous = 0;
  for (const SelectedRow& row : rows) {
    if (row.contactKey == previous) continue;
    previous = row.contactKey;
    if (row.image < 0) continue;
    auto entry = kept.end();
    for (auto it = kept.begin(); it != kept.end(); ++it)
      if (it->contactKey == row.contactKey && (!book.hasGroups || it->groupKey == book.groupKey)) {
        entry = it;
        break;
      }
    bool ok = true;
    if (IsChosen(row.image)) {
      std::string s = t.Section(entry != kept.end() ? entry->index : state_.m_nSelEntryCount);
      ok = Put(t.file, s, kContactId, Num(row.contactKey)) &&
           Put(t.file, s, kAddressBook, book.displayName) && Put(t.file, s, kImage, Num(row.image));
      // Group name and key are written only for a new entry; an existing entry keeps its group.
      if (entry == kept.end()) {
        ok = ok && Put(t.file, s, kGroupName, book.groupName) &&
             Put(t.file, s, kGroupKey, Num(book.groupKey));
      }
      ok = ok && Put(t.file, s, kDbFile, book.contactFile) && Put(t.file, s, kRemoval, "0");
      // A new entry took the index equal to the old count, so the count goes up by one.
      if (entry == kept.end()) ++state_.m_nSelEntryCount;
    } else if (row.image == 0 || row.image == 1 || row.image == 4) {
      if (entry == kept.end()) continue;
      std::string s = t.Section(entry->index);
      ok = Put(t.file, s, kRemoval, "1") && Put(t.file, s, kImage, Num(row.image));
      // The group's choice is recomputed while the section still exists with
      // its unchosen image, so that it no longer counts.
      char key[32];
      GetPrivateProfileString(s.c_str(), kGroupKey, "", key, sizeof key, t.file.c_str());
      if (int32_t groupKey = std::atoi(key); groupKey != 0) {
        if (int drop = ComputeGroupSelectionImage(book.displayName, groupKey); drop != 0)
          UpdateGroupScratchEntries(book.displayName, groupKey, drop);
      }
      DeleteSection(t.file, s);
      // Dropped from kept so a later row for the same contact gets a new section instead of the
      // deleted one.
      kept.erase(entry);
    }
    if (!ok) {
      Message(343);
      return false;
    }
  }
  return true;
}

// For an existing entry, the side being added is recomputed from image and the other side is kept
// from the file. It is rewritten only while the touched flag is 0. A new entry written while
// touched is 1 and neither side was dropped has its image reduced: 5 to 7 become 4, 2 becomes 0, 3
// becomes 1. After a successful Load it returns true, without checking the writes.
bool SelectionKeeper::RecordGroupSelection(const BookContext& book, int32_t groupKey, int image) {
  Texts t;
  if (!Load(t, SelectionScratchFile::kGroups)) return false;
  int fax = state_.m_bAddingFax == 1 ? 1 : 0;
  int mail = state_.m_bAddingMail == 1 ? 1 : 0;
  int found = -1;
  {
    ProfileSnapshot snap(t.file.c_str());
    for (int i = 0; i < state_.m_nGroupSelEntryCount && found < 0; ++i) {
      std::string s = t.Section(i);
      if (snap.Get(s.c_str(), kAddressBook) != book.displayName ||
          snap.GetInt(s.c_str(), kGroupKey) != groupKey)
        continue;
      found = i;
      if (state_.m_bAddingFax == 1) {
        fax = (image == 1 || image == 3) ? 0 : 1;
        mail = snap.GetInt(s.c_str(), kMailSelected);
      } else {
        fax = snap.GetInt(s.c_str(), kFaxSelected);
        mail = (image == 0 || image == 2) ? 0 : 1;
      }
    }
  }
  std::string s = t.Section(found >= 0 ? found : state_.m_nGroupSelEntryCount);
  Put(t.file, s, kAddressBook, book.displayName);
  Put(t.file, s, kGroupKey, Num(groupKey));
  if (found >= 0) {
    if (state_.m_bGroupSelectionTouched == 0) {
      Put(t.file, s, kFaxSelected, Num(fax));
      Put(t.file, s, kMailSelected, Num(mail));
      Put(t.file, s, kImage, Num(image));
    }
  } else {
    if (state_.m_bGroupSelectionTouched == 1) {
      if (state_.m_bGroupFaxDropped == 0 && state_.m_bGroupMailDropped == 0) {
        if (image >= 5 && image <= 7)
          image = 4;
        else if (image == 2)
          image = 0;
        else if (image == 3)
          image = 1;
      }
      Put(t.file, s, kImage, Num(image));
      Put(t.file, s, kFaxSelected, "0");
      Put(t.file, s, kMailSelected, "0");
    } else {
      Put(t.file, s, kImage, Num(image));
      Put(t.file, s, kFaxSelected, Num(fax));
      Put(t.file, s, kMailSelected, Num(mail));
    }
    ++state_.m_nGroupSelEntryCount;
  }
  state_.m_bGroupSelectionTouched = 0;
  return true;
}

// Returns 0 when the members offer only fax, 1 when only e-mail, 4 otherwise (both or neither),
// and -1 on failure. Member keys are read once from the group file and capped at kMaxGroupMembers;
// each member is then read from the contact file. Example: a group whose members all have only a
// fax number gives 0, and an empty group gives 4.
int SelectionKeeper::GetGroupMemberCapability(int32_t groupKey, const std::string& groupFile,
                                              const std::string& contactFile) {
  auto record = std::make_unique<ContactRecord>();
  LangModule lang(folder_);
  if (!lang.ok()) {
    MessageBox(owner_, lst::core::kNoLanguageModuleWindow, lst::core::kCaptionAddressBook,
               MB_ICONERROR);
    return -1;
  }
  std::string deviceContacts = lang.Text(nullptr, 150);
  HMODULE lib = LoadLibrary(lst::JoinPath(folder_, lang.Text(nullptr, 584)).c_str());
  auto open = lib ? GetProc<store::OpenFn>(lib, "Open") : nullptr;
  auto close = lib ? GetProc<store::CloseFn>(lib, "Close") : nullptr;
  auto first = lib ? GetProc<store::GetFirstContactFn>(lib, "GetFirstContact") : nullptr;
  auto next = lib ? GetProc<store::GetNextContactFn>(lib, "GetNextContact") : nullptr;
  auto get = lib ? GetProc<store::GetContactFn>(lib, "GetContact") : nullptr;
  if (!open || !close || !first || !next || !get) {
    if (lib) FreeLibrary(lib);
    Message(334);
    return -1;
  }
  int result = -1;
  std::vector<int32_t> keys(lst::kMaxGroupMembers + 1, 0);
  if (!store::OpenWithRetry(open, close, groupFile.c_str(), 'r')) {
    Message(344);
  } else {
    int32_t count = first(groupKey);
    char reading[65] = {};
    char reserved[8] = {};
    next(groupKey, keys.data(), reading, reserved);
    close();
    if (count > lst::kMaxGroupMembers) count = lst::kMaxGroupMembers;
    if (!store::OpenWithRetry(open, close, contactFile.c_str(), 'r')) {
      Message(344);
    } else {
      bool fax = false, mail = false;
      bool device = contactFile == deviceContacts;
      for (int32_t i = 0; i < count && !(fax && mail); ++i) {
        if (!store::GetContactInUse(get, record.get(), keys[i])) continue;  // a free slot
        // For the store file of text 150 the kind comes from the record's slot for this group: 1
        // and 5 count as fax, 2 and 5 as e-mail.
        if (device) {
          int32_t kind = groupKey >= 1 && groupKey <= lst::kMaxGroupMembers
                             ? record->GroupDestinationKinds[groupKey - 1]
                             : 0;
          fax = fax || kind == 1 || kind == 5;
          mail = mail || kind == 2 || kind == 5;
        } else {
          fax = fax || record->FirstFaxNumber[0] != '\0';
          mail = mail || record->EmailAddress[0] != '\0';
        }
      }
      close();
      result = fax && !mail ? 0 : mail && !fax ? 1 : 4;
    }
  }
  // lib is non-null here, since a missing library returned at the bind check.
  FreeLibrary(lib);
  return result;
}

// For the first matching group entry the stored image and capability pick one of three actions:
// leave it, write another image, or reset it to the capability with both flags 0. A reset returns
// true and ends the scan. Example: stored 7 with capability 0 becomes 2, and stored 2 with
// capability 1 is reset to 1. Images outside 0 to 7, or a capability below 0, are left alone.
bool SelectionKeeper::UpdateGroupScratchImage(int32_t groupKey, int capability,
                                              const std::string& bookName) {
  Texts t;
  if (!Load(t, SelectionScratchFile::kGroups)) return false;
  ProfileSnapshot snap(t.file.c_str());
  bool reset = false;
  t.ForGroupEntries(snap, state_.m_nGroupSelEntryCount, bookName, groupKey,
                    [&](const std::string& s) {
                      int stored = snap.GetInt(s.c_str(), kImage);
                      if (stored < 0 || stored > 7 || capability < 0) return true;
                      // -2: reset to the capability; -1: unchanged; else the image to write.
                      int write = -1;
                      switch (stored) {
                        case 0:
                        case 1:
                        case 4:
                          write = -2;
                          break;
                        case 2:
                          write = capability == 0 ? -1 : capability == 1 ? -2 : 5;
                          break;
                        case 3:
                          write = capability == 0 ? -2 : capability == 1 ? -1 : 6;
                          break;
                        case 5:
                          write = capability == 0 ? 2 : capability == 1 ? -2 : -1;
                          break;
                        case 6:
                          write = capability == 0 ? -2 : capability == 1 ? 3 : -1;
                          break;
                        case 7:
                          write = capability == 0 ? 2 : capability == 1 ? 3 : -1;
                          break;
                      }
                      if (write == -2) {
                        Put(t.file, s, kImage, Num(capability));
                        Put(t.file, s, kFaxSelected, "0");
                        Put(t.file, s, kMailSelected, "0");
                        reset = true;
                        return false;
                      }
                      if (write >= 0) Put(t.file, s, kImage, Num(write));
                      return true;
                    });
  return reset;
}

// Returns the drop code: 0 for none, 1 fax, 2 e-mail, 3 both. The book name is matched
// case-insensitively against texts 59, 60 and 66 to pick the group and contact files; a name
// matching none leaves both names empty. Example: chosen members with images 2 or 5 only, and a
// capability other than 0, give 2.
int SelectionKeeper::ComputeGroupSelectionImage(const std::string& bookName, int32_t groupKey) {
  if (groupKey == 0) return 0;
  std::string groupFile, contactFile;
  {
    LangModule lang(folder_);
    if (!lang.ok()) {
      MessageBox(owner_, lst::core::kNoLanguageModuleWindow, lst::core::kCaptionAddressBook,
                 MB_ICONERROR);
      return 0;
    }
    for (auto [book, groups, contacts] :
         {std::tuple{59u, 149u, 148u}, std::tuple{60u, 151u, 150u}, std::tuple{66u, 158u, 157u}})
      if (strcasecmp(lang.Text(nullptr, book).c_str(), bookName.c_str()) == 0) {
        groupFile = lang.Text(nullptr, groups);
        contactFile = lang.Text(nullptr, contacts);
      }
  }
  int capability = GetGroupMemberCapability(groupKey, groupFile, contactFile);
  if (UpdateGroupScratchImage(groupKey, capability, bookName)) return 0;
  // With no contact entries at all, both sides are dropped.
  if (state_.m_nSelEntryCount <= 0) return 3;
  Texts t;
  if (!Load(t, SelectionScratchFile::kContacts)) return 0;
  ProfileSnapshot snap(t.file.c_str());
  bool fax = false, mail = false, seven = false;
  // The scan stops at the first image 7, so seven ends true only then.
  t.ForGroupEntries(snap, state_.m_nSelEntryCount, bookName, groupKey, [&](const std::string& s) {
    int image = snap.GetInt(s.c_str(), kImage);
    seven = image == 7;
    fax = fax || image == 2 || image == 5;
    mail = mail || image == 3 || image == 6;
    return !seven;
  });
  if (seven) return 0;
  if (fax && mail) return 0;
  if (fax) return capability != 0 ? 2 : 0;
  if (mail) return capability != 1 ? 1 : 0;
  return 3;
}

// First clears both dropped flags. A chosen entry with image 7 that loses one side becomes 6 (fax
// dropped) or 5 (e-mail dropped), with that side's flag at 0. Any other entry that loses a side is
// deleted. Example: code 1 on an image-7 entry holding fax writes 6 and sets m_bGroupFaxDropped.
void SelectionKeeper::UpdateGroupScratchEntries(const std::string& bookName, int32_t groupKey,
                                                int dropCode) {
  state_.m_bGroupFaxDropped = 0;
  state_.m_bGroupMailDropped = 0;
  bool chosenMet = false;
  Texts t;
  if (!Load(t, SelectionScratchFile::kGroups)) return;
  ProfileSnapshot snap(t.file.c_str());
  t.ForGroupEntries(snap, state_.m_nGroupSelEntryCount, bookName, groupKey,
                    [&](const std::string& s) {
                      int image = snap.GetInt(s.c_str(), kImage);
                      if (!IsChosen(image)) return true;
                      chosenMet = true;
                      bool dropFax = (dropCode == 1 || dropCode == 3) && HoldsFax(image);
                      bool dropMail = (dropCode == 2 || dropCode == 3) && HoldsMail(image);
                      if (dropFax) state_.m_bGroupFaxDropped = 1;
                      if (dropMail) state_.m_bGroupMailDropped = 1;
                      if (image == 7 && dropFax != dropMail) {
                        Put(t.file, s, kImage, dropFax ? "6" : "5");
                        Put(t.file, s, dropFax ? kFaxSelected : kMailSelected, "0");
                      } else if (dropFax || dropMail) {
                        DeleteSection(t.file, s);
                      }
                      return true;
                    });
  // Key 0 leaves the touched flag as it was.
  if (groupKey == 0) return;
  state_.m_bGroupSelectionTouched = (!chosenMet && (dropCode == 1 || dropCode == 2)) ? 0 : 1;
}

// Only live entries of the store file of text 148 match. Each one lowers the counts, loses its
// section and has its group recomputed under the book name of text 59.
void SelectionKeeper::RemoveContactFromSelection(int32_t contactKey) {
  Texts t;
  if (!Load(t, SelectionScratchFile::kContacts)) return;
  std::string privateFile = t.Str(148);
  std::string privateBook = t.Str(59);
  struct Hit {
    int index, image;
    int32_t groupKey;
  };
  std::vector<Hit> hits;
  {
    ProfileSnapshot snap(t.file.c_str());
    for (int i = 0; i < state_.m_nSelEntryCount; ++i) {
      std::string s = t.Section(i);
      if (snap.Get(s.c_str(), kDbFile) == privateFile &&
          snap.GetInt(s.c_str(), kContactId) == contactKey && snap.GetInt(s.c_str(), kRemoval) != 1)
        hits.push_back({i, snap.GetInt(s.c_str(), kImage), snap.GetInt(s.c_str(), kGroupKey)});
    }
  }
  for (const Hit& h : hits) {
    state_.LowerFor(h.image);
    --state_.g_nSelectedContactCount;
    std::string s = t.Section(h.index);
    Put(t.file, s, kRemoval, "1");
    DeleteSection(t.file, s);
    if (int drop = ComputeGroupSelectionImage(privateBook, h.groupKey); drop != 0) {
      UpdateGroupScratchEntries(privateBook, h.groupKey, drop);
      state_.m_bGroupSelectionTouched = 0;
    }
  }
}

void SelectionKeeper::DropChangedContactSelection(const char* fax, const char* email, int image,
                                                  int32_t contactKey) {
  bool hasFax = fax != nullptr && *fax != '\0';
  bool hasMail = email != nullptr && *email != '\0';
  bool giveUp = false;
  // Images 0 and 2 give up when an e-mail address is present, 1 and 3 when a fax number is
  // present, and 4 to 7 when either one is missing.
  if (image == 0 || image == 2)
    giveUp = hasMail;
  else if (image == 1 || image == 3)
    giveUp = hasFax;
  else if (image >= 4 && image <= 7)
    giveUp = !hasFax || !hasMail;
  if (giveUp) RemoveContactFromSelection(contactKey);
}

// Group entries are reset only for the books of texts 60 and 66. The book's contact entries are
// always deleted, and the counts go down only for those not already marked removed.
void SelectionKeeper::ClearBookSelections(const std::string& bookName) {
  Texts t;
  if (!Load(t, SelectionScratchFile::kGroups)) return;
  if (bookName == t.Str(60) || bookName == t.Str(66)) {
    ProfileSnapshot snap(t.file.c_str());
    for (int i = 0; i < state_.m_nGroupSelEntryCount; ++i) {
      std::string s = t.Section(i);
      if (snap.Get(s.c_str(), kAddressBook) != bookName) continue;
      Put(t.file, s, kImage, "4");
      Put(t.file, s, kFaxSelected, "0");
      Put(t.file, s, kMailSelected, "0");
    }
  }
  std::string contacts = SelectionScratchFile::ContactsPath();
  ProfileSnapshot snap(contacts.c_str());
  for (int i = 0; i < state_.m_nSelEntryCount; ++i) {
    // Uses the section format from the groups Load; the contacts path comes straight from
    // SelectionScratchFile.
    std::string s = t.Section(i);
    if (snap.Get(s.c_str(), kAddressBook) != bookName) continue;
    if (snap.GetInt(s.c_str(), kRemoval) != 1) {
      --state_.g_nSelectedContactCount;
      state_.LowerFor(snap.GetInt(s.c_str(), kImage));
    }
    Put(contacts, s, kRemoval, "1");
    DeleteSection(contacts, s);
  }
}

// buffer must hold 256 bytes; it is left empty when Load fails.
void SelectionKeeper::ReadSelectionEntryBook(int index, char* buffer) {
  buffer[0] = '\0';
  Texts t;
  if (!Load(t, SelectionScratchFile::kContacts)) return;
  GetPrivateProfileString(t.Section(index).c_str(), kAddressBook, "", buffer, 256, t.file.c_str());
}

}  // namespace lst::destinations
