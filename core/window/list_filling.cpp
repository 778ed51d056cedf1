#include "core/window/list_filling.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "common/kept_module.h"
#include "common/langmodule.h"
#include "common/store_api.h"
#include "core/window/lang_strings.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

namespace lst::core {

namespace {

constexpr size_t kDisplayNameLimit = 80;

// Appends text without letting dest pass the limit or splitting a character.
void AppendBounded(char* dest, const char* text) {
  size_t used = std::strlen(dest);
  if (used >= kDisplayNameLimit) return;
  size_t room = kDisplayNameLimit - used;
  size_t n = std::strlen(text);
  if (n > room) n = lst::cp::WholeCharPrefix(text, n, room);
  std::memcpy(dest + used, text, n);
  dest[used + n] = '\0';
}

}  // namespace

void ComposeDisplayName(ContactRecord& rec, int32_t nameOrder) {
  if (rec.DisplayName[0] != '\0') return;
  char* d = rec.DisplayName;
  if (rec.Prefix[0] != '\0') {
    AppendBounded(d, rec.Prefix);
    AppendBounded(d, " ");
  }
  const char* first = nameOrder == 1 ? rec.LastName : rec.FirstName;
  const char* second = nameOrder == 1 ? rec.FirstName : rec.LastName;
  AppendBounded(d, first);
  AppendBounded(d, " ");
  AppendBounded(d, second);
  if (rec.Suffix[0] != '\0') {
    AppendBounded(d, " ");
    AppendBounded(d, rec.Suffix);
  }
}

int CapabilityImage(const ContactRecord& rec) {
  bool fax = rec.FirstFaxNumber[0] != '\0';
  bool mail = rec.EmailAddress[0] != '\0';
  return fax && mail ? 4 : fax ? 0 : mail ? 1 : -1;
}

std::string CounterText(const std::string& prefix, int number, int limit) {
  return prefix + " " + std::to_string(number) + "/" + std::to_string(limit);
}

std::string SelectionCounterText(const CounterInput& in) {
  if (in.destinationFocus)
    return CounterText(in.contacts, in.destinationRows, in.callerIs570 ? 100 : 400);
  switch (in.node) {
    case CounterNode::Group:
      return CounterText(in.members, in.listRows, 400);
    case CounterNode::GroupsFolder:
      return CounterText(in.groups, in.listRows, 200);
    case CounterNode::Root:
      return "0/0";
    case CounterNode::DeviceOrOneTouch:
      return CounterText(in.contacts, in.listRows,
                         in.deviceFamily == 1 ? 375
                         : in.deviceCapacity  ? in.deviceCapacity()
                                              : 3000);
    case CounterNode::Import:
      return CounterText(in.contacts, in.listRows, 3000);
    case CounterNode::Other:
      break;
  }
  return CounterText(in.contacts, in.listRows, 2000);
}

namespace {
// The language module and the store library stay loaded between the listings
// of a thread; each listing re-checks both files with one stat.
struct KeptListingModules {
  lst::KeptModule lang;
  lst::KeptModule store;
};
KeptListingModules& Kept() {
  thread_local KeptListingModules kept;
  return kept;
}
}  // namespace

RowLayout RowLayoutForNode(int32_t nodeCode, bool parentIsRoot, int depth) {
  if (parentIsRoot || (nodeCode >= 1013 && nodeCode <= 1018) || depth == 3)
    return RowLayout::Contact;
  if (nodeCode == 1008 || nodeCode == 1009 || nodeCode == 1012) return RowLayout::Group;
  return RowLayout::None;
}

const std::string& CellText(const ContactListItem& row, RowLayout layout, long column,
                            bool furiganaColumn) {
  static const std::string none;
  switch (layout) {
    case RowLayout::Contact:
      switch (column) {
        case 0: return row.ItemName;
        case 1: return row.ItemFax;
        case 2: return row.ItemEmail;
        case 3: return furiganaColumn ? row.ItemFurigana : none;
      }
      break;
    case RowLayout::Group:
      if (column == 0) return row.ItemName;
      if (column == 1 && furiganaColumn) return row.ItemFurigana;
      break;
    case RowLayout::None:
      break;
  }
  return none;
}

// The language module and the store library of one listing.
struct ListFiller::Session {
  HMODULE lang = nullptr;
  HMODULE lib = nullptr;
  store::OpenFn open = nullptr;
  store::CloseFn close = nullptr;
  std::string Str(unsigned id) const {
    char buf[1024];
    int n = LoadLangStringForWindow(nullptr, lang, id, buf, sizeof buf);
    return std::string(buf, static_cast<size_t>(n));
  }
  template <typename F>
  F Bind(const char* name) const {
    return GetProc<F>(lib, name);
  }
  // 0, or the message that ends the listing before it starts.
  int Start(const std::string& folder, unsigned missingExport) {
    lang = Kept().lang.Get(lst::JoinPath(folder, lst::kLanguageModuleFile));
    if (lang == nullptr) return -1;
    lib = Kept().store.Get(lst::JoinPath(folder, Str(584)));
    if (lib == nullptr) return 334;
    open = Bind<store::OpenFn>("Open");
    close = Bind<store::CloseFn>("Close");
    return open && close ? 0 : static_cast<int>(missingExport);
  }
  // A listing that ended early leaves the store's cursor where it stopped: the
  // next listing loads the library anew, which restarts it.
  void Unload() {
    Kept().store.Release();
    lib = nullptr;
  }
};

bool ListFiller::Begin(Session& s, unsigned missingExport,
                       const std::function<bool(const Session&)>& bind) {
  int start = s.Start(c_.moduleFolder, missingExport);
  if (start == -1) {
    MessageBox(c_.owner, kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return false;
  }
  if (start == 0 && !bind(s)) start = static_cast<int>(missingExport);
  if (start != 0) {
    Message(start);
    return false;
  }
  return true;
}

int ListFiller::Message(unsigned text) {
  int32_t ignored = 0;
  return ShowLangMessageFrom(c_.owner, c_.moduleFolder, text, 574, MB_ICONERROR,
                             c_.helpSuppressed ? *c_.helpSuppressed : ignored);
}

ContactListItem* ListFiller::Row(const ContactRecord& rec) const {
  auto* row = new ContactListItem;
  row->ItemName = rec.DisplayName;
  row->ItemEmail = rec.EmailAddress;
  row->ItemFax = rec.FirstFaxNumber;
  row->ItemFurigana = rec.Furigana;
  row->ItemKey = rec.ContactKey;
  row->Image = CapabilityImage(rec);
  return row;
}

bool ListFiller::PickImages(const std::string& format, const std::string& contactFile,
                            int32_t groupKey, PickedImages& images) {
  if (!c_.pick || c_.selection == nullptr) return true;
  std::string file = destinations::SelectionScratchFile::ContactsPath();
  if (file.empty()) {
    Message(102);
    return false;
  }
  ProfileSnapshot snap(file.c_str());
  for (int i = 0; i < c_.selection->m_nSelEntryCount; ++i) {
    std::string s = destinations::SectionName(format, i);
    if (snap.Get(s.c_str(), "DB File: ") != contactFile ||
        snap.GetInt(s.c_str(), "Removal Status: ") != 0 ||
        snap.GetInt(s.c_str(), "Group Key: ") != groupKey)
      continue;
    // The first entry of a key decides its image.
    images.emplace(snap.GetInt(s.c_str(), "Contact ID: "), snap.GetInt(s.c_str(), "Image: "));
  }
  return true;
}

namespace {
// The recorded image of the key, or fallback.
int ImageOf(const PickedImages& images, int32_t key, int fallback) {
  auto it = images.find(key);
  return it != images.end() ? it->second : fallback;
}
}  // namespace

bool ListFiller::OpenContacts(Session& s, const std::string& contactFile, PickedImages& images) {
  if (!PickImages(s.Str(243), contactFile, 0, images)) return false;
  if (store::OpenWithRetry(s.open, s.close, contactFile.c_str(), 'r')) return true;
  Message(344);
  return false;
}

ContactListItem* ListFiller::ListedRow(ContactRecord& rec, const PickedImages& images) const {
  ComposeDisplayName(rec, c_.nameOrder);
  ContactListItem* row = Row(rec);
  row->Image = ImageOf(images, row->ItemKey, row->Image);
  return row;
}

bool ListFiller::FillContactList(const std::string& contactFile,
                                 std::vector<ContactListItem*>& rows) {
  Session s;
  store::PopulateContactFn populate = nullptr;
  if (!Begin(s, 348, [&](const Session& b) {
        populate = b.Bind<store::PopulateContactFn>("PopulateContact");
        return populate != nullptr;
      }))
    return false;
  bool device = contactFile == s.Str(150);
  bool large = device || contactFile == s.Str(157);
  int limit = device                      ? (c_.deviceFamily == 1 ? 375
                                             : c_.deviceCapacity  ? c_.deviceCapacity()
                                                                  : 3000)
              : contactFile == s.Str(157) ? 3000
                                          : 2000;
  std::string prefix = s.Str(367);
  PickedImages images;
  if (!OpenContacts(s, contactFile, images)) return false;
  auto record = std::make_unique<ContactRecord>();
  int count = 0;
  bool ok = true;
  for (;;) {
    std::memset(record.get(), 0, sizeof(ContactRecord));
    int32_t r = populate(record.get(), large ? 1 : 0);
    if (r == store::kEnumerationEnd) break;
    if (r == store::kReadFailed || r == store::kNoMemory) {
      ok = false;
      Message(r == store::kNoMemory ? 101 : 344);
      break;
    }
    rows.push_back(ListedRow(*record, images));
    ++count;
  }
  s.close();
  if (!ok) s.Unload();
  if (c_.counter) c_.counter(CounterText(prefix, count, limit));
  return ok;
}

bool ListFiller::FillOneTouchList(const std::string& contactFile,
                                  std::vector<ContactListItem*>& rows) {
  Session s;
  store::RetrivePublicOneTouchIdFn next = nullptr;
  if (!Begin(s, 348, [&](const Session& b) {
        next = b.Bind<store::RetrivePublicOneTouchIdFn>("RetrivePublicOneTouchId");
        return next != nullptr;
      }))
    return false;
  std::string prefix = s.Str(367);
  auto capacity = [this] { return c_.deviceCapacity ? c_.deviceCapacity() : 3000; };
  int firstLimit = c_.deviceFamily == 1 ? 375 : capacity();
  PickedImages images;
  if (!OpenContacts(s, contactFile, images)) return false;
  auto record = std::make_unique<ContactRecord>();
  int count = 0;
  for (;;) {
    std::memset(record.get(), 0, sizeof(ContactRecord));
    if (next(record.get()) != store::kDone) break;
    rows.push_back(ListedRow(*record, images));
    ++count;
  }
  s.close();
  int limit = count == 0 ? firstLimit : c_.firFlag == 1 ? 375 : capacity();
  if (c_.counter) c_.counter(CounterText(prefix, count, limit));
  return true;
}

bool ListFiller::FillGroupMemberList(const std::string& groupFile, const std::string& contactFile,
                                     int32_t groupKey, std::vector<ContactListItem*>& rows) {
  Session s;
  store::GetFirstContactFn first = nullptr;
  store::GetNextContactFn nextMember = nullptr;
  store::GetContactFn get = nullptr;
  if (!Begin(s, 348, [&](const Session& b) {
        first = b.Bind<store::GetFirstContactFn>("GetFirstContact");
        nextMember = b.Bind<store::GetNextContactFn>("GetNextContact");
        get = b.Bind<store::GetContactFn>("GetContact");
        return first && nextMember && get;
      }))
    return false;
  bool device = contactFile == s.Str(150);
  int limit = device && c_.firFlag == 1 ? 375 : 400;
  std::string prefix = s.Str(369);
  if (c_.pick && c_.selection != nullptr && contactFile == s.Str(148)) {
    int32_t ignored = 0;
    destinations::SelectionKeeper keeper(c_.moduleFolder, *c_.selection, c_.owner,
                                         c_.helpSuppressed ? *c_.helpSuppressed : ignored);
    int capability = keeper.GetGroupMemberCapability(groupKey, s.Str(149), s.Str(148));
    keeper.UpdateGroupScratchImage(groupKey, capability, s.Str(59));
  }
  PickedImages images;
  if (!PickImages(s.Str(243), contactFile, groupKey, images)) return false;
  if (!store::OpenWithRetry(s.open, s.close, groupFile.c_str(), 'r')) {
    Message(344);
    return false;
  }
  std::vector<int32_t> keys(lst::kMaxGroupMembers + 1, 0);
  int32_t n = first(groupKey);
  char reading[65] = {}, reserved[8] = {};
  nextMember(groupKey, keys.data(), reading, reserved);
  s.close();
  if (n > lst::kMaxGroupMembers) n = lst::kMaxGroupMembers;
  if (n > 0 && !store::OpenWithRetry(s.open, s.close, contactFile.c_str(), 'r')) {
    Message(344);
    return false;
  }
  auto record = std::make_unique<ContactRecord>();
  int count = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!store::GetContactInUse(get, record.get(), keys[i])) continue;  // a free slot
    ComposeDisplayName(*record, c_.nameOrder);
    ContactListItem* row = Row(*record);
    if (device && groupKey >= 1 && groupKey <= lst::kMaxGroupMembers) {
      int32_t kind = record->GroupDestinationKinds[groupKey - 1];
      if (kind == 1 || kind == 2 || kind == 5) row->Image = kind - 1;
    }
    row->Image = ImageOf(images, row->ItemKey, row->Image);
    rows.push_back(row);
    ++count;
  }
  if (n > 0) s.close();
  if (c_.counter) c_.counter(CounterText(prefix, count, limit));
  return true;
}

bool ListFiller::FillGroupList(const std::string& groupFile, const std::string& bookName,
                               const std::string& contactFile,
                               std::vector<ContactListItem*>& rows) {
  std::vector<std::pair<std::string, int32_t>> groups;
  std::string prefix, format;
  bool deviceGroups = false;
  {
    LangModule lang(c_.moduleFolder);
    if (lang.ok()) {
      prefix = lang.Text(nullptr, 368);
      deviceGroups = groupFile == lang.Text(nullptr, 151);
      if (c_.pick) format = lang.Text(nullptr, 243);
    }
  }
  std::vector<std::string> readings;
  if (!ReadGroupNodes(groupFile, groups, &readings)) return false;
  int limit = deviceGroups && c_.firFlag == 1 ? 50 : 200;
  int32_t ignored = 0;
  destinations::SelectionState none;
  destinations::SelectionKeeper keeper(c_.moduleFolder, c_.selection ? *c_.selection : none,
                                       c_.owner, c_.helpSuppressed ? *c_.helpSuppressed : ignored);
  std::string groupScratch = destinations::SelectionScratchFile::GroupsPath();
  for (size_t i = 0; i < groups.size(); ++i) {
    const auto& [name, key] = groups[i];
    auto* row = new ContactListItem;
    row->ItemName = name;
    row->ItemFurigana = readings[i];
    row->ItemKey = key;
    int capability = keeper.GetGroupMemberCapability(key, groupFile, contactFile);
    row->Image = capability < 0 ? 4 : capability;
    if (c_.pick && c_.selection != nullptr) {
      keeper.UpdateGroupScratchImage(key, capability, bookName);
      ProfileSnapshot snap(groupScratch.c_str());
      for (int i = 0; i < c_.selection->m_nGroupSelEntryCount; ++i) {
        std::string s = destinations::SectionName(format, i);
        if (snap.Get(s.c_str(), "Address Book: ") == bookName &&
            snap.GetInt(s.c_str(), "Group Key: ") == key) {
          row->Image = snap.GetInt(s.c_str(), "Image: ");
          break;
        }
      }
    }
    rows.push_back(row);
  }
  if (c_.counter) c_.counter(CounterText(prefix, static_cast<int>(groups.size()), limit));
  return true;
}

bool ListFiller::ReadGroupNodes(const std::string& groupFile,
                                std::vector<std::pair<std::string, int32_t>>& groups,
                                std::vector<std::string>* readings) {
  Session s;
  store::GetGroupNameFn name = nullptr;
  if (!Begin(s, 349, [&](const Session& b) {
        name = b.Bind<store::GetGroupNameFn>("GetGroupName");
        return name != nullptr;
      }))
    return false;
  if (!store::OpenWithRetry(s.open, s.close, groupFile.c_str(), 'r')) return true;
  char text[65] = {}, reading[65] = {};
  int32_t key = 0;
  while (name(text, &key, reading) == store::kDone) {
    groups.emplace_back(text, key);
    if (readings != nullptr) readings->emplace_back(reading);
    std::memset(text, 0, sizeof text);
    std::memset(reading, 0, sizeof reading);
  }
  s.close();
  return true;
}

}  // namespace lst::core
