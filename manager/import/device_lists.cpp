/*
 * Reads two text lists and turns them into store entries: first the group list, whose lines become
 * stored groups and per-member group memberships, then the contact list, whose lines become
 * ContactRecords. The group pass must run first, because each contact finds its group kinds and
 * group keys in the shared Tables by its member number (field 34). A contact that belongs to
 * groups is stored once per distinct group key, and one that belongs to none is stored once with
 * key 0. The Remove guard deletes each list that was selected for reading on every exit, including
 * an allocation failure.
 */
#include "manager/import/device_lists.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/blank_text.h"

#include "manager/import/import.h"
#include "platform/wintypes.h"

namespace lst::mngr {
namespace {

constexpr size_t kGroupFields = 9;
constexpr size_t kContactFields = 35;
// Group keys run from 1 to kMaxGroups, and a contact's GroupDestinationKinds is indexed by key -
// 1.
constexpr int kMaxGroups = kMaxGroupsPerBook;

// An empty or non-numeric field gives 0, so a contact line with no member number matches member 0.
int32_t ToInt(const std::string& s) {
  return static_cast<int32_t>(std::strtol(s.c_str(), nullptr, 10));
}

// Casting through uint32_t keeps a negative a from sign-extending into the low half; for example
// (1, 2) becomes 0x0000000100000002.
uint64_t PairKey(int32_t a, int32_t b) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// Lines of at most maxLine bytes (without the line end); longer lines are
// skipped whole.
class LineReader {
 public:
  // The file is opened in binary mode, so CRLF lines keep their '\r' until Next removes it.
  LineReader(const std::string& path, size_t maxLine)
      : in_(path, std::ios::binary), max_(maxLine) {}
  bool ok() const { return static_cast<bool>(in_); }
  // Next line that fits; false at the end.
  bool Next(std::string& line) {
    // The length test runs after the '\r' is removed, so with maxLine 2047 a CRLF line of 2047
    // text bytes is kept and a 2048-byte one is skipped.
    while (std::getline(in_, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() <= max_) return true;
    }
    return false;
  }

 private:
  std::ifstream in_;
  size_t max_;
};

struct Membership {
  int32_t group;
  // Set to 5 when the same member is listed in the same group with two different kinds.
  int32_t kind;
  int32_t key;
};

// The tables of one import.
struct Tables {
  std::vector<int32_t> groupNumbers;                // position + 1 is the store key
  std::unordered_map<int32_t, int32_t> keyOfGroup;  // group number -> key
  std::unordered_set<int32_t> droppedGroups;        // beyond the 200th
  std::unordered_map<int32_t, std::vector<Membership>> memberships;  // by member number
  std::unordered_map<int32_t, std::vector<int32_t>> pairs;           // member -> keys in order
  std::unordered_map<uint64_t, size_t> membershipIndex;              // (member, group) -> index
};

// Keeps one membership per (member, group) pair; for example, member 7 listed in group 3 first
// with kind 1 and then with kind 2 ends with kind 5, and a repeat with the same kind changes
// nothing.
void AddMembership(Tables& t, int32_t member, int32_t group, int32_t kind, int32_t key) {
  auto [it, added] = t.membershipIndex.emplace(PairKey(member, group), 0);
  auto& list = t.memberships[member];
  if (!added) {
    Membership& m = list[it->second];
    if (m.kind != kind) m.kind = 5;
    return;
  }
  // The placeholder index 0 becomes the position push_back is about to use, so a later duplicate
  // finds this entry.
  it->second = list.size();
  list.push_back({group, kind, key});
}

// Only drops a key equal to the last one, so 1,1,2,1 is kept as 1,2,1; the contact pass removes
// the remaining repeats.
void AddPair(Tables& t, int32_t member, int32_t key) {
  auto& keys = t.pairs[member];
  if (keys.empty() || keys.back() != key) keys.push_back(key);
}

// Changes text in place before the copy into the fixed-size buffer dst.
void TextField(char* dst, size_t size, std::string& text) {
  UnescapeSeparator(text);
  CopyField(dst, size, text);
}

}  // namespace

// v[0] to v[12] are fields 18 to 30; with convert, device numbering is mapped and any unlisted
// value becomes 0, for example LineSelection maps 0 to 2, 1 to 0, 2 to 1 and 7 to 0.
void MapSendingOptions(const int32_t v[13], bool convert, ContactRecord* r) {
  auto keep01 = [](int32_t x) { return static_cast<uint8_t>(x == 0 || x == 1 ? x : 0); };
  if (convert) {
    r->OverseaCalls = keep01(v[0]);
    r->ErrorCorrectionMode = v[1] == 1 ? 0 : v[1] == 2 ? 1 : 0;
    r->PrintTransmissionReport = keep01(v[2]);
    r->Attenuation = v[3] == 0 ? 0 : 1;
    r->ShortProtocol = keep01(v[4]);
    r->TransmissionType = v[6] == 1 ? 0 : v[6] == 0 ? 1 : 0;
    r->LineSelection = v[7] == 0 ? 2 : v[7] == 1 ? 0 : v[7] == 2 ? 1 : 0;
    r->FaxMode = v[8] == 2 ? 1 : 0;
  } else {
    // Raw values are cut to 8 bits, so 256 would become 0.
    r->OverseaCalls = static_cast<uint8_t>(v[0]);
    r->ErrorCorrectionMode = static_cast<uint8_t>(v[1]);
    r->PrintTransmissionReport = static_cast<uint8_t>(v[2]);
    r->Attenuation = static_cast<uint8_t>(v[3]);
    r->ShortProtocol = static_cast<uint8_t>(v[4]);
    r->TransmissionType = static_cast<uint8_t>(v[6]);
    r->LineSelection = static_cast<uint8_t>(v[7]);
    r->FaxMode = static_cast<uint8_t>(v[8]);
  }
  r->LineMonitor = static_cast<uint8_t>(v[5]);
  r->OptionType = static_cast<uint8_t>(v[9]);
  // Resolution maps 1..3 to 0..2 and Compression maps 1..4 to 0..3; for PageWidth, 40, 140 and 30
  // give 0, 1 and 2, and anything else gives 0.
  r->Resolution = (v[10] >= 1 && v[10] <= 3) ? v[10] - 1 : 0;
  r->Compression = (v[11] >= 1 && v[11] <= 4) ? v[11] - 1 : 0;
  r->PageWidth = v[12] == 40 ? 0 : v[12] == 140 ? 1 : v[12] == 30 ? 2 : 0;
}

int ImportDeviceBookLists(ImportContext& ctx, const ListImportOptions& o) {
  // The lists hold personal data and fax passwords: gone on every path.
  struct Remove {
    const ListImportOptions& o;
    ~Remove() {
      if (o.readGroups) ::unlink(o.groupList.c_str());
      if (o.readContacts) ::unlink(o.contactList.c_str());
    }
  } remove{o};
  try {
    Tables t;
    // Longer group lines are skipped whole: 1047 bytes for the device variant and 2047 otherwise.
    const size_t groupLineMax = o.variant == ListVariant::Device ? 1047 : 2047;
    bool groupLinesRead = false;
    bool warned = false;
    if (o.readGroups) {
      LineReader groups(o.groupList, groupLineMax);
      std::string line, f[kGroupFields];
      // A group list that fails to open is skipped without a box, unlike the contact list.
      while (groups.ok() && groups.Next(line)) {
        // Fields 1 to 8 make the membership; the reading (field 9) is needed only
        // for a group not seen before.
        if (!CutFields(line, kGroupFields - 1, f) || f[1].empty()) continue;
        groupLinesRead = true;
        // Fields 6, 7 and 8 hold the member number, the kind and the group number.
        int32_t member = ToInt(f[5]), kind = ToInt(f[6]), group = ToInt(f[7]);
        if (t.droppedGroups.count(group) != 0) continue;
        auto known = t.keyOfGroup.find(group);
        if (known != t.keyOfGroup.end()) {
          AddMembership(t, member, group, kind, known->second);
          AddPair(t, member, known->second);
          continue;
        }
        // A new group needs the ninth field (its reading); a short first line is skipped, and a
        // later full line for the same group can still create it.
        if (!CutFields(line, kGroupFields, f)) continue;
        int32_t key = static_cast<int32_t>(t.groupNumbers.size()) + 1;
        // Keys follow first appearance: the 201st distinct group would get key 201, so it is
        // dropped, and the warning box appears only once per import.
        if (key > kMaxGroups) {
          // The first 200 groups stay; the others and their memberships are left
          // out, and the contacts are still imported.
          t.droppedGroups.insert(group);
          if (!warned) ctx.Box(210, MB_ICONWARNING | MB_TASKMODAL);
          warned = true;
          continue;
        }
        char name[65] = {}, reading[65] = {}, extra[8] = {};
        TextField(name, sizeof name, f[1]);
        TextField(reading, sizeof reading, f[8]);
        CopyField(extra, sizeof extra, f[7]);
        // A failed store ends the import with 0 before the group enters the tables.
        if (!ctx.writer.StoreImportedGroup(o.groupFile.c_str(), name, key, reading, extra))
          return 0;
        t.groupNumbers.push_back(group);
        t.keyOfGroup.emplace(group, key);
        AddMembership(t, member, group, kind, key);
        AddPair(t, member, key);
      }
    }

    bool stored = false;
    if (o.readContacts) {
      LineReader contacts(o.contactList, 2047);
      if (!contacts.ok()) {
        ctx.Box(344, MB_ICONERROR | MB_TASKMODAL);
        return 0;
      }
      std::string line, f[kContactFields];
      ContactRecord r;
      // The record is cleared for each line, so no group kinds or texts carry over from the
      // previous contact.
      while (contacts.Next(line)) {
        std::memset(&r, 0, sizeof r);
        if (!CutFields(line, kContactFields, f)) continue;
        TextField(r.Furigana, sizeof r.Furigana, f[0]);
        TextField(r.FirstName, sizeof r.FirstName, f[1]);
        TextField(r.LastName, sizeof r.LastName, f[2]);
        // Unless skipNameTest is set, a contact is skipped when both names are empty or when
        // either name is blank.
        if (!o.skipNameTest && ((r.FirstName[0] == '\0' && r.LastName[0] == '\0') ||
                                lst::IsBlankField(r.FirstName) || lst::IsBlankField(r.LastName)))
          continue;
        TextField(r.CompanyName, sizeof r.CompanyName, f[3]);
        TextField(r.DepartmentName, sizeof r.DepartmentName, f[4]);
        TextField(r.FirstFaxNumber, sizeof r.FirstFaxNumber, f[5]);
        TextField(r.SecondFaxNumber, sizeof r.SecondFaxNumber, f[6]);
        TextField(r.EmailAddress, sizeof r.EmailAddress, f[7]);
        TextField(r.Notes, sizeof r.Notes, f[8]);
        TextField(r.Prefix, sizeof r.Prefix, f[9]);
        TextField(r.Suffix, sizeof r.Suffix, f[10]);
        // The display name is read to kDisplayNameReadBytes, not to the whole field.
        TextField(r.DisplayName, kDisplayNameReadBytes + 1, f[11]);
        // Nothing to address and nothing to show: not a contact.
        if (r.FirstName[0] == '\0' && r.LastName[0] == '\0' && r.DisplayName[0] == '\0' &&
            r.FirstFaxNumber[0] == '\0' && r.SecondFaxNumber[0] == '\0' &&
            r.EmailAddress[0] == '\0')
          continue;
        ComposeDisplayName(&r);
        if (std::strcmp(r.DisplayName, " ") == 0) continue;
        TextField(r.OneTouchId, sizeof r.OneTouchId, f[12]);
        TextField(r.SubAddress, sizeof r.SubAddress, f[13]);
        TextField(r.SenderIdentification, sizeof r.SenderIdentification, f[14]);
        r.UseSubAddSID = (r.SubAddress[0] != '\0' || r.SenderIdentification[0] != '\0') ? 1 : 0;
        TextField(r.Sep, sizeof r.Sep, f[15]);
        TextField(r.Password, sizeof r.Password, f[16]);
        int32_t options[13];
        for (int i = 0; i < 13; ++i) options[i] = ToInt(f[17 + i]);
        MapSendingOptions(options, o.convertOptions, &r);
        TextField(r.SecurityField1, sizeof r.SecurityField1, f[30]);
        TextField(r.SecurityPassword, sizeof r.SecurityPassword, f[31]);
        TextField(r.SecurityField3, sizeof r.SecurityField3, f[32]);
        int32_t member = ToInt(f[33]);
        r.UseDeviceSettings = static_cast<uint8_t>(ToInt(f[34]));
        auto ms = t.memberships.find(member);
        if (ms != t.memberships.end())
          for (const Membership& m : ms->second)
            if (m.key >= 1 && m.key <= kMaxGroups) r.GroupDestinationKinds[m.key - 1] = m.kind;

        // Removes repeated keys but keeps the first order, so pairs 1,2,1 give 1,2.
        std::vector<int32_t> keys;
        if (groupLinesRead) {
          auto p = t.pairs.find(member);
          if (p != t.pairs.end())
            for (int32_t k : p->second)
              if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
        }
        int rc = 1;
        if (keys.empty()) {
          rc = ctx.writer.StoreImportedContact(o.contactFile.c_str(), &r, 0, 2);
        } else {
          // The first store of a contact passes 2 and each further group key passes 4; the loop
          // stops at the first result other than 1.
          for (size_t i = 0; i < keys.size() && rc == 1; ++i)
            rc =
                ctx.writer.StoreImportedContact(o.contactFile.c_str(), &r, keys[i], i == 0 ? 2 : 4);
        }
        // A writer result of 2 ends the import with success, and the remaining lines are not read.
        if (rc == 2) return 1;
        if (rc != 1) return 0;
        stored = true;
      }
    }
    // The FTP variant reports success even when no contact was stored.
    if (o.variant == ListVariant::Ftp) return 1;
    return (stored || o.engineResultSaysDone) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    ctx.Box(101, MB_ICONERROR | MB_TASKMODAL);
    return 0;
  }
}

}  // namespace lst::mngr
