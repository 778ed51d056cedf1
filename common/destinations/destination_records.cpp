/*
 * Builds the fixed-size e-mail and fax destination records from contacts, converts them to
 * UTF-16LE when asked, and writes the list file. FillEmailDestination and FillFaxDestination zero
 * every field before copying into it, so records written raw contain no stray bytes.
 * DestinationListBytes lays out two int32 counts, then every e-mail record, then every fax record,
 * in the chosen form. WriteDestinationListFile writes those bytes to a temporary file beside the
 * target and renames it into place only after every write has succeeded.
 */
#include "common/destinations/destination_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/codepage.h"
#include "platform/winver.h"

namespace lst::destinations {

namespace {

constexpr size_t kDisplayNameMax = 80;

template <size_t N>
std::string Text(const char (&field)[N]) {
  // strnlen stops at N, so a field filling its whole array without a terminator still gives at
  // most N characters.
  return std::string(field, strnlen(field, N));
}

// dst gets src (possibly unterminated, srcSize bytes) cut to whole characters,
// zero-filled behind it.
template <size_t N, size_t M>
void CopyField(char (&dst)[N], const char (&src)[M]) {
  // Zero-filling first keeps unused tail bytes at zero, since the records go to disk byte for
  // byte.
  std::memset(dst, 0, N);
  lst::cp::BoundedCopyN(dst, N, src, strnlen(src, M));
}
template <size_t N>
void CopyField(char (&dst)[N], const std::string& src) {
  std::memset(dst, 0, N);
  lst::cp::BoundedCopyN(dst, N, src.data(), src.size());
}

template <size_t N>
void WideField(char16_t (&dst)[N], const char (&src)[N]) {
  std::memset(dst, 0, sizeof dst);
  // Source and destination share N, so a field keeps its character count in both forms.
  size_t length = strnlen(src, N);
  // ASCII is the same in every ANSI code page: no conversion needed.
  if (std::all_of(src, src + length, [](char c) { return (c & 0x80) == 0; })) {
    // Each ASCII byte widens to one UTF-16 unit; at most N-1 are copied, so the last unit stays
    // zero.
    std::copy(src, src + std::min(length, N - 1), dst);
    return;
  }
  std::string bytes = lst::cp::AnsiToUtf16Le(std::string(src, length));
  // AnsiToUtf16Le returns bytes, two per unit; the count is capped at N-1, so a 40-unit result in
  // a 33-unit field keeps 32 units and a zero.
  size_t units = std::min(bytes.size() / 2, N - 1);
  std::memcpy(dst, bytes.data(), units * 2);
}

template <typename Out>
void FillCommon(const ContactRecord& c, DisplayNameRule rule, Out* out) {
  CopyField(out->Prefix, c.Prefix);
  CopyField(out->FirstName, c.FirstName);
  CopyField(out->LastName, c.LastName);
  CopyField(out->Suffix, c.Suffix);
  // A stored display name is used as it is; only an empty one is composed by the rule.
  if (c.DisplayName[0] != '\0')
    CopyField(out->DisplayName, c.DisplayName);
  else
    CopyField(out->DisplayName, ComposeDisplayName(c, rule));
  CopyField(out->CompanyName, c.CompanyName);
  CopyField(out->DepartmentName, c.DepartmentName);
  CopyField(out->Furigana, c.Furigana);
  // GroupName is not filled here; each caller copies the pick's group name afterwards.
  out->UseDeviceSettings = static_cast<int32_t>(c.UseDeviceSettings);
}

template <typename In, typename Out>
void WideCommon(const In& in, Out* out) {
  WideField(out->Prefix, in.Prefix);
  WideField(out->FirstName, in.FirstName);
  WideField(out->LastName, in.LastName);
  WideField(out->Suffix, in.Suffix);
  WideField(out->DisplayName, in.DisplayName);
  WideField(out->CompanyName, in.CompanyName);
  WideField(out->DepartmentName, in.DepartmentName);
  WideField(out->GroupName, in.GroupName);
  WideField(out->Furigana, in.Furigana);
  out->UseDeviceSettings = in.UseDeviceSettings;
}

template <typename T>
void AppendRecord(std::string& out, const T& record) {
  out.append(reinterpret_cast<const char*>(&record), sizeof record);
}

// Wide cannot be deduced from the arguments, so callers name it explicitly.
template <typename Wide, typename Ansi>
void AppendRecords(std::string& out, const std::vector<Ansi>& records, bool wide) {
  for (const Ansi& record : records) {
    if (!wide) {
      AppendRecord(out, record);
      continue;
    }
    Wide w;
    ToUtf16(record, &w);
    AppendRecord(out, w);
  }
}

void AppendCount(std::string& out, size_t count) {
  // The count goes out as a native int32, which the header's assertion fixes as little-endian.
  int32_t n = static_cast<int32_t>(count);
  out.append(reinterpret_cast<const char*>(&n), sizeof n);
}

}  // namespace

std::string ComposeDisplayName(const ContactRecord& c, DisplayNameRule rule) {
  // The buffer holds 80 bytes and a terminator; BoundedAppend stops there. Prefix "Dr", first
  // "Ann", last "Lee", suffix "Jr" gives "Dr Ann Lee Jr".
  char name[kDisplayNameMax + 1] = {};
  auto add = [&](const std::string& piece) { lst::cp::BoundedAppend(name, sizeof name, piece.c_str()); };
  std::string prefix = Text(c.Prefix), suffix = Text(c.Suffix);
  std::string first = Text(c.FirstName), last = Text(c.LastName);
  if (!prefix.empty()) add(prefix + " ");
  // Under kSkipEmptyName a missing first name gives the last name alone, with no blank; under
  // kBlankAlways first "" and last "Lee" give " Lee".
  if (rule == DisplayNameRule::kSkipEmptyName && first.empty()) {
    add(last);
  } else if (rule == DisplayNameRule::kSkipEmptyName && last.empty()) {
    add(first);
  } else {
    // Code page 932 puts the last name first: last "Sato", first "Ken" gives "Sato Ken".
    bool lastFirst = lst::cp::AnsiCodePage() == 932;
    add(lastFirst ? last : first);
    add(" ");
    add(lastFirst ? first : last);
  }
  if (!suffix.empty()) add(" " + suffix);
  return name;
}

void FillEmailDestination(const ContactRecord& c, const std::string& groupName,
                          DisplayNameRule rule, EmailDestination* out) {
  FillCommon(c, rule, out);
  CopyField(out->EmailAddress, c.EmailAddress);
  CopyField(out->GroupName, groupName);
}

void FillFaxDestination(const ContactRecord& c, const std::string& groupName,
                        DisplayNameRule rule, FaxDestination* out) {
  FillCommon(c, rule, out);
  CopyField(out->FirstFaxNumber, c.FirstFaxNumber);
  CopyField(out->SubAddress, c.SubAddress);
  CopyField(out->SenderIdentification, c.SenderIdentification);
  CopyField(out->Sep, c.Sep);
  CopyField(out->Password, c.Password);
  CopyField(out->GroupName, groupName);
}

void ToUtf16(const EmailDestination& in, EmailDestinationW* out) {
  WideCommon(in, out);
  WideField(out->EmailAddress, in.EmailAddress);
}

void ToUtf16(const FaxDestination& in, FaxDestinationW* out) {
  WideCommon(in, out);
  WideField(out->FirstFaxNumber, in.FirstFaxNumber);
  WideField(out->SubAddress, in.SubAddress);
  WideField(out->SenderIdentification, in.SenderIdentification);
  WideField(out->Sep, in.Sep);
  WideField(out->Password, in.Password);
}

RecordForm PlatformRecordForm() {
  return lst::GetOsVersion().nt ? RecordForm::kUtf16 : RecordForm::kAnsi;
}

std::string DestinationListBytes(const std::vector<EmailDestination>& emails,
                                 const std::vector<FaxDestination>& faxes, RecordForm form) {
  std::string out;
  bool wide = form == RecordForm::kUtf16;
  // The 8 bytes are the two int32 counts ahead of the records.
  out.reserve(8 + emails.size() * (wide ? sizeof(EmailDestinationW) : sizeof(EmailDestination)) +
              faxes.size() * (wide ? sizeof(FaxDestinationW) : sizeof(FaxDestination)));
  AppendCount(out, emails.size());
  AppendCount(out, faxes.size());
  AppendRecords<EmailDestinationW>(out, emails, wide);
  AppendRecords<FaxDestinationW>(out, faxes, wide);
  return out;
}

int WriteDestinationListFile(const std::string& path, const std::vector<EmailDestination>& emails,
                             const std::vector<FaxDestination>& faxes, RecordForm form) {
  if (path.empty()) return ENOENT;
  std::string bytes = DestinationListBytes(emails, faxes, form);
  std::string temp = path + ".XXXXXX";
  // mkostemp replaces the six X characters and creates the file exclusively, so an existing file
  // is never reused.
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (::fchmod(fd, 0600) != 0) error = errno;
  for (size_t done = 0; error == 0 && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A write interrupted by a signal is retried; a zero-byte write becomes EIO so the loop cannot
    // spin forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = n < 0 ? errno : EIO;
    else done += static_cast<size_t>(n);
  }
  // fsync runs before the rename so the name never points at data not yet on disk.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  // The temporary file sits in the same folder as path, so rename replaces the target in one step.
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  // Any failure, including a failed close, removes the temporary file and leaves an existing
  // target untouched.
  if (error != 0) ::unlink(temp.c_str());
  return error;
}

}  // namespace lst::destinations
