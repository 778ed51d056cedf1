/*
 * Exports one book to a CSV file in two passes over the store: the first counts contacts and group
 * rows to set the progress range, and the second writes the header, one row per contact and then
 * one row per group member, or a single row for a group without members. Rows are built as strings
 * and passed to CsvFile, which buffers them, turns each LF into CR LF and records any failed
 * write. A cancel or a failure closes everything and removes the partial file. Text fields are
 * quoted only when they need it; notes are always quoted.
 */
#include "core/destinations/csv_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace lst::destinations {

const char* const kCsvFullHeader =
    "Group Name,Contact Key,Prefix,First Name,Last Name,Suffix,Display Name,Company Name,"
    "Department Name,First Fax Number,Second Fax Number,Email Address,Furigana,One Touch ID,"
    "Notes,Attenuation,Error Correction Mode,Fax Mode,Line Monitor,Line Selection,Option Type,"
    "Oversea Calls,Print Transmission Report,Short Protocol,Transmission Type,UseDeviceSettings,"
    "UseSubAddSID,Compression,PageWidth,Resolution,Password,SenderIdentification,SEP,SubAddress";

namespace {

// N is the field's array size, so strnlen stops at the field's end even without a terminator.
template <size_t N>
void Text(std::string& out, const char (&field)[N]) {
  AppendCsvTextField(out, field, N);
  out += ',';
}

void Number(std::string& out, long long value) {
  char buf[24];
  // 24 bytes hold the longest long long, the comma and the terminator.
  int n = std::snprintf(buf, sizeof buf, "%lld,", value);
  out.append(buf, size_t(n));
}

// Notes: always quoted, quotes doubled, each CR LF pair one line break.
void AppendNotes(std::string& out, const char* text, size_t width) {
  size_t len = strnlen(text, width);
  out += '"';
  for (size_t i = 0; i < len; ++i) {
    char c = text[i];
    if (c == '"') {
      out += "\"\"";
    } else if (c == '\r' && i + 1 < len && text[i + 1] == '\n') {
      out += '\n';
      ++i;
    } else {
      out += c;
    }
  }
  out += "\",";
}

// The CSV file, written through a buffer; every "\n" goes out as CR LF.
class CsvFile {
 public:
  ~CsvFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Create(const std::string& path) {
    // The file is truncated if it exists and created with owner-only permissions.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return fd_ >= 0;
  }
  void Write(const std::string& text) {
    for (char c : text) {
      if (c == '\n') buf_ += '\r';
      buf_ += c;
    }
    // Flushing at 64 KiB keeps the buffer bounded on large books.
    if (buf_.size() >= kFlushAt) Flush();
  }
  // False when any write failed.
  bool Close() {
    Flush();
    if (fd_ >= 0 && ::close(fd_) != 0) ok_ = false;
    fd_ = -1;
    return ok_;
  }

 private:
  static constexpr size_t kFlushAt = 1 << 16;
  void Flush() {
    size_t done = 0;
    // Writes interrupted by a signal are retried; a short write continues from where it stopped,
    // and any other error stops further writes and makes Close return false.
    while (ok_ && done < buf_.size()) {
      ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok_ = false;
      else done += size_t(n);
    }
    // The buffer is dropped even after a failure, so later text is discarded.
    buf_.clear();
  }
  int fd_ = -1;
  bool ok_ = true;
  std::string buf_;
};

}  // namespace

void AppendCsvTextField(std::string& out, const char* text, size_t width) {
  size_t len = strnlen(text, width);
  bool quote = false;
  // For example, a"b is written as "a""b", while plain text goes out unquoted.
  for (size_t i = 0; i < len && !quote; ++i)
    quote = text[i] == '"' || text[i] == ',' || text[i] == '\r' || text[i] == '\n';
  if (!quote) {
    out.append(text, len);
    return;
  }
  out += '"';
  for (size_t i = 0; i < len; ++i) {
    if (text[i] == '"') out += '"';
    out += text[i];
  }
  out += '"';
}

void AppendContactRow(std::string& out, const ContactRecord& r, int32_t bookKind) {
  // The empty first column is the group name, so each contact row has the header's 34 columns.
  out += ',';
  Number(out, r.ContactKey);
  Text(out, r.Prefix);
  Text(out, r.FirstName);
  Text(out, r.LastName);
  Text(out, r.Suffix);
  Text(out, r.DisplayName);
  Text(out, r.CompanyName);
  Text(out, r.DepartmentName);
  Text(out, r.FirstFaxNumber);
  Text(out, r.SecondFaxNumber);
  Text(out, r.EmailAddress);
  Text(out, r.Furigana);
  Text(out, r.OneTouchId);
  AppendNotes(out, r.Notes, sizeof r.Notes);
  for (uint8_t v : {r.Attenuation, r.ErrorCorrectionMode, r.FaxMode, r.LineMonitor,
                    r.LineSelection, r.OptionType, r.OverseaCalls, r.PrintTransmissionReport,
                    r.ShortProtocol, r.TransmissionType})
    Number(out, v);
  // MAPI, Outlook and find-results rows always write UseSubAddSID as 0, and every row writes
  // UseDeviceSettings as 0.
  bool noSubAddSid = bookKind == kCsvMapi || bookKind == kCsvOutlook ||
                     bookKind == kCsvFindResults;
  Number(out, 0);  // UseDeviceSettings
  Number(out, noSubAddSid ? 0 : r.UseSubAddSID);
  Number(out, r.Compression);
  Number(out, r.PageWidth);
  Number(out, r.Resolution);
  Text(out, r.Password);
  Text(out, r.SenderIdentification);
  Text(out, r.Sep);
  AppendCsvTextField(out, r.SubAddress, sizeof r.SubAddress);
  out += '\n';
}

namespace {
// Writes the group name, group key, member key and reading as the first four columns.
void AppendGroupStart(std::string& out, const char* groupName, int32_t groupKey,
                      int32_t memberKey, const char* reading) {
  AppendCsvTextField(out, groupName, 65);
  out += ',';
  Number(out, groupKey);
  Number(out, memberKey);
  AppendCsvTextField(out, reading, 65);
}
}  // namespace

void AppendMemberRow(std::string& out, const char* groupName, int32_t groupKey, int32_t memberKey,
                     const char* reading) {
  AppendGroupStart(out, groupName, groupKey, memberKey, reading);
  out += '\n';
}

void AppendEmptyGroupRow(std::string& out, const char* groupName, int32_t groupKey,
                         const char* reading) {
  AppendGroupStart(out, groupName, groupKey, 0, reading);
  // 30 more commas give the empty-group row the header's 34 columns; member rows stop after the
  // four columns.
  out.append(30, ',');
  out += '\n';
}

CsvExportResult ExportCsv(const CsvExportJob& job, const CsvStoreApi& store, CsvSink& sink) {
  auto fail = [&](unsigned text) {
    sink.End();
    sink.Message(text, MB_ICONERROR);
    return CsvExportResult::Failed;
  };
  const char* contactFile = job.contactFile.c_str();
  // Passed to PopulateContact, as 1 for the device and import books only.
  const uint8_t large = job.bookKind == kCsvDevice || job.bookKind == kCsvImport ? 1 : 0;
  // Find results never get group rows, and neither does a book without a group file.
  const bool groupRows = job.bookKind != kCsvFindResults && !job.groupFile.empty();

  // Count the rows.
  if (!store::OpenWithRetry(store.Open, store.Close, contactFile, 'r')) return fail(344);
  auto rec = std::make_unique<ContactRecord>();
  int64_t total = 0;
  for (;;) {
    int32_t rc = store.PopulateContact(rec.get(), large);
    if (rc == store::kEnumerationEnd) break;
    if (rc < 0) {
      store.Close();
      return fail(344);
    }
    ++total;
  }
  store.Close();
  std::vector<int32_t> memberCounts;
  if (groupRows && !job.groups.empty()) {
    if (!store::OpenWithRetry(store.Open, store.Close, job.groupFile.c_str(), 'r'))
      return fail(344);
    for (const CsvExportGroup& g : job.groups) {
      int32_t n = store.GetFirstContact(g.key);
      if (n < 0) {
        store.Close();
        return fail(344);
      }
      memberCounts.push_back(n);
      // A group without members still counts one row; for example, 10 contacts plus groups of 3
      // and 0 members give a range of 14.
      total += n > 0 ? n : 1;
    }
    store.Close();
  }
  sink.Range(int(total));
  sink.Progress(0);

  // Write.
  CsvFile file;
  if (!file.Create(job.path)) return fail(343);
  auto abandon = [&](unsigned text) {
    store.Close();
    file.Close();
    std::remove(job.path.c_str());
    // Text 0 is a cancel: no message appears, since sink.End was already called.
    return text == 0 ? CsvExportResult::Cancelled : fail(text);
  };
  if (!store::OpenWithRetry(store.Open, store.Close, contactFile, 'r')) return abandon(344);
  std::string row = kCsvFullHeader;
  row += '\n';
  file.Write(row);
  int written = 0;
  for (;;) {
    int32_t rc = store.PopulateContact(rec.get(), large);
    if (rc == store::kEnumerationEnd) break;
    if (rc < 0) return abandon(344);
    row.clear();
    AppendContactRow(row, *rec, job.bookKind);
    file.Write(row);
    sink.Progress(++written);
    if (sink.Cancelled()) {
      sink.End();
      return abandon(0);
    }
  }
  store.Close();
  if (groupRows) {
    // One opening of the group file for all its rows: the store loads its
    // language module at every Open.
    std::vector<int32_t> members(kMaxGroupMembers);
    if (!job.groups.empty() &&
        !store::OpenWithRetry(store.Open, store.Close, job.groupFile.c_str(), 'r'))
      return abandon(344);
    for (const CsvExportGroup& g : job.groups) {
      char reading[65] = {}, reserved[8] = {};
      int32_t n = store.GetFirstContact(g.key);
      // The count is capped to the size of the member buffer.
      if (n > kMaxGroupMembers) n = kMaxGroupMembers;
      // The reading comes with the members, also for a group without any.
      if (n < 0 || store.GetNextContact(g.key, members.data(), reading, reserved) != store::kDone)
        return abandon(344);
      // Terminates the reading even if the store filled all 65 bytes.
      reading[64] = '\0';
      char name[65] = {};
      // 64 bytes into a zeroed array of 65, so the name stays terminated.
      std::strncpy(name, g.name.c_str(), 64);
      for (int32_t i = 0; i < (n > 0 ? n : 1); ++i) {
        row.clear();
        if (n > 0)
          AppendMemberRow(row, name, g.key, members[size_t(i)], reading);
        else
          AppendEmptyGroupRow(row, name, g.key, reading);
        file.Write(row);
        sink.Progress(++written);
        if (sink.Cancelled()) {
          sink.End();
          return abandon(0);
        }
      }
    }
    store.Close();
  }
  // Any failed write or close deletes the file and reports 343.
  if (!file.Close()) {
    std::remove(job.path.c_str());
    return fail(343);
  }
  sink.End();
  return CsvExportResult::Done;
}

}  // namespace lst::destinations
