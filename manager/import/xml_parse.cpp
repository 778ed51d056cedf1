/*
 * Turns a loaded address-book document, either the device's backup file or a box reply, into the
 * FTP contact and group list files. Both parsers read contacts into ContactNode values and write
 * the contact list. They then read group memberships and group rows, copy each group's data onto
 * its memberships by group number, and write the group list. ParseJob counts one unit per row or
 * join step, shows the position at most every 50 ms and reports cancel, which every stage checks
 * after each unit. The result code says which lists were written.
 */
#include "manager/import/xml_parse.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "platform/codepage.h"
#include "platform/env.h"

namespace lst::mngr {
namespace {

using faxbook::ContactNode;
using faxbook::GroupNode;
using Clock = std::chrono::steady_clock;

// Limits SetPos calls so a large book does not flood the wx thread, while cancel is still polled
// at every step.
constexpr auto kShowEvery = std::chrono::milliseconds(50);
constexpr size_t kOneTouchIdDigits = 5;
constexpr size_t kBoxDisplayNameBytes = 80;

// A column's or field's value: the text of its first child.
std::string FirstChildText(const xmlNode* element) {
  const xmlNode* c = element->children;
  if (c == nullptr) return {};
  // Text or CDATA content is returned as it stands, an element child gives its NodeText, and any
  // other node gives an empty string.
  if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content != nullptr)
    return reinterpret_cast<const char*>(c->content);
  return c->type == XML_ELEMENT_NODE ? NodeText(c) : std::string();
}

// The member number's text as the one-touch id; a number longer than the field
// leaves it empty rather than a different number.
void SetMember(ContactNode& n, const std::string& text) {
  n.groupLink = ParseDecimal(text);
  std::string id = std::to_string(n.groupLink);
  // The id is the printed parsed number, not the raw text; with the five-digit limit 99999 is kept
  // and 100000 leaves oneTouchId empty.
  n.oneTouchId = id.size() <= kOneTouchIdDigits ? id : std::string();
}

int TrueFalse(const std::string& v, int unchanged) {
  // Any text other than exactly "true" or "false" keeps the field's current value.
  return v == "true" ? 1 : v == "false" ? 0 : unchanged;
}

// Memberships receive the data of the group whose number they name; the last
// group of a number wins.  Returns false when cancelled.
template <typename Number>
bool Join(std::vector<GroupNode>& members, const std::vector<GroupRow>& groups, ParseJob* job,
          Number groupNumberOf) {
  // Member positions are indexed by group number, so each group row reaches its own members with
  // one lookup.
  std::unordered_map<int, std::vector<size_t>> byGroup;
  for (size_t i = 0; i < members.size(); ++i) byGroup[groupNumberOf(members[i])].push_back(i);
  for (const GroupRow& g : groups) {
    auto it = byGroup.find(g.number);
    if (it != byGroup.end())
      for (size_t i : it->second) {
        GroupNode& m = members[i];
        m.c2 = g.group.c2;
        m.name = g.group.name;
        m.c5 = g.group.c5;
        m.reading = g.group.reading;
      }
    // One progress unit per group row, matched or not, which the callers' totals count.
    if (job->Step()) return false;
  }
  return true;
}

// Each child element of a row is a column, by position; a column without a
// child is skipped.
template <typename Store>
void Columns(const xmlNode* row, Store store) {
  int index = 0;
  // index advances over skipped empty columns too, so each value keeps its position in the row.
  for (xmlNode* col = FirstElement(row); col != nullptr; col = NextElement(col), ++index)
    if (col->children != nullptr) store(index, FirstChildText(col));
}

// Every row of every container into out, one progress unit each; false when
// cancelled (the row after which the cancel was seen is left out).
template <typename Node, typename Make>
bool ReadRows(const std::vector<xmlNode*>& containers, ParseJob* job, std::vector<Node>& out,
              Make make) {
  for (xmlNode* container : containers)
    for (xmlNode* row = FirstElement(container); row != nullptr; row = NextElement(row)) {
      Node n = make(row);
      if (job->Step()) return false;
      out.push_back(std::move(n));
    }
  return true;
}

}  // namespace

void ParseJob::Begin(int total) {
  pos_ = 0;
  shown_ = Clock::now();
  if (progress == nullptr) return;
  // A range of at least 1, so an empty document still gets a usable gauge.
  progress->SetRange(total > 0 ? total : 1);
  progress->SetPos(0);
}

bool ParseJob::Step() {
  ++pos_;
  // Without a progress object nothing can cancel, but the position still counts.
  if (progress == nullptr) return false;
  Clock::time_point now = Clock::now();
  // Example: with shown_ set by Begin, steps at 20 ms and 60 ms show only the second position, and
  // the last position may never be shown.
  if (now - shown_ >= kShowEvery) {
    shown_ = now;
    progress->SetPos(pos_);
  }
  return progress->Cancelled();
}

int WriteFtpContactFile(const std::string& folder, const std::vector<ContactNode>& nodes) {
  std::string data;
  // The reserve only guesses the size; lines may be longer or shorter.
  data.reserve(nodes.size() * 256);
  for (const ContactNode& n : nodes) data += faxbook::ContactLine(n, false);
  return faxbook::WriteListFile(JoinPath(folder, kFtpContactList), data) ? 1 : 0;
}

int WriteFtpGroupFile(const std::string& folder, const std::vector<GroupNode>& nodes) {
  std::string data;
  data.reserve(nodes.size() * 64);
  for (const GroupNode& n : nodes) data += faxbook::GroupLine(n);
  return faxbook::WriteListFile(JoinPath(folder, kFtpGroupList), data) ? 1 : 0;
}

void SetBackupContactColumn(ContactNode& n, int index, const std::string& text) {
  // Positions of a backup ADR row's columns: text columns go through ToAnsi, number columns
  // through ParseDecimal, and the others are flags or the member number handled below.
  static constexpr struct {
    int index;
    std::string ContactNode::*field;
  } kTexts[] = {{1, &ContactNode::furigana},   {2, &ContactNode::lastName},
                {3, &ContactNode::firstName},  {4, &ContactNode::fax1},
                {5, &ContactNode::fax2},       {6, &ContactNode::subAddress},
                {7, &ContactNode::senderId},   {8, &ContactNode::sep},
                {9, &ContactNode::password},   {18, &ContactNode::email},
                {25, &ContactNode::company},   {26, &ContactNode::department},
                {27, &ContactNode::notes},     {29, &ContactNode::security3},
                {30, &ContactNode::security1}, {31, &ContactNode::securityPassword}};
  static constexpr struct {
    int index;
    int ContactNode::*field;
  } kNumbers[] = {{14, &ContactNode::report},      {15, &ContactNode::optionType},
                  {16, &ContactNode::attenuation}, {17, &ContactNode::shortProtocol},
                  {19, &ContactNode::lineMonitor}, {20, &ContactNode::resolution},
                  {21, &ContactNode::compression}, {22, &ContactNode::pageWidth},
                  {23, &ContactNode::faxMode}};
  for (const auto& t : kTexts)
    if (t.index == index) {
      n.*t.field = ToAnsi(text);
      return;
    }
  for (const auto& t : kNumbers)
    if (t.index == index) {
      n.*t.field = ParseDecimal(text);
      return;
    }
  // Each flag is set by one code: column 10 value 1, column 11 value 0, columns 12 and 13 value 2
  // give 1, any other value 0; so a present column 11 with value 1 clears the default
  // transmissionType of 1.
  const int v = ParseDecimal(text);
  switch (index) {
    case 10: n.overseas = v == 1 ? 1 : 0; break;
    case 11: n.transmissionType = v == 0 ? 1 : 0; break;
    case 12: n.ecm = v == 2 ? 1 : 0; break;
    case 13: n.lineSelection = v == 2 ? 1 : 0; break;
    // Column 33 is the member number, read the same way as the box reply's id.
    case 33: SetMember(n, text); break;
    default: break;
  }
}

void SetBackupMemberColumn(GroupNode& n, int index, const std::string& text) {
  switch (index) {
    case 0: n.c10 = ParseDecimal(text); break;  // group number
    case 1: n.c8 = ParseDecimal(text); break;   // member number
    case 2: n.c9 = ParseDecimal(text); break;   // kind
    default: break;
  }
}

void SetBackupGroupColumn(GroupRow& row, int index, const std::string& text) {
  switch (index) {
    case 0: row.group.c2 = ParseDecimal(text); break;
    case 1: row.group.name = ToAnsi(text); break;
    case 2: row.group.reading = ToAnsi(text); break;
    case 3: row.group.c5 = ParseDecimal(text); break;
    case 4: row.number = ParseDecimal(text); break;
    default: break;
  }
}

void MapBoxContactElement(ContactNode& n, const char* name, const std::string& v) {
  std::string_view f = name;
  if (f == "firstName") n.firstName = ToAnsi(v);
  else if (f == "lastName") n.lastName = ToAnsi(v);
  else if (f == "fullName") {
    // Composed from the names read so far; the element's own text is not used.
    std::string composed;
    if (n.firstName.empty()) composed = n.lastName;
    else if (n.lastName.empty()) composed = n.firstName;
    else if (cp::AnsiCodePage() == 932) composed = n.lastName + " " + n.firstName;
    else composed = n.firstName + " " + n.lastName;
    n.displayName += composed;
    // Appended rather than replaced, then cut at a whole character within 80 bytes; only names
    // read before this element are included, so a firstName arriving later is missing from it.
    n.displayName.resize(
        cp::WholeCharPrefix(n.displayName.c_str(), n.displayName.size(), kBoxDisplayNameBytes));
  }
  else if (f == "furigana") n.furigana = ToAnsi(v);
  else if (f == "contactmodifiedtime") n.security3 = ToAnsi(v);
  else if (f == "eMailAddress") n.email = ToAnsi(v);
  else if (f == "faxNo") n.fax1 = ToAnsi(v);
  else if (f == "secondFaxNo") n.fax2 = ToAnsi(v);
  else if (f == "corporation") n.company = ToAnsi(v);
  else if (f == "department") n.department = ToAnsi(v);
  else if (f == "keyWord") n.notes = ToAnsi(v);
  else if (f == "shortenProtocol") n.shortProtocol = TrueFalse(v, n.shortProtocol);
  else if (f == "txType")
    n.transmissionType = v == "DirectTransmission" ? 0 : v == "MemoryTransmission" ? 1 : n.transmissionType;
  else if (f == "ecm") n.ecm = TrueFalse(v, n.ecm);
  else if (f == "qualityTx") n.overseas = TrueFalse(v, n.overseas);
  else if (f == "lineSelect") n.lineSelection = v == "Line1" ? 0 : v == "Line2" ? 1 : n.lineSelection;
  else if (f == "sub") n.subAddress = ToAnsi(v);
  else if (f == "sid") n.senderId = ToAnsi(v);
  else if (f == "sep") n.sep = ToAnsi(v);
  else if (f == "password") n.password = ToAnsi(v);
  else if (f == "attenuation") n.attenuation = TrueFalse(v, n.attenuation);
  else if (f == "id") SetMember(n, v);
}

int ParseBackupXml(CXml* doc, ParseJob* job) {
  // Row counts size the progress only; the stages count the rows they read, in
  // every container of the name.
  std::vector<xmlNode*> adr = doc->ElementsByName("ADR");
  std::vector<xmlNode*> grp = doc->ElementsByName("ADRGRP");
  std::vector<xmlNode*> set = doc->ElementsByName("ADRGRPSET");
  int64_t total = int64_t{doc->GetChildCount("ADRGRP")} * 3 +
                  int64_t{doc->GetChildCount("ADRGRPSET")} * 2 + doc->GetChildCount("ADR");
  // Clamped to INT32_MAX. Example: 1000 group rows, 500 memberships and 2000 contacts give 3000 +
  // 1000 + 2000 = 6000 units.
  job->Begin(static_cast<int>(std::min<int64_t>(total, INT32_MAX)));

  auto anyRow = [](const std::vector<xmlNode*>& containers) {
    for (xmlNode* c : containers)
      if (FirstElement(c) != nullptr) return true;
    return false;
  };

  bool cancelled = false;
  std::vector<ContactNode> contacts;
  cancelled = !ReadRows(adr, job, contacts, [](const xmlNode* row) {
    ContactNode n;
    n.transmissionType = 1;  // a row without column 11
    Columns(row, [&](int i, const std::string& t) { SetBackupContactColumn(n, i, t); });
    n.rowRead = 1;
    return n;
  });
  const bool anyContact = !contacts.empty();
  // Written even after a cancel, holding the rows read so far; the vector is then released so the
  // contacts are not held during the group stages.
  const int contactResult = anyContact ? WriteFtpContactFile(job->folder, contacts) : 0;
  contacts.clear();
  contacts.shrink_to_fit();
  // Groups are read only after an uncancelled read that found contacts, and only when both group
  // containers hold a row; otherwise the result is the contact write's 1 or 0.
  if (cancelled || !anyContact || !anyRow(set) || !anyRow(grp)) return contactResult;

  std::vector<GroupNode> members;
  cancelled = !ReadRows(set, job, members, [](const xmlNode* row) {
    GroupNode m;
    Columns(row, [&](int i, const std::string& t) { SetBackupMemberColumn(m, i, t); });
    return m;
  });
  std::vector<GroupRow> groups;
  // Group rows are read only when memberships exist, since they would join nothing.
  if (!members.empty() && !cancelled)
    cancelled = !ReadRows(grp, job, groups, [](const xmlNode* row) {
      GroupRow g;
      Columns(row, [&](int i, const std::string& t) { SetBackupGroupColumn(g, i, t); });
      return g;
    });
  if (!cancelled && !members.empty() && !groups.empty())
    cancelled = !Join(members, groups, job, [](const GroupNode& m) { return m.c10; });

  // Example: contacts written but groups cancelled, missing or empty gives 1; a failed contact
  // write gives 3.
  if (cancelled || members.empty() || groups.empty()) return contactResult == 1 ? 1 : 3;
  // 2 means both lists were written; a failed group write falls back to the contact result.
  return WriteFtpGroupFile(job->folder, members) == 1 ? 2 : contactResult;
}

int ParseBoxXml(CXml* doc, ParseJob* job) {
  std::vector<xmlNode*> lists = doc->ElementsByName("ContactList");
  std::vector<xmlNode*> groupLists = doc->ElementsByName("GroupList");
  xmlNode* contactList = lists.empty() ? nullptr : lists.front();
  // Counts every child node, text nodes included, so the total may exceed the element rows; it
  // only sizes the range.
  auto children = [](const xmlNode* n) {
    int count = 0;
    for (const xmlNode* c = n != nullptr ? n->children : nullptr; c != nullptr; c = c->next)
      ++count;
    return count;
  };
  // Only the first GroupList sizes the range, though every GroupList is read below.
  int64_t total = children(contactList) +
                  int64_t{children(groupLists.empty() ? nullptr : groupLists.front())} * 3;
  job->Begin(static_cast<int>(std::min<int64_t>(total, INT32_MAX)));

  bool cancelled = false;
  std::vector<ContactNode> contacts;
  std::string text;
  for (xmlNode* c = FirstElement(contactList); c != nullptr; c = NextElement(c)) {
    ContactNode n;
    // The id attribute is set before the fields, so an "id" field element read later overwrites
    // it.
    if (AttributeText(c, "id", &text)) SetMember(n, text);
    // Fields sit two levels down: each child element of a contact holds the field elements.
    for (xmlNode* box = FirstElement(c); box != nullptr; box = NextElement(box))
      for (xmlNode* f = FirstElement(box); f != nullptr; f = NextElement(f))
        MapBoxContactElement(n, NodeName(f).c_str(), FirstChildText(f));
    n.rowRead = 1;
    contacts.push_back(std::move(n));
    if (job->Step()) {
      cancelled = true;  // a cancel here writes no contact file
      contacts.clear();
      break;
    }
  }
  const int contactResult = contacts.empty() ? 0 : WriteFtpContactFile(job->folder, contacts);
  contacts.clear();
  contacts.shrink_to_fit();
  // Unlike the backup parser, no contacts or a failed write gives 3 here. Example: a reply without
  // contacts or GroupList returns 3.
  const int w = contactResult == 1 ? 1 : 3;
  if (groupLists.empty()) return w;

  std::vector<GroupNode> members;
  std::vector<GroupRow> groups;
  for (xmlNode* list : groupLists)
    for (xmlNode* g = FirstElement(list); g != nullptr; g = NextElement(g)) {
      GroupRow row;
      if (AttributeText(g, "gid", &text)) row.number = ParseDecimal(text);
      // c2 always mirrors the gid number read just above.
      row.group.c2 = row.number;
      for (xmlNode* f = FirstElement(g); f != nullptr; f = NextElement(f)) {
        std::string name = NodeName(f);
        if (name == "GroupName") {
          row.group.name = ToAnsi(FirstChildText(f));
        } else if (name == "ContactList") {
          int count = 0;
          for (xmlNode* m = FirstElement(f); m != nullptr; m = NextElement(m)) {
            GroupNode member;
            member.c10 = row.number;
            member.c8 = AttributeText(m, "id", &text) ? ParseDecimal(text) : 0;
            // One membership per address kind present: a member with both fax and mail adds two
            // entries, kinds 1 and 2, counted twice in c5; a member with neither adds none.
            for (auto [attr, kind] : {std::pair{"fax", 1}, std::pair{"mail", 2}})
              if (AttributeText(m, attr, &text)) {
                member.c9 = kind;
                members.push_back(member);
                ++count;
              }
          }
          row.group.c5 = count;
        }
      }
      groups.push_back(std::move(row));
    }
  // A cancel during the contact stage skips the join and the group file, and the group rows read
  // here have no cancel check.
  if (members.empty() || cancelled) return w;
  // A cancel during the join returns w without writing the group file.
  if (!Join(members, groups, job, [](const GroupNode& m) { return m.c10; })) return w;
  return WriteFtpGroupFile(job->folder, members) == 1 ? 2 : contactResult;
}

}  // namespace lst::mngr
