// The parse of a downloaded device book: the backup file or the box service's
// reply, turned into the two FTP list files that the list import reads.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "faxbook/fax_files.h"
#include "manager/editors/xml_reader.h"

namespace lst::mngr {

constexpr const char* kFtpContactList = "FTPLST.dat";
constexpr const char* kFtpGroupList = "FTPGRPLST.dat";

// The progress dialog as the worker sees it; any thread may call it.
class ParseProgress {
 public:
  virtual ~ParseProgress() = default;
  virtual void SetRange(int max) = 0;
  virtual void SetPos(int pos) = 0;
  virtual bool Cancelled() const = 0;
};

// What the runner and the worker share.
struct ParseJob {
  ParseProgress* progress = nullptr;  // none: no dialog, never cancelled
  CXml* document = nullptr;
  int result = 0;
  std::string folder;  // where the list files go

  // Position 0 and the range.
  void Begin(int total);
  // One unit done: the position advances (shown at most every 50 ms); true when
  // the cancel flag is set.
  bool Step();
  bool Cancelled() const { return progress != nullptr && progress->Cancelled(); }

 private:
  int pos_ = 0;
  std::chrono::steady_clock::time_point shown_{};
};

// 0 no list written, 1 the contact list only, 2 both lists, 3 the group stage
// ran but neither list was written.
int ParseBackupXml(CXml* document, ParseJob* job);
int ParseBoxXml(CXml* document, ParseJob* job);

// The list files in folder (mode 0600): one line per node; 1, or 0 when the
// file cannot be written.
int WriteFtpContactFile(const std::string& folder, const std::vector<faxbook::ContactNode>& nodes);
int WriteFtpGroupFile(const std::string& folder, const std::vector<faxbook::GroupNode>& nodes);

// One column of a backup row into its node (other indexes do nothing); text is
// UTF-8 as the document gives it.
void SetBackupContactColumn(faxbook::ContactNode& node, int index, const std::string& text);
void SetBackupMemberColumn(faxbook::GroupNode& node, int index, const std::string& text);
// A group row: the node and the group number that memberships name.
struct GroupRow {
  faxbook::GroupNode group;
  int number = 0;
};
void SetBackupGroupColumn(GroupRow& row, int index, const std::string& text);
// One field element of a box contact, by name (unknown names do nothing).
void MapBoxContactElement(faxbook::ContactNode& node, const char* name, const std::string& text);

}  // namespace lst::mngr
