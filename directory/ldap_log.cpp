#include "directory/ldap_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace lst::dir {

const char* LdapResultName(int code) {
  switch (code) {
    case 0:
      return "LDAP_SUCCESS";
    case 3:
      return "LDAP_TIMELIMIT_EXCEEDED";
    case 4:
      return "LDAP_SIZELIMIT_EXCEEDED";
    case 7:
      return "LDAP_AUTH_METHOD_NOT_SUPPORTED";
    case 9:
      return "LDAP_PARTIAL_RESULTS";
    case 16:
      return "LDAP_NO_SUCH_ATTRIBUTE";
    case 20:
      return "LDAP_ATTRIBUTE_OR_VALUE_EXISTS";
    case 21:
      return "LDAP_INVALID_SYNTAX";
    case 48:
      return "LDAP_INAPPROPRIATE_AUTH";
    case 49:
      return "LDAP_INVALID_CREDENTIALS";
    case 50:
      return "LDAP_INSUFFICIENT_RIGHTS";
    case 51:
      return "LDAP_BUSY";
    case 52:
      return "LDAP_UNAVAILABLE";
    case 65:
      return "LDAP_OBJECT_CLASS_VIOLATION";
    case 81:
      return "LDAP_SERVER_DOWN";
    case 83:
      return "LDAP_ENCODING_ERROR";
    case 84:
      return "LDAP_DECODING_ERROR";
    case 85:
      return "LDAP_TIMEOUT";
    case 86:
      return "LDAP_AUTH_UNKNOWN";
    case 87:
      return "LDAP_FILTER_ERROR";
    case 89:
      return "LDAP_PARAM_ERROR";
    case 91:
      return "LDAP_CONNECT_ERROR";
    case 92:
    case 94:
      return "LDAP_NOT_SUPPORTED";
    case 93:
      return "LDAP_CONTROL_NOT_FOUND";
    default:
      return "LDAP_ERROR";
  }
}

std::string FormatLogLine(const std::tm& t, const char* operation, int code) {
  char head[64];
  std::snprintf(head, sizeof head, "%d-%d-%d \t%d:%d:%d \t", t.tm_mday, t.tm_mon + 1,
                t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  char tail[40];
  std::snprintf(tail, sizeof tail, " \tError Code:0x%x \r\n", static_cast<unsigned>(code));
  return std::string(head) + operation + " \t \t" + LdapResultName(code) + tail;
}

void LdapLog::Start(int enableLog, std::string path) {
  path_ = std::move(path);
  enabled_ = enableLog == 1;
  if (!enabled_) return;
  int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
}

void LdapLog::Write(const char* operation, int code) {
  if (!enabled_ || unavailable_) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string line = FormatLogLine(local, operation, code);
  int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    unavailable_ = true;
    return;
  }
  ssize_t n = write(fd, line.data(), line.size());
  (void)n;
  close(fd);
}

}  // namespace lst::dir
