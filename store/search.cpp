// The detail search and the search by person over one book's contact file.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "store/frame.h"

namespace lst::store {
namespace {

constexpr int kLabelMissing = -11;  // the language module failed to load for a label
constexpr int64_t kSearchFailed = kNoMemory;

// Label strings in the order of the field types 1 to 8.
constexpr unsigned kLabelStrings[8] = {119, 68, 69, 139, 140, 130, 239, 141};

struct Field {
  const char* text;
  size_t size;
};

Field SelectField(const StoredContactRecord& rec, int type) {
  switch (type) {
    case 1: return {rec.DisplayName, sizeof rec.DisplayName};
    case 2: return {rec.FirstFaxNumber, sizeof rec.FirstFaxNumber};
    case 3: return {rec.EmailAddress, sizeof rec.EmailAddress};
    case 4: return {rec.FirstName, sizeof rec.FirstName};
    case 5: return {rec.LastName, sizeof rec.LastName};
    case 6: return {rec.CompanyName, sizeof rec.CompanyName};
    case 7: return {rec.Furigana, sizeof rec.Furigana};
    case 8: return {rec.DepartmentName, sizeof rec.DepartmentName};
    default: return {"", 1};
  }
}

// The field's text, terminated, in a buffer of 194 bytes (the widest field).
struct FieldCopy {
  explicit FieldCopy(Field f) { CopyTextField(buf, sizeof buf, f.text, f.size); }
  char buf[194];
};

// How a value occurs in a text: 2 when an occurrence ends the text, 1 when the
// text begins with it (as far as the mode asks), 0 otherwise.
int ClassifyMatchPosition(const char* text, const char* occurrence, const char* value,
                          int mode) {
  const size_t valueLen = std::strlen(value);
  const char* end = text + std::strlen(text);
  if (occurrence + valueLen == end) {
    if (occurrence != text || mode == kMatchEndsWith) return 2;
    return mode <= kMatchBeginsWith ? 1 : 0;
  }
  if (occurrence == text && mode == kMatchBeginsWith) return 1;
  // Later occurrences, each searched from the character after the previous one.
  for (;;) {
    if (*occurrence == '\0') return 0;
    const char* next = lst::cp::FindMb(lst::cp::CharNext(occurrence), value);
    if (next == nullptr) return 0;
    if (next + valueLen == end) return 2;
    occurrence = next;
  }
}

// One criterion as the scan uses it: its field type, looked up once per call,
// and its value, lower-cased in the caller's node the first time a pattern test
// needs it.
struct Criterion {
  FindCriterion* node;
  int fieldType = -1;  // -1: not looked up yet
  bool lowered = false;
  char value[261] = {};
};

bool MatchFieldExact(Field field, const Criterion& c) {
  FieldCopy copy(field);
  return lst::cp::CompareNoCase(copy.buf, c.value) == 0;
}

bool MatchFieldPattern(Field field, Criterion& c, int mode) {
  if (!c.lowered) {
    lst::cp::LowerInPlace(c.value);
    // Folding keeps the length: the node's value comes back lower-cased.
    std::memcpy(c.node->Value, c.value, std::strlen(c.value));
    c.lowered = true;
  }
  FieldCopy copy(field);
  lst::cp::LowerInPlace(copy.buf);
  const char* occurrence = lst::cp::FindMb(copy.buf, c.value);
  if (occurrence == nullptr) return false;
  switch (mode) {
    case kMatchContains: return true;
    case kMatchBeginsWith: return ClassifyMatchPosition(copy.buf, occurrence, c.value, mode) == 1;
    case kMatchEndsWith: return ClassifyMatchPosition(copy.buf, occurrence, c.value, mode) == 2;
    default: return false;
  }
}

// Field types of the labels, read once per call on first use.
class FieldLabels {
 public:
  explicit FieldLabels(LangSession& lang) : lang_(lang) {}
  // 0..8, or -11 when the language module cannot be loaded.
  int TypeOf(const char (&label)[256]) {
    if (!loaded_) {
      if (!lang_.Load(true)) return kLabelMissing;
      for (int i = 0; i < 8; ++i) labels_[i] = lang_.String(kLabelStrings[i]);
      loaded_ = true;
    }
    const std::string_view text(label, strnlen(label, sizeof label));
    for (int i = 0; i < 8; ++i) {
      if (labels_[i] == text) return i + 1;
    }
    return 0;
  }

 private:
  LangSession& lang_;
  bool loaded_ = false;
  std::string labels_[8];
};

// 1 when every criterion holds, 0 when one fails, -11 without labels.
int MatchAll(const StoredContactRecord& rec, std::vector<Criterion>& criteria,
             FieldLabels& labels) {
  for (Criterion& c : criteria) {
    if (c.fieldType < 0) {
      c.fieldType = labels.TypeOf(c.node->Label);
      if (c.fieldType < 0) return kLabelMissing;
    }
    const Field field = SelectField(rec, c.fieldType);
    const int mode = c.node->MatchMode;
    const bool holds =
        mode == kMatchEquals ? MatchFieldExact(field, c) : MatchFieldPattern(field, c, mode);
    if (!holds) return 0;
  }
  return 1;
}

// Walks the slots in use of the open contact file from *pos on; test returns 1
// for a hit, 0 to go on, a negative value to stop with it.  Result: 1 with *pos
// after the hit, 0 at the end, or the negative value.
template <typename Test>
int ScanUsedSlots(int64_t* pos, StoredContactRecord* hit, Test test) {
  StoreStream& stream = State().stream;
  ContactFileHeader header;
  switch (ReadContactHeader(stream, header)) {
    case IoResult::Ok: break;
    case IoResult::End: return 0;  // a new, empty file holds no records
    case IoResult::Error: return kSearchFailed;
  }
  RecordScanner<StoredContactRecord> scan(stream, *pos);
  const int first = int((*pos - kFirstSlotPos) / int64_t(sizeof(StoredContactRecord))) + 1;
  for (int slot = first; slot <= kMaxSlots; ++slot) {
    if (header.Used[slot - 1] != 1) continue;
    scan.SkipTo(SlotPosition(slot));
    const StoredContactRecord* rec = scan.Next();
    if (rec == nullptr) break;
    int r = test(*rec);
    if (r < 0) return r;
    if (r > 0) {
      *hit = *rec;
      *pos = SlotPosition(slot) + int64_t(sizeof(StoredContactRecord));
      return 1;
    }
  }
  return 0;
}

// Fills the batch's GroupNames, GroupKeys and GroupCount with the groups of the
// book that list the hit (at most 400 entries).
void CollectContactGroups(LangSession& lang, FindResultBatch& batch, const char* contactFile) {
  batch.GroupCount = 0;
  char groupFile[kPartnerNameSize] = "";
  MapContactFileToGroupFile(lang, contactFile, groupFile);
  if (!lang.Load()) return;
  StoreStream groups;
  if (!groups.OpenFile(StoreFilePath(lang, groupFile), StoreStream::Access::ReadOnly)) return;
  RecordScanner<GroupRecord> scan(groups, kFirstGroupPos);
  int count = 0;
  while (const GroupRecord* rec = scan.Next()) {
    for (int32_t member : rec->Members) {
      if (member != batch.ContactKey) continue;
      if (count == kMaxGroupMembers) break;
      CopyText(batch.GroupNames[count], rec->Name);
      batch.GroupKeys[count] = rec->Key;
      ++count;
    }
  }
  batch.GroupCount = count;
}

// The fields both searches hand back.
void CopyHit(const StoredContactRecord& rec, FindResultBatch& batch) {
  CopyText(batch.FirstName, rec.FirstName);
  CopyText(batch.LastName, rec.LastName);
  CopyTextField(batch.DisplayName, kDisplayNameReadBytes + 1, rec.DisplayName,
                sizeof rec.DisplayName);
  CopyText(batch.CompanyName, rec.CompanyName);
  CopyText(batch.DepartmentName, rec.DepartmentName);
  CopyText(batch.FirstFaxNumber, rec.FirstFaxNumber);
  CopyText(batch.SecondFaxNumber, rec.SecondFaxNumber);
  CopyText(batch.EmailAddress, rec.EmailAddress);
  CopyText(batch.Notes, rec.Notes);
  batch.ContactKey = rec.ContactKey;
}

// The criteria list as count nodes; false when the list is shorter than count.
bool TakeCriteria(FindCriterion* list, int32_t count, std::vector<Criterion>& out) {
  if (count < 0) return false;
  FindCriterion* node = list;
  for (int32_t i = 0; i < count; ++i) {
    if (node == nullptr) return false;
    Criterion c;
    c.node = node;
    CopyTextField(c.value, sizeof c.value, node->Value, sizeof node->Value);
    out.push_back(c);
    node = node->Next;
  }
  return true;
}

int32_t FindDetail(FindCriterion* list, int32_t count, FindResultBatch* batch,
                   const char* contactFile) {
  StoreState& state = State();
  if (state.findDetailPos < 0) return kNoMemory;
  std::vector<Criterion> criteria;
  if (batch == nullptr || contactFile == nullptr ||
      strnlen(contactFile, sizeof batch->ContactFile) >= sizeof batch->ContactFile ||
      !TakeCriteria(list, count, criteria)) {
    state.findDetailPos = kSearchFailed;
    return kNoMemory;
  }
  LangSession lang;
  FieldLabels labels(lang);
  StoredContactRecord hit;
  int r = ScanUsedSlots(&state.findDetailPos, &hit, [&](const StoredContactRecord& rec) {
    return MatchAll(rec, criteria, labels);
  });
  if (r < 0) {
    state.findDetailPos = kSearchFailed;
    return kNoMemory;
  }
  if (r == 0) {
    state.findDetailPos = kFirstSlotPos;
    return kEnd;
  }
  if (hit.DisplayName[0] == '\0') {
    ComposeDisplayName(hit.DisplayName, kDisplayNameReadBytes + 1, hit.Prefix, sizeof hit.Prefix,
                       hit.FirstName, sizeof hit.FirstName, hit.LastName, sizeof hit.LastName,
                       hit.Suffix, sizeof hit.Suffix);
  }
  CopyHit(hit, *batch);
  CopyText(batch->Furigana, hit.Furigana);
  if (batch->ContactKey != 0) {
    CollectContactGroups(lang, *batch, contactFile);
    lst::cp::BoundedCopy(batch->ContactFile, sizeof batch->ContactFile, contactFile);
  }
  return kDone;
}

// Match modes of the search by person, by the keys given.
enum PersonMode {
  kAllThree = 1,
  kNameOnly = 2,
  kFaxOnly = 3,
  kMailOnly = 4,
  kNameAndFax = 5,
  kFaxAndMail = 6,
  kNameAndMail = 7,
};

int ChoosePersonMode(bool name, bool fax, bool mail) {
  if (name && fax && mail) return kAllThree;
  if (name && fax) return kNameAndFax;
  if (name && mail) return kNameAndMail;
  if (name) return kNameOnly;
  if (fax && mail) return kFaxAndMail;
  if (fax) return kFaxOnly;
  if (mail) return kMailOnly;
  return 0;
}

int32_t FindPerson(const char* firstName, const char* faxNumber, const char* emailAddress,
                   FindResultBatch* batch, const char* contactFile) {
  StoreState& state = State();
  if (state.findByPersonPos < 0 || batch == nullptr) return kNoMemory;
  if (state.findByPersonPos == kFirstSlotPos) {
    if (firstName) lst::cp::BoundedCopy(batch->FirstName, sizeof batch->FirstName, firstName);
    if (faxNumber) {
      lst::cp::BoundedCopy(batch->FirstFaxNumber, sizeof batch->FirstFaxNumber, faxNumber);
    }
    if (emailAddress) {
      lst::cp::BoundedCopy(batch->EmailAddress, sizeof batch->EmailAddress, emailAddress);
    }
    const int mode = ChoosePersonMode(firstName != nullptr, faxNumber != nullptr,
                                      emailAddress != nullptr);
    if (mode == 0) {
      // No key: nothing to look for.
      state.findByPersonMode = 0;
      return kEnd;
    }
    state.findByPersonMode = mode;
  }
  // The batch holds the keys of the search under way.
  FieldCopy name({batch->FirstName, sizeof batch->FirstName});
  FieldCopy fax({batch->FirstFaxNumber, sizeof batch->FirstFaxNumber});
  FieldCopy mail({batch->EmailAddress, sizeof batch->EmailAddress});
  const int mode = state.findByPersonMode;
  const bool useName = mode == kAllThree || mode == kNameOnly || mode == kNameAndFax ||
                       mode == kNameAndMail;
  const bool useFax = mode == kAllThree || mode == kFaxOnly || mode == kNameAndFax ||
                      mode == kFaxAndMail;
  const bool useMail = mode == kAllThree || mode == kMailOnly || mode == kFaxAndMail ||
                       mode == kNameAndMail;
  auto same = [](Field field, const FieldCopy& key) {
    FieldCopy copy(field);
    return lst::cp::CompareNoCase(copy.buf, key.buf) == 0;
  };
  StoredContactRecord hit;
  int r = 0;
  if (useName || useFax || useMail) {
    r = ScanUsedSlots(&state.findByPersonPos, &hit, [&](const StoredContactRecord& rec) {
      return (!useName || same({rec.FirstName, sizeof rec.FirstName}, name)) &&
                     (!useFax || same({rec.FirstFaxNumber, sizeof rec.FirstFaxNumber}, fax)) &&
                     (!useMail || same({rec.EmailAddress, sizeof rec.EmailAddress}, mail))
                 ? 1
                 : 0;
    });
  }
  if (r < 0) {
    state.findByPersonPos = kSearchFailed;
    return kNoMemory;
  }
  if (r == 0) {
    state.findByPersonPos = kFirstSlotPos;
    state.findByPersonMode = 0;
    return kEnd;
  }
  CopyHit(hit, *batch);
  if (batch->ContactKey != 0) {
    LangSession lang;
    CollectContactGroups(lang, *batch, contactFile);
  }
  return kDone;
}
}  // namespace
}  // namespace lst::store

using namespace lst::store;

extern "C" {

LST_API int32_t FindDetailContact(FindCriterion* criteria, int32_t count, FindResultBatch* batch,
                                  const char* contactFile) {
  return RunExport([&] { return FindDetail(criteria, count, batch, contactFile); });
}

LST_API int32_t FindByPerson(const char* firstName, const char* faxNumber,
                             const char* emailAddress, FindResultBatch* batch,
                             const char* contactFile) {
  return RunExport(
      [&] { return FindPerson(firstName, faxNumber, emailAddress, batch, contactFile); });
}
}  // extern "C"
