/*
 * Converts contact records between the exchanged form (ContactRecord) and the on-disk form
 * (StoredContactRecord), field by field, and builds a display name from the name parts. Every text
 * copy goes through CopyTextField, so each copied field ends up terminated and zero-padded within
 * its destination size. ComposeDisplayName reads its parts with FieldText and writes its result
 * through CopyTextField too.
 */
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "store/store_files.h"

namespace lst::store {

// Two paths: a text shorter than dst is copied and zero-padded; e.g. "Ann" into 6 bytes copies 3
// and zeroes 3. A text of dstSize bytes or more, e.g. 6 bytes into 6, takes the cut path so a
// terminator still fits.
void CopyTextField(char* dst, size_t dstSize, const char* src, size_t srcSize) {
  // With no room at all, nothing is written, not even a terminator.
  if (dstSize == 0) return;
  const size_t len = strnlen(src, srcSize);
  if (len < dstSize) {  // the whole text fits: nothing to cut
    std::memcpy(dst, src, len);
    std::memset(dst + len, 0, dstSize - len);
    return;
  }
  // Zeroing first means every byte BoundedCopyN leaves unwritten is already a terminator or
  // padding.
  std::memset(dst, 0, dstSize);
  lst::cp::BoundedCopyN(dst, dstSize, src, srcSize);
}

// Returns early when a zero already lies inside the field. Otherwise it keeps the WholeCharPrefix
// of at most size-1 bytes and zeroes the rest, so the last byte becomes zero.
void TerminateField(char* field, size_t size) {
  if (size == 0 || strnlen(field, size) < size) return;
  size_t keep = lst::cp::WholeCharPrefix(field, size, size - 1);
  std::memset(field + keep, 0, size - keep);
}

namespace {
// strnlen bounds the read, so an unterminated field gives at most size bytes.
std::string FieldText(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}
}  // namespace

void ComposeDisplayName(char* out, size_t outSize, const char* prefix, size_t prefixSize,
                        const char* firstName, size_t firstSize, const char* lastName,
                        size_t lastSize, const char* suffix, size_t suffixSize) {
  const std::string pre = FieldText(prefix, prefixSize);
  const std::string first = FieldText(firstName, firstSize);
  const std::string last = FieldText(lastName, lastSize);
  const std::string suf = FieldText(suffix, suffixSize);
  std::string name;
  // Example: "Dr", "Ann", "Lee", "Jr" gives "Dr Ann Lee Jr", or "Dr Lee Ann Jr" under code page
  // 932. A missing first or last name leaves no doubled space.
  if (!pre.empty()) name = pre + " ";
  if (first.empty()) {
    name += last;
  } else if (last.empty()) {
    name += first;
  } else if (lst::cp::AnsiCodePage() == 932) {
    name += last + " " + first;
  } else {
    name += first + " " + last;
  }
  if (!suf.empty()) name += " " + suf;
  CopyTextField(out, outSize, name.data(), name.size());
}

namespace {
// The fields a stored record and a ContactRecord share, by name (the layouts differ).
template <typename Out, typename In>
void CopyNameFields(Out& out, const In& in) {
  CopyText(out.FirstName, in.FirstName);
  CopyText(out.LastName, in.LastName);
  CopyText(out.CompanyName, in.CompanyName);
  CopyText(out.DepartmentName, in.DepartmentName);
  CopyText(out.FirstFaxNumber, in.FirstFaxNumber);
  CopyText(out.SecondFaxNumber, in.SecondFaxNumber);
  CopyText(out.EmailAddress, in.EmailAddress);
  CopyText(out.Notes, in.Notes);
  CopyText(out.Furigana, in.Furigana);
  CopyText(out.Prefix, in.Prefix);
  CopyText(out.Suffix, in.Suffix);
}

template <typename Out, typename In>
void CopyFaxFields(Out& out, const In& in) {
  CopyText(out.OneTouchId, in.OneTouchId);
  CopyText(out.SubAddress, in.SubAddress);
  CopyText(out.SenderIdentification, in.SenderIdentification);
  CopyText(out.Sep, in.Sep);
  CopyText(out.Password, in.Password);
  out.OverseaCalls = in.OverseaCalls;
  out.ErrorCorrectionMode = in.ErrorCorrectionMode;
  out.PrintTransmissionReport = in.PrintTransmissionReport;
  out.Attenuation = in.Attenuation;
  out.ShortProtocol = in.ShortProtocol;
  out.LineMonitor = in.LineMonitor;
  out.TransmissionType = in.TransmissionType;
  out.LineSelection = in.LineSelection;
  out.UseSubAddSID = in.UseSubAddSID;
  out.UseDeviceSettings = in.UseDeviceSettings;
  out.FaxMode = in.FaxMode;
  out.OptionType = in.OptionType;
  out.Resolution = in.Resolution;
  out.Compression = in.Compression;
  out.PageWidth = in.PageWidth;
  CopyText(out.SecurityField1, in.SecurityField1);
  CopyText(out.SecurityPassword, in.SecurityPassword);
  CopyText(out.SecurityField3, in.SecurityField3);
}
}  // namespace

void ContactToStoredRecord(StoredContactRecord& out, const ContactRecord& in, bool inGroup) {
  // Zeroing first leaves the Zero* padding and every field not copied here as zero bytes on disk.
  std::memset(&out, 0, sizeof out);
  CopyNameFields(out, in);
  CopyText(out.DisplayName, in.DisplayName);
  CopyFaxFields(out, in);
  std::memcpy(out.GroupDestinationKinds, in.GroupDestinationKinds,
              sizeof out.GroupDestinationKinds);
  out.InUse = 1;
  out.InGroup = inGroup ? 1 : 0;
  // Derived from OneTouchId after it is copied, so an empty id gives 0.
  out.HasOneTouchId = out.OneTouchId[0] != '\0' ? 1 : 0;
}

void SetStoredStatus(StoredContactRecord& rec, int32_t key, uint8_t inUse, bool setInGroup) {
  rec.ContactKey = key;
  rec.InUse = inUse;
  // A false setInGroup leaves InGroup as it was; this function never clears it.
  if (setInGroup) rec.InGroup = 1;
}

void StoredToContactRecord(const StoredContactRecord& in, ContactRecord& out) {
  // Fields of out that are not named here keep whatever out already held.
  CopyNameFields(out, in);
  // Only the first 80 bytes; the zero behind them keeps a long name terminated.
  CopyTextField(out.DisplayName, kDisplayNameReadBytes + 1, in.DisplayName,
                sizeof in.DisplayName);
  CopyFaxFields(out, in);
  out.ContactKey = in.ContactKey;
  std::memcpy(out.GroupDestinationKinds, in.GroupDestinationKinds,
              sizeof out.GroupDestinationKinds);
}
}  // namespace lst::store
