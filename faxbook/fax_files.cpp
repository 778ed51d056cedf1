/*
 * Turns walked contact and group rows into text lines, writes them to the two list files in the
 * profile folder, and appends failed-request lines to the SNMP log. FieldText cleans each text
 * field, Field appends it with its separator, and ContactLine and GroupLine fix the field order.
 * The two Write functions join the lines of answered rows and pass the whole text to WriteListFile
 * in one call. SnmpLog reopens its file for every line and stops logging for good after an open
 * fails.
 */
#include "faxbook/fax_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "platform/codepage.h"
#include "platform/env.h"

namespace lst::faxbook {

bool WriteListFile(const std::string& path, const std::string& data) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The mode given to open applies only when the file is new and is reduced by the umask; fchmod
  // also sets 0600 on an existing file that was just truncated.
  fchmod(fd, 0600);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    // Partial writes loop until all bytes are out; a return of 0 or -1 closes the file and gives
    // false.
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // The result of close counts, because a delayed write error can be reported there.
  return close(fd) == 0;
}

namespace {

void Field(std::string& line, const std::string& text) {
  line += text;
  line += kSeparator;
}

void Field(std::string& line, int value) {
  line += std::to_string(value);
  line += kSeparator;
}

}  // namespace

std::string FieldText(const std::string& text, size_t limit) {
  std::string clean;
  clean.reserve(text.size() + 4);
  // Up to the first zero byte, as a C text.
  size_t end = text.find('\0');
  if (end == std::string::npos) end = text.size();
  for (size_t i = 0; i < end; ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') c = ' ';
    clean += c;
    // "/*" followed by "/" or by the end of the text: a blank goes in between.
    if (c == '*' && clean.size() >= 2 && clean[clean.size() - 2] == '/') {
      bool sepFollows = i + 1 == end || text[i + 1] == '/';
      if (sepFollows) clean.insert(clean.size() - 1, 1, ' ');
    }
  }
  // The cut comes after the blanks are inserted, so those blanks count toward the limit, and it
  // never splits a double-byte character.
  size_t keep = lst::cp::WholeCharPrefix(clean.c_str(), clean.size(), limit);
  clean.resize(keep);
  // A cut may leave "/*" at the end again: drop the '*'.
  if (clean.size() >= 2 && clean.compare(clean.size() - 2, 2, "/*") == 0) clean.pop_back();
  return clean;
}

std::string ContactLine(const ContactNode& n, bool singleName) {
  std::string first = n.firstName, last = n.lastName;
  // The last name goes in the first-name field, and the last-name field is left empty.
  if (singleName) {
    first = last;
    last.clear();
  }
  std::string line;
  line.reserve(512);
  Field(line, FieldText(n.furigana, 64));
  Field(line, FieldText(first, 32));
  Field(line, FieldText(last, 32));
  Field(line, FieldText(n.company, 64));
  Field(line, FieldText(n.department, 64));
  Field(line, FieldText(n.fax1, 128));
  Field(line, FieldText(n.fax2, 128));
  Field(line, FieldText(n.email, 192));
  Field(line, FieldText(n.notes, 256));
  Field(line, std::string());  // Prefix
  Field(line, std::string());  // Suffix
  Field(line, FieldText(n.displayName, 100));
  Field(line, FieldText(n.oneTouchId, 5));
  Field(line, FieldText(n.subAddress, 20));
  Field(line, FieldText(n.senderId, 20));
  Field(line, FieldText(n.sep, 20));
  Field(line, FieldText(n.password, 20));
  // Thirteen numbers in this order; optionType comes between faxMode and resolution, not in
  // declaration order, and oneTouch is not written.
  for (int v : {n.overseas, n.ecm, n.report, n.attenuation, n.shortProtocol, n.lineMonitor,
                n.transmissionType, n.lineSelection, n.faxMode, n.optionType,
                n.resolution, n.compression, n.pageWidth})
    Field(line, v);
  Field(line, FieldText(n.security1, 30));
  Field(line, FieldText(n.securityPassword, 30));
  Field(line, FieldText(n.security3, 19));
  Field(line, n.groupLink);
  Field(line, n.rowRead);
  line += '\n';
  return line;
}

std::string GroupLine(const GroupNode& n) {
  std::string line;
  Field(line, n.c2);
  Field(line, FieldText(n.name, 64));
  Field(line, n.c5);
  Field(line, FieldText(n.c6, 192));
  Field(line, FieldText(n.c7, 128));
  Field(line, n.c8);
  Field(line, n.c9);
  Field(line, n.c10);
  Field(line, FieldText(n.reading, 64));
  line += '\n';
  return line;
}

std::string ContactFilePath() { return lst::JoinPath(lst::UserProfileDir(), kContactFileName); }
std::string GroupFilePath() { return lst::JoinPath(lst::UserProfileDir(), kGroupFileName); }

int WriteFaxBookContactFile(const std::vector<ContactNode>& nodes, bool singleName) {
  std::string data;
  for (const auto& n : nodes)
    if (n.answered) data += ContactLine(n, singleName);
  return WriteListFile(ContactFilePath(), data) ? kFileOk : kFileFailed;
}

int WriteFaxBookGroupFile(const std::vector<GroupNode>& nodes) {
  std::string data;
  for (const auto& n : nodes)
    if (n.answered) data += GroupLine(n);
  return WriteListFile(GroupFilePath(), data) ? kFileOk : kFileFailed;
}

std::string LogLineAt(const std::tm& t, int millis, const char* operation, const std::string& oid,
                      int errorCode) {
  char buf[128];
  // Day, month and year have no zero padding; tm_mon counts from 0 and tm_year from 1900.
  std::snprintf(buf, sizeof buf, "%d-%d-%d \t%d:%d:%d", t.tm_mday, t.tm_mon + 1,
                t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  std::string line = buf;
  // LogLine passes -1, so no milliseconds; otherwise 7 ms is written ":7", unpadded.
  if (millis >= 0) line += ":" + std::to_string(millis);
  line += " \t";
  line += operation;
  line += " \t";
  line += oid;
  line += " \tError Code:";
  line += std::to_string(errorCode);
  line += " \r\n";
  return line;
}

std::string LogLine(const char* operation, const std::string& oid, int errorCode) {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return LogLineAt(t, -1, operation, oid, errorCode);
}

SnmpLog::SnmpLog(std::string dataFolder, bool enabled, bool millis)
    : path_(lst::JoinPath(dataFolder, kLogFileName)), enabled_(enabled), millis_(millis) {
  // Opened once here only to create it and check access; a failure turns the log off before any
  // line.
  if (!enabled_) return;
  int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    enabled_ = false;
    return;
  }
  close(fd);
}

void SnmpLog::WriteSnmpLogLine(const char* operation, const std::string& oid, int errorCode) {
  if (!enabled_) return;
  // Any failed open sets enabled_ false, so every later call returns at once.
  int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    enabled_ = false;
    return;
  }
  std::string line;
  if (millis_) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm t{};
    localtime_r(&now.tv_sec, &t);
    line = LogLineAt(t, static_cast<int>(now.tv_nsec / 1000000), operation, oid, errorCode);
  } else {
    line = LogLine(operation, oid, errorCode);
  }
  // The result of write is not checked; this method returns nothing either way.
  ssize_t n = write(fd, line.data(), line.size());
  (void)n;
  close(fd);
}

}  // namespace lst::faxbook
