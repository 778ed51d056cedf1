// The two fax book list files and the log of failed SNMP requests.
//
// Contact file "fax_SnmpLst_Contact.dat" and group file
// "fax_groupSnmpLst_Group.dat" in the profile folder: one line per row, every
// field followed by "/*/", the line ended by one LF.  Texts are in the ANSI code
// page, cut to their limit at a whole character; a text never carries the
// separator: "/*/" is written "/ */", a trailing "/*" as "/ *", CR and LF as
// blanks.
#pragma once
#include <ctime>
#include <string>
#include <vector>

namespace lst::faxbook {

constexpr const char* kContactFileName = "fax_SnmpLst_Contact.dat";
constexpr const char* kGroupFileName = "fax_groupSnmpLst_Group.dat";
constexpr const char* kLogFileName = "LSTFaxSNMPLog.dat";
constexpr const char* kSeparator = "/*/";

constexpr int kFileOk = 1;
constexpr int kFileFailed = -104;

// One device contact (the fields of a contact line).
struct ContactNode {
  std::string furigana, firstName, lastName, company, department, fax1, fax2, email, notes,
      displayName, oneTouchId, subAddress, senderId, sep, password, security1, securityPassword,
      security3;
  int overseas = 0, ecm = 0, report = 0, attenuation = 0, shortProtocol = 0, lineMonitor = 0,
      transmissionType = 0, lineSelection = 0, faxMode = 0, resolution = 0, compression = 0,
      pageWidth = 0, groupLink = 0;
  int optionType = 0;   // the device's table has none: always 0 there
  int oneTouch = 0;     // column 37 as an integer
  int rowRead = 0;      // the walk passed the row's last column
  bool answered = false;  // at least one cell of the row was read
};

// One device group row.
struct GroupNode {
  int c2 = 0, c5 = 0, c8 = 0, c9 = 0, c10 = 0;
  std::string name /* column 3 */, c6, c7, reading /* column 4 */;
  bool walked = false;    // the walk passed the row's last column
  bool answered = false;  // at least one cell of the row was read
};

// A text as it goes into a line: separator sequences and line breaks removed,
// then cut to limit bytes at a whole character of the ANSI code page.
std::string FieldText(const std::string& text, size_t limit);

// Lines (LF included).  singleName moves LastName into FirstName.
std::string ContactLine(const ContactNode& n, bool singleName);
std::string GroupLine(const GroupNode& n);

// Writes data to a list file created anew with mode 0600; false on any failure.
bool WriteListFile(const std::string& path, const std::string& data);

std::string ContactFilePath();
std::string GroupFilePath();

// Write the rows of which at least one cell was read, in order; the
// file is created anew with mode 0600.  kFileOk or kFileFailed.
int WriteFaxBookContactFile(const std::vector<ContactNode>& nodes, bool singleName);
int WriteFaxBookGroupFile(const std::vector<GroupNode>& nodes);

// The log of failed GETs ("LSTFaxSNMPLog.dat" in the data folder below the
// profile folder).  Lines are appended to a file opened for each line; after a
// failed open nothing more is written during the download.
class SnmpLog {
 public:
  // dataFolder: the profile folder joined with the data-folder name; enabled: the
  // "EnableLog" decision.  Opens (creating) the file once when enabled.
  // millis: the time of a line carries milliseconds (the viewer's lines).
  SnmpLog(std::string dataFolder, bool enabled, bool millis = false);
  void WriteSnmpLogLine(const char* operation, const std::string& oid, int errorCode);
  bool enabled() const { return enabled_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool enabled_;
  bool millis_;
};

// One log line, local time: "D-M-YYYY \tH:M:S \tsnmp.get \t<oid> \tError Code:<n> \r\n".
std::string LogLine(const char* operation, const std::string& oid, int errorCode);
// The same at a given local time; millis >= 0 is appended to the seconds (":42").
std::string LogLineAt(const std::tm& local, int millis, const char* operation,
                      const std::string& oid, int errorCode);

}  // namespace lst::faxbook
