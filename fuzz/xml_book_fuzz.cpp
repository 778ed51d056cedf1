// Downloaded device books (the backup file and box replies) and the
// configuration file: the XML reader and the two parsers, with a cancel at any
// unit.  The list files they write hold whole lines of their field counts.
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "fuzz/fuzz_util.h"
#include "manager/editors/xml_reader.h"
#include "manager/import/store_writer.h"
#include "manager/import/xml_parse.h"
#include "platform/env.h"

namespace {

class CancelAt : public lst::mngr::ParseProgress {
 public:
  explicit CancelAt(int unit) : unit_(unit) {}
  void SetRange(int max) override { FUZZ_CHECK(max >= 1); }
  void SetPos(int) override {}
  bool Cancelled() const override { return unit_ > 0 && ++seen_ >= unit_; }

 private:
  int unit_;
  mutable int seen_ = 0;
};

// Every line of the list file cuts into count fields and ends with its separator.
size_t CheckList(const std::string& path, size_t count) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::vector<std::string> f(count);
  size_t lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    FUZZ_CHECK(line.find('\r') == std::string::npos);
    FUZZ_CHECK(lst::mngr::CutFields(line, count, f.data()));
    size_t used = 0;
    for (const auto& field : f) used += field.size() + 3;
    FUZZ_CHECK(used == line.size());
    for (const auto& field : f) FUZZ_CHECK(field.find("/*/") == std::string::npos);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = lst::fuzz::ScratchDir();
  lst::fuzz::Input in(data, size);
  lst::fuzz::UseCodePageOf(in.Byte());
  const uint8_t flags = in.Byte();
  const int cancelAt = in.Byte() % 8;  // 0: never
  std::string_view xml = in.Rest();

  lst::mngr::CXml doc(xml.data(), xml.size());
  if (!doc.IsLoaded()) return 0;
  // The configuration queries on names the document uses.
  for (const char* name : {"ADR", "ContactList", "GroupList", "FuriganaN", "UTF-8"}) {
    doc.GetElementValue("S", name);
    doc.GetAttributeValue(name);
    FUZZ_CHECK(doc.GetChildCount(name) >= 0);
  }

  const std::string contacts = lst::JoinPath(folder, lst::mngr::kFtpContactList);
  const std::string groups = lst::JoinPath(folder, lst::mngr::kFtpGroupList);
  ::unlink(contacts.c_str());
  ::unlink(groups.c_str());
  CancelAt progress(cancelAt);
  lst::mngr::ParseJob job;
  job.progress = &progress;
  job.document = &doc;
  job.folder = folder;
  int rc = (flags & 1) ? lst::mngr::ParseBoxXml(&doc, &job) : lst::mngr::ParseBackupXml(&doc, &job);
  FUZZ_CHECK(rc >= 0 && rc <= 3);
  bool contactList = lst::FileExists(contacts), groupList = lst::FileExists(groups);
  // 1 and 2 name the lists written (2 may come without contacts from a box
  // reply); 0 and 3 leave none.
  FUZZ_CHECK(contactList == (rc == 1) || (rc == 2));
  FUZZ_CHECK(groupList == (rc == 2));
  if (contactList) FUZZ_CHECK(CheckList(contacts, 35) >= 1);
  if (groupList) FUZZ_CHECK(CheckList(groups, 9) >= 1);
  return 0;
}
