// The store on a damaged book: a contact file and a group file built from the
// input are opened, enumerated, searched and written to.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "common/store_api.h"
#include "fuzz/fuzz_util.h"
#include "fuzz/record_check.h"
#include "platform/dynlib.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "store/store_files.h"

namespace st = lst::store;

namespace {

constexpr const char* kContacts = "PublicConDB";
constexpr const char* kGroups = "PublicGrpDB";

struct Store {
  st::OpenFn open;
  st::CloseFn close;
  st::GetContactCountFn contactCount;
  st::GetGroupCountFn groupCount;
  st::PopulateContactFn populate;
  st::GetContactFn getContact;
  st::RetriveOneTouchIdFn oneTouch;
  st::RetrivePublicOneTouchIdFn publicOneTouch;
  st::GetGroupNameFn groupName;
  st::GetFirstContactFn firstContact;
  st::GetNextContactFn nextContact;
  st::FindByPersonFn findByPerson;
  st::FindDetailContactFn findDetail;
  st::AddNewContactFn addContact;
  st::DeleteContactFn deleteContact;
  st::AddNewGroupFn addGroup;
  st::RetriveNewGroupKeyFn newGroupKey;
};

template <typename F>
F Bind(HMODULE m, const char* name) {
  F f = GetProc<F>(m, name);
  FUZZ_CHECK(f != nullptr);
  return f;
}

const Store& Lib() {
  static const Store s = [] {
    lst::fuzz::UseStagedInstall();
    HMODULE m = LoadLibrary((std::string(LISTARA_STAGE_DIR) + "/Common/lststore.so").c_str());
    FUZZ_CHECK(m != nullptr);
    return Store{Bind<st::OpenFn>(m, "Open"),
                 Bind<st::CloseFn>(m, "Close"),
                 Bind<st::GetContactCountFn>(m, "GetContactCount"),
                 Bind<st::GetGroupCountFn>(m, "GetGroupCount"),
                 Bind<st::PopulateContactFn>(m, "PopulateContact"),
                 Bind<st::GetContactFn>(m, "GetContact"),
                 Bind<st::RetriveOneTouchIdFn>(m, "RetriveOneTouchId"),
                 Bind<st::RetrivePublicOneTouchIdFn>(m, "RetrivePublicOneTouchId"),
                 Bind<st::GetGroupNameFn>(m, "GetGroupName"),
                 Bind<st::GetFirstContactFn>(m, "GetFirstContact"),
                 Bind<st::GetNextContactFn>(m, "GetNextContact"),
                 Bind<st::FindByPersonFn>(m, "FindByPerson"),
                 Bind<st::FindDetailContactFn>(m, "FindDetailContact"),
                 Bind<st::AddNewContactFn>(m, "AddNewContact"),
                 Bind<st::DeleteContactFn>(m, "DeleteContact"),
                 Bind<st::AddNewGroupFn>(m, "AddNewGroup"),
                 Bind<st::RetriveNewGroupKeyFn>(m, "RetriveNewGroupKey")};
  }();
  return s;
}

// A file of a header and records: the header from the input (cut short when
// asked), then the rest of the input laid into records (the last one cut short
// when asked).  Header bytes the input leaves out are `fill`.
std::string Book(std::string_view bytes, size_t headerSize, size_t recordSize, uint8_t fill,
                 bool shortHeader, bool shortRecord) {
  std::string file(bytes.substr(0, headerSize));
  if (shortHeader) return file;
  file.resize(headerSize, static_cast<char>(fill));
  bytes.remove_prefix(std::min(bytes.size(), headerSize));
  while (!bytes.empty()) {
    std::string rec(bytes.substr(0, recordSize));
    bytes.remove_prefix(rec.size());
    if (!shortRecord) rec.resize(recordSize, '\0');
    file += rec;
  }
  return file;
}

bool CountInRange(int32_t n, int32_t max) { return n >= 0 && n <= max; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Store& s = Lib();
  static const std::string folder = lst::fuzz::UseStagedInstall();
  lst::fuzz::Input in(data, size);
  lst::fuzz::UseCodePageOf(in.Byte());
  const uint8_t flags = in.Byte();
  const uint8_t fill = in.Byte() & 1;  // 1 marks every slot used
  const size_t contactBytes = in.Word();
  std::string search = in.Text();
  std::string_view rest = in.Rest();
  std::string_view contactPart = rest.substr(0, contactBytes);
  std::string_view groupPart = rest.substr(contactPart.size());
  const std::string contactPath = folder + kContacts, groupPath = folder + kGroups;
  std::string cf = Book(contactPart, sizeof(st::ContactFileHeader),
                        sizeof(st::StoredContactRecord), fill, flags & 1, flags & 2);
  std::string gf = Book(groupPart, sizeof(st::GroupFileHeader), sizeof(st::GroupRecord), fill,
                        flags & 4, flags & 8);
  lst::fuzz::WriteFile(contactPath, cf.data(), cf.size());
  lst::fuzz::WriteFile(groupPath, gf.data(), gf.size());

  // Reading the contact book.
  std::vector<int32_t> keys;
  if (s.open(kContacts, 'r') == st::kDone) {
    (void)s.contactCount();
    ContactRecord r;
    for (int i = 0; i <= st::kMaxSlots; ++i) {
      std::memset(&r, 0, sizeof r);
      int32_t key = s.populate(&r, 1);
      if (key <= 0) break;
      FUZZ_CHECK(key <= st::kLargeBookSlots);
      lst::fuzz::CheckRecord(r);
      keys.push_back(key);
    }
    for (int32_t key : keys) {
      std::memset(&r, 0, sizeof r);
      r.ContactKey = key;
      s.getContact(&r);
      lst::fuzz::CheckRecord(r);
    }
    for (auto next : {s.oneTouch, s.publicOneTouch}) {
      for (int i = 0; i <= st::kMaxSlots; ++i) {
        std::memset(&r, 0, sizeof r);
        if (next(&r) != st::kDone) break;
        lst::fuzz::CheckRecord(r);
      }
    }
  }
  s.close();

  // Searching it (the search opens the files itself).
  auto batch = std::make_unique<FindResultBatch>();
  for (int i = 0; i < 3; ++i) {
    std::memset(batch.get(), 0, sizeof *batch);
    if (s.findByPerson(search.c_str(), "", "", batch.get(), kContacts) != st::kDone) break;
    lst::fuzz::CheckResult(*batch);
    if (batch->ContactKey == 0) break;
  }
  FindCriterion crit[2] = {};
  static const char* const kLabels[] = {"Name", "Fax", "E-mail", "First Name", "Last Name",
                                        "Company", "Furigana", "Department"};
  std::strcpy(crit[0].Label, kLabels[(flags >> 3) % 8]);
  lst::cp::BoundedCopy(crit[0].Value, sizeof crit[0].Value, search.c_str());
  crit[0].MatchMode = flags >> 6;
  crit[0].Next = nullptr;
  std::memset(batch.get(), 0, sizeof *batch);
  if (s.findDetail(crit, 1, batch.get(), kContacts) == st::kDone)
    lst::fuzz::CheckResult(*batch);
  s.close();

  // Reading the group book.
  if (s.open(kGroups, 'r') == st::kDone) {
    (void)s.groupCount();
    char name[65], reading[65], reserved[8];
    int32_t key = 0;
    std::vector<int32_t> groups;
    for (int i = 0; i <= lst::kMaxGroupsPerBook; ++i) {
      if (s.groupName(name, &key, reading) != st::kDone) break;
      FUZZ_CHECK(std::memchr(name, 0, sizeof name) && std::memchr(reading, 0, sizeof reading));
      groups.push_back(key);
    }
    for (int32_t g : groups) {
      int32_t n = s.firstContact(g);
      if (n < 0) continue;
      FUZZ_CHECK(n <= lst::kMaxGroupMembers);
      std::vector<int32_t> members(lst::kMaxGroupMembers);
      if (s.nextContact(g, members.data(), reading, reserved) == st::kDone)
        FUZZ_CHECK(std::memchr(reading, 0, sizeof reading));
    }
  }
  s.close();

  // Writing to it: the counts stay within the book.
  if (flags & 16) {
    if (s.open(kContacts, 'w') == st::kDone) {
      ContactRecord r = {};
      std::strcpy(r.FirstName, "Fuzz");
      std::strcpy(r.FirstFaxNumber, "0123");
      // A damaged count stays as it is until an update moves it into the book.
      if (s.addContact(&r, 0, st::kAddContact, kContacts) == st::kDone) {
        FUZZ_CHECK(CountInRange(s.contactCount(), st::kMaxSlots));
        if (s.deleteContact(0, r.ContactKey) == st::kDone)
          FUZZ_CHECK(CountInRange(s.contactCount(), st::kMaxSlots));
      }
    }
    s.close();
  }
  if (flags & 32) {
    if (s.open(kGroups, 'w') == st::kDone) {
      int32_t key = s.newGroupKey();
      if (key > 0) {
        FUZZ_CHECK(key <= lst::kMaxGroupsPerBook);
        if (s.addGroup("fuzz", key, kGroups, st::kCreateGroup, "", "") == st::kDone)
          FUZZ_CHECK(CountInRange(s.groupCount(), lst::kMaxGroupsPerBook));
      }
    }
    s.close();
  }
  return 0;
}
