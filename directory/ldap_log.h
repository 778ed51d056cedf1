// The search's diagnostic log: one line an operation, appended while
// "EnableLog" is 1.
#pragma once
#include <ctime>
#include <string>

namespace lst::dir {

// The name logged for a result code (Windows numbering); "LDAP_ERROR" for the rest.
const char* LdapResultName(int code);
// "d-m-yyyy \th:m:s \top \t \tname \tError Code:0xcode \r\n"
std::string FormatLogLine(const std::tm& local, const char* operation, int code);

class LdapLog {
 public:
  // Enabled only when enableLog is 1; an enabled log is emptied here (a failure
  // is ignored).
  void Start(int enableLog, std::string path);
  // Appends one line; a file that cannot be opened stops the log for good.
  void Write(const char* operation, int code);
  bool enabled() const { return enabled_; }

 private:
  std::string path_;
  bool enabled_ = false;
  bool unavailable_ = false;
};

}  // namespace lst::dir
