/*
 * Imports a CSV file into the import book through the CsvStoreApi calls, and reports progress,
 * messages and new groups to the CsvSink. ImportCsv sizes the progress range and reads the first
 * line through CsvTextStream. RecogniseFirstLine turns that line into a layout, and the layout
 * picks one Parser subclass. Scan splits the remaining text into quoted or plain fields and rows,
 * and hands each field and each finished row to that parser. The parser fills one working
 * ContactRecord per row, filters it, and stores it by opening and closing the store around each
 * write; group rows create groups and join contacts to them. A format failure deletes both book
 * files, while a stop by message keeps what was stored.
 */
#include "core/destinations/csv_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/blank_text.h"
#include "core/destinations/csv_export.h"
#include "platform/codepage.h"

namespace lst::destinations {

// --- the text stream ---

bool CsvTextStream::Open(const std::string& path) {
  // Closing first lets the same stream be opened again from the start, as the Plain layout needs.
  // All read state is reset, so no buffered or peeked byte from the earlier pass is served again.
  Close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  pos_ = len_ = 0;
  offset_ = 0;
  ended_ = false;
  peeked_ = kNone;
  return fd_ >= 0;
}

void CsvTextStream::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Loads the next block into buf_, retrying an interrupted read. The end of the file and a read
// error both give false, which the callers treat as the end of the text.
bool CsvTextStream::Fill() {
  if (fd_ < 0) return false;
  ssize_t n;
  do n = ::read(fd_, buf_, sizeof buf_);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  pos_ = 0;
  len_ = size_t(n);
  return true;
}

int CsvTextStream::RawPeek() {
  if (pos_ >= len_ && !Fill()) return -1;
  return static_cast<unsigned char>(buf_[pos_]);
}

// Offset counts every raw byte taken, so the CR dropped from a CR LF pair still advances progress.
int CsvTextStream::RawGet() {
  int c = RawPeek();
  if (c >= 0) {
    ++pos_;
    ++offset_;
  }
  return c;
}

// A byte saved by Peek comes first. The file's end or a 0x1A byte sets ended_, after which every
// call gives -1 without reading again. CR followed by LF yields only the LF, while a lone CR is
// returned as it is.
int CsvTextStream::Get() {
  if (peeked_ != kNone) {
    int c = peeked_;
    peeked_ = kNone;
    return c;
  }
  if (ended_) return -1;
  int c = RawGet();
  if (c < 0 || c == 0x1A) {
    ended_ = true;
    return -1;
  }
  if (c == '\r' && RawPeek() == '\n') return RawGet();
  return c;
}

// Peek is built on Get, so the saved byte has already passed the text-mode rules, and the next Get
// returns it.
int CsvTextStream::Peek() {
  if (peeked_ == kNone) peeked_ = Get();
  return peeked_;
}

// A line longer than limit comes back in pieces of limit bytes. Because the scanner keeps its row
// state across calls, the pieces join into one row.
bool CsvTextStream::ReadLine(std::string& line, size_t limit) {
  line.clear();
  while (line.size() < limit) {
    int c = Get();
    if (c < 0) break;
    line += char(c);
    if (c == '\n') break;
  }
  return !line.empty();
}

// --- first line ---

namespace {

// Eighteen names, all used for the device header.
constexpr const char* kDeviceColumns[] = {
    "First Name", "Last Name",  "Email Address", "Tel Number",       "2nd Fax Number",
    "Company",    "Department", "Keyword",       "Furigana",         "SUB",
    "SID",        "SEP",        "PWD",           "ECM",              "Line Select",
    "Quality Transmit", "Transmission Type", "Attenuation"};
// The first six names form the 6-column header and all seven the 7-column one.
constexpr const char* kBasicColumns[] = {"First Name", "Last Name", "Email Address",
                                         "Tel Number", "Company",   "Department",
                                         "Furigana"};
// The two 14-column headers differ only in their seventh and eighth names.
constexpr std::string_view kPrefixSubId =
    "Prefix,First Name,Last Name,Suffix,Display,SubAddress,SubId,Use Sub-Sid,Company,"
    "Department,Fax,E-Mail Address,Notes,Group";
constexpr std::string_view kPrefixSubPwd =
    "Prefix,First Name,Last Name,Suffix,Display,SubAddress,SubPwd,Use Sub-Pwd,Company,"
    "Department,Fax,E-Mail Address,Notes,Group";

// Joins count names with commas, each wrapped in double quotes when quoted. For example, the first
// two basic names quoted give "First Name","Last Name".
std::string Header(const char* const* names, size_t count, bool quoted) {
  std::string h;
  for (size_t i = 0; i < count; ++i) {
    if (i) h += ',';
    if (quoted) h += '"';
    h += names[i];
    if (quoted) h += '"';
  }
  return h;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A known header matches only as the whole line plus its line feed; a line that merely starts with
// one is rejected, so extra columns refuse the file. The 6-column tests come before the 7-column
// ones, because each 7-column header starts with its 6-column form.
CsvLayout RecogniseFirstLine(std::string_view line) {
  auto starts = [&](std::string_view h) { return line.substr(0, h.size()) == h; };
  auto equals = [&](std::string_view h) {
    return line.size() == h.size() + 1 && starts(h) && line.back() == '\n';
  };
  // Built once on the first call and reused afterwards.
  static const std::string device = Header(kDeviceColumns, 18, false);
  static const std::string deviceQuoted = Header(kDeviceColumns, 18, true);
  static const std::string basic6 = Header(kBasicColumns, 6, false);
  static const std::string basic6Quoted = Header(kBasicColumns, 6, true);
  static const std::string basic7 = Header(kBasicColumns, 7, false);
  static const std::string basic7Quoted = Header(kBasicColumns, 7, true);
  using L = CsvLayout;
  if (starts(device) || starts(deviceQuoted))
    return equals(device) || equals(deviceQuoted) ? L::Device : L::Rejected;
  if (starts(kCsvFullHeader)) return equals(kCsvFullHeader) ? L::Full : L::Rejected;
  if (starts(basic6) || starts(basic6Quoted)) {
    if (equals(basic6) || equals(basic6Quoted)) return L::Basic6;
    if (equals(basic7) || equals(basic7Quoted)) return L::Basic7;
    return L::Rejected;
  }
  if (starts(kPrefixSubId) || starts(kPrefixSubPwd))
    return equals(kPrefixSubId) || equals(kPrefixSubPwd) ? L::Prefix : L::Rejected;
  // With no known header, a line without a line feed (cut by the first-line limit, or the file's
  // last line) or a bare line feed is refused.
  if (line.size() <= 1 || line.back() != '\n') return L::Rejected;
  std::string_view body = line.substr(0, line.size() - 1);
  // Digits alone make the numbered layout, as in "7\n". Digits followed only by 29 to 33 commas
  // make the headerless 34-column layout. Anything else, such as "Ann,Lee,a@b\n", is a plain data
  // row.
  size_t i = 0;
  while (i < body.size() && Digit(body[i])) ++i;
  if (i == body.size()) return L::Numbered;
  size_t commas = 0;
  for (size_t j = i; j < body.size(); ++j) {
    if (body[j] != ',') return L::Plain;
    ++commas;
  }
  return commas >= 29 && commas <= 33 ? L::FullHeaderless : L::Plain;
}

// Blanks are the space and the bytes from tab to carriage return. Digits accumulate in 64 bits
// held at INT32_MAX + 1, so "  -42x" gives -42, "99999999999" gives 2147483647, and a field with
// no digits gives 0.
int32_t LeadingNumber(std::string_view f) {
  size_t i = 0;
  while (i < f.size() && (f[i] == ' ' || (f[i] >= '\t' && f[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < f.size() && (f[i] == '+' || f[i] == '-')) negative = f[i++] == '-';
  int64_t v = 0;
  for (; i < f.size() && Digit(f[i]); ++i) {
    v = v * 10 + (f[i] - '0');
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  }
  if (negative) return int32_t(-v);
  return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

// --- the parsers ---

namespace {

// Each read hands the scanner at most this many bytes.
constexpr size_t kReadLimit = 4094;
constexpr size_t kFirstLineLimit = 3999;
constexpr size_t kFieldLimit = 514;  // a field that reaches it is the format failure
// ClearUnless empties a number holding any byte outside these sets, such as a space or a letter.
constexpr const char* kFaxChars = "0123456789+-*#,";
constexpr const char* kSubAddressChars = "0123456789*#,";

// Take means stored, dropped by a filter, ended by a message, or a format failure. Breaks turns
// line feeds into spaces, into CR LF, or leaves them as they are.
enum class Take { Taken, Filtered, Stop, Fail };
enum class Breaks { Blank, CrLf, Keep };

// Field text into a record field: line breaks as asked, at most limit bytes of
// whole characters, the rest of the field zero.
template <size_t N>
void Put(char (&dst)[N], std::string_view text, size_t limit, Breaks breaks = Breaks::Blank) {
  // The field is zeroed whole first, so no bytes of the previous row survive. The copy is bounded
  // by limit + 1, so dst must hold at least that many bytes.
  std::memset(dst, 0, N);
  // Under CrLf each line feed gets a carriage return before it. Text without line feeds takes the
  // plain copy below.
  if (breaks == Breaks::CrLf && text.find('\n') != std::string_view::npos) {
    std::string t;
    for (char c : text) {
      if (c == '\n') t += '\r';
      t += c;
    }
    cp::BoundedCopyN(dst, limit + 1, t.data(), t.size());
    return;
  }
  // Only the n bytes copied are scanned when breaks become spaces.
  size_t n = cp::BoundedCopyN(dst, limit + 1, text.data(), text.size());
  if (breaks == Breaks::Blank)
    for (size_t i = 0; i < n; ++i)
      if (dst[i] == '\n') dst[i] = ' ';
}

template <size_t N>
void ClearUnless(char (&field)[N], const char* allowed) {
  // strspn stops at the first byte not in allowed; if that byte is not the terminator, the whole
  // field is cleared. So "03 1234" empties while "+81-3-1234" stays.
  if (field[std::strspn(field, allowed)] != '\0') std::memset(field, 0, N);
}

// Only the exact text "1" gives 1; "01", "yes" or an empty field give 0.
uint8_t IsOne(std::string_view f) { return f == "1" ? 1 : 0; }
// A single digit from 0 to max gives its value, anything else gives otherwise. With max '3' and
// otherwise 1, "2" gives 2, while "5", "" and "12" give 1.
int32_t SingleDigit(std::string_view f, char max, int32_t otherwise) {
  return f.size() == 1 && f[0] >= '0' && f[0] <= max ? f[0] - '0' : otherwise;
}

// Base of the layouts. Scan calls Field for each field and Row at each row's end, then ClearRow.
// rec_ is the one working record, refilled for every row.
class Parser {
 public:
  Parser(const CsvStoreApi& store, const CsvImportFiles& files, CsvSink& sink)
      : store_(store), files_(files), sink_(sink) {}
  virtual ~Parser() = default;

  // A field ended by a comma, or by the row's end; false: the format failure.
  virtual bool Field(int index, std::string_view text, bool rowEnd) = 0;
  // The row is taken over; commas: the separators it had.
  virtual Take Row(int commas) = 0;
  // After every row: the working record and row state cleared.
  virtual void ClearRow() { std::memset(&rec_, 0, sizeof rec_); }
  // A line break before the row's first comma is read over (the row goes on).
  virtual bool JoinsLines() const { return false; }
  // The file ends inside a row: true takes the row over, false is the format failure.
  virtual bool EndsRowAtEof(bool /*afterClosingQuote*/) const { return false; }
  // Cancel is checked after every read (but one whose row was filtered out);
  // false: only after a stored row.
  virtual bool ChecksCancelEveryRead() const { return true; }
  // The file was read to its end.
  virtual void AtEnd() {}

 protected:
  virtual void Stop(unsigned text, unsigned flags) {
    sink_.End();
    sink_.Message(text, flags);
  }
  // The book is opened for each store call and closed after it. A failed open still calls Close
  // and stops the import with message 344.
  bool OpenStore(const std::string& file) {
    if (store::OpenWithRetry(store_.Open, store_.Close, file.c_str(), 'w')) return true;
    store_.Close();
    Stop(344, MB_ICONERROR);
    return false;
  }
  // The names: neither both empty nor either blank.
  bool NamesPass() const {
    if (rec_.FirstName[0] == '\0' && rec_.LastName[0] == '\0') return false;
    return !IsBlankField(rec_.FirstName) && !IsBlankField(rec_.LastName);
  }
  bool Reachable() const { return rec_.FirstFaxNumber[0] != '\0' || rec_.EmailAddress[0] != '\0'; }
  // The row filters and storing as most layouts do them.
  Take FilterAndStore() {
    if (!NamesPass()) return Take::Filtered;
    // The fax number is cleaned before Reachable, so a row whose only contact is an invalid fax
    // number is filtered out.
    ClearUnless(rec_.FirstFaxNumber, kFaxChars);
    if (!Reachable()) return Take::Filtered;
    int32_t rc = 0;
    if (!AddContact(0, store::kAddContact, rc)) return Take::Stop;
    return StoreResult(rc, false);
  }
  // AddNewContact on the import book, opened for it and closed after; false
  // (after message 344) when the book cannot be opened.  Mode 2 stores rec_ anew.
  bool AddContact(int32_t groupKey, int32_t mode, int32_t& rc) {
    if (!OpenStore(files_.contactFile)) return false;
    // A new contact goes in with key 0. FullParser reads the stored key back from rec_.ContactKey
    // afterwards.
    if (mode == store::kAddContact) rec_.ContactKey = 0;
    // The stored contact joins a group whole (rec_ holds its key).
    if (mode == store::kPutContactInGroup) store_.GetContact(&rec_);
    rc = store_.AddNewContact(&rec_, groupKey, mode, files_.contactFile.c_str());
    store_.Close();
    return true;
  }
  // A full book (or group, when asked) gives 209, any other failure 345.
  Take StoreResult(int32_t rc, bool groupFullToo) {
    if (rc == store::kContactFileFull || (groupFullToo && rc == store::kGroupFull)) {
      Stop(209, MB_ICONWARNING);
      return Take::Stop;
    }
    if (rc != store::kDone) {
      Stop(345, MB_ICONERROR);
      return Take::Stop;
    }
    return Take::Taken;
  }
  // DisplayName from the names when still empty: last name first under 932.
  void ComposeDisplayName(size_t limit) {
    // An existing display name is kept. First name Ann and last name Lee give "Lee Ann" under code
    // page 932 and "Ann Lee" otherwise; one empty name leaves the space beside the other.
    if (rec_.DisplayName[0] != '\0') return;
    bool lastFirst = cp::AnsiCodePage() == 932;
    std::string s = lastFirst ? rec_.LastName : rec_.FirstName;
    s += ' ';
    s += lastFirst ? rec_.FirstName : rec_.LastName;
    Put(rec_.DisplayName, s, limit);
  }

  // Held by reference, so the store, the file names and the sink must outlive the parser.
  const CsvStoreApi& store_;
  const CsvImportFiles& files_;
  CsvSink& sink_;
  ContactRecord rec_{};
};

// The 34-column layout and its numbered form (one more field a row).
class FullParser : public Parser {
 public:
  FullParser(const CsvStoreApi& s, const CsvImportFiles& f, CsvSink& k, bool numbered)
      : Parser(s, f, k), numbered_(numbered) {}

  // Line breaks before a row's first comma are skipped, so blank lines and breaks at a row's start
  // are read over.
  bool JoinsLines() const override { return true; }

  bool Field(int index, std::string_view t, bool rowEnd) override {
    // Field 0, when a comma ends it, decides the row: a non-empty name makes a group row and an
    // empty one a contact row. ClearRow resets groupRow_ to true, so a row with no comma stays a
    // group row.
    if (index == 0 && !rowEnd) groupRow_ = !t.empty();
    if (groupRow_) {
      switch (index) {
        case 0: Put(groupName_, t, 64); break;
        case 1: fileGroupKey_ = LeadingNumber(t); break;
        case 2: memberKey_ = LeadingNumber(t); break;
        // The reading keeps its line breaks when it ends the row or in the numbered layout;
        // otherwise they become spaces.
        case 3: Put(reading_, t, 64, !rowEnd && !numbered_ ? Breaks::Blank : Breaks::Keep); break;
        default: break;
      }
      return true;
    }
    // Once the contact file is full, contact fields are no longer stored.
    if (full_) return true;
    ContactRecord& r = rec_;
    switch (index) {
      // Field 0 of a contact row is empty. Field 1 is the contact's key in the file, which later
      // group rows use to find it.
      case 1: fileContactKey_ = LeadingNumber(t); break;
      case 2: Put(r.Prefix, t, 5); break;
      case 3: Put(r.FirstName, t, 32); break;
      case 4: Put(r.LastName, t, 32); break;
      case 5: Put(r.Suffix, t, 5); break;
      case 6: Put(r.DisplayName, t, 79); break;
      case 7: Put(r.CompanyName, t, 64); break;
      case 8: Put(r.DepartmentName, t, 64); break;
      case 9: Put(r.FirstFaxNumber, t, 128); break;
      case 10: Put(r.SecondFaxNumber, t, 128); break;
      case 11: Put(r.EmailAddress, t, 192); break;
      case 12: Put(r.Furigana, t, 64); break;
      case 13: Put(r.OneTouchId, t, 5); break;
      case 14: Put(r.Notes, t, 256, Breaks::CrLf); break;
      case 15: r.Attenuation = IsOne(t); break;
      case 16: r.ErrorCorrectionMode = IsOne(t); break;
      case 17: r.FaxMode = IsOne(t); break;
      case 18: r.LineMonitor = IsOne(t); break;
      case 19: r.LineSelection = IsOne(t); break;
      case 20: r.OptionType = IsOne(t); break;
      case 21: r.OverseaCalls = IsOne(t); break;
      case 22: r.PrintTransmissionReport = IsOne(t); break;
      case 23: r.ShortProtocol = IsOne(t); break;
      case 24: r.TransmissionType = IsOne(t); break;
      case 25: r.UseDeviceSettings = IsOne(t); break;
      case 26: r.UseSubAddSID = IsOne(t); break;
      // Compression takes 0 to 3 and falls back to 1; page width and resolution take 0 to 2 and
      // fall back to 0.
      case 27: r.Compression = SingleDigit(t, '3', 1); break;
      case 28: r.PageWidth = SingleDigit(t, '2', 0); break;
      case 29: r.Resolution = SingleDigit(t, '2', 0); break;
      case 30: Put(r.Password, t, 20); break;
      case 31: Put(r.SenderIdentification, t, 20); break;
      case 32: Put(r.Sep, t, 20); break;
      case 33:
        // The last column: the full layout takes it at the row's end, the
        // numbered one when its 34th comma ends it.
        if (rowEnd != numbered_) Put(r.SubAddress, t, 20, Breaks::Keep);
        break;
      default: break;
    }
    return true;
  }

  Take Row(int commas) override {
    // The numbered layout needs exact counts: 4 commas for a group row and 34 for a contact row.
    // Any other count is the format failure.
    if (numbered_ && commas != (groupRow_ ? 4 : 34)) return Take::Fail;
    if (groupRow_) return GroupRow();
    // After the file filled, contact rows are taken without storing, so the rest of the file is
    // still read for its group rows.
    if (full_) return Take::Taken;
    if (!NamesPass()) return Take::Filtered;
    // Every number field is cleaned before the reachability check. The sub-address and sender
    // identification allow no '+' or '-'.
    ClearUnless(rec_.FirstFaxNumber, kFaxChars);
    ClearUnless(rec_.SecondFaxNumber, kFaxChars);
    ClearUnless(rec_.SubAddress, kSubAddressChars);
    ClearUnless(rec_.SenderIdentification, kSubAddressChars);
    if (!Reachable()) return Take::Filtered;
    int32_t rc = 0;
    if (!AddContact(0, store::kAddContact, rc)) return Take::Stop;
    // A full contact file does not stop the import here. full_ is set, the 209 warning waits for
    // AtEnd or Stop, and this row gets no entry in contacts_.
    if (rc == store::kContactFileFull) {
      full_ = true;
      return Take::Taken;
    }
    if (StoreResult(rc, false) == Take::Stop) return Take::Stop;
    contacts_[fileContactKey_] = rec_.ContactKey;  // the last row with a key counts
    return Take::Taken;
  }

  // groupRow_ returns to true for the next row, and the group row's text and file keys are cleared
  // along with the record.
  void ClearRow() override {
    Parser::ClearRow();
    groupRow_ = true;
    std::memset(groupName_, 0, sizeof groupName_);
    std::memset(reading_, 0, sizeof reading_);
    fileGroupKey_ = memberKey_ = fileContactKey_ = 0;
  }

  // A file read to its end after the contact file filled finishes with the 209 warning.
  void AtEnd() override {
    if (full_) {
      sink_.End();
      sink_.Message(209, MB_ICONWARNING);
    }
  }

 protected:
  // After the contact file filled, any other message is preceded by the 209 warning, so the user
  // sees both.
  void Stop(unsigned text, unsigned flags) override {
    sink_.End();
    if (full_ && text != 209) sink_.Message(209, MB_ICONWARNING);
    sink_.Message(text, flags);
  }

 private:
  // Each file group key creates one store group on its first row, and later rows with that key
  // reuse it. A non-zero member key that matches an earlier stored contact row then puts that
  // contact into the group. A key from a later row or from an unstored contact is passed over.
  Take GroupRow() {
    int32_t key = 0;
    if (auto it = groups_.find(fileGroupKey_); it != groups_.end()) {
      key = it->second;
    } else {
      if (!OpenStore(files_.groupFile)) return Take::Stop;
      key = store_.RetriveNewGroupKey();
      // With no key left, message 210 is shown while the group file is still open, and the file is
      // closed after it.
      if (key == store::kGroupFileFull) {
        Stop(210, MB_ICONWARNING);
        store_.Close();
        return Take::Stop;
      }
      char reserved[8] = {};
      // A key that is not positive becomes the result code instead of calling AddNewGroup.
      int32_t rc = key > 0 ? store_.AddNewGroup(groupName_, key, files_.groupFile.c_str(),
                                                store::kCreateGroup, reading_, reserved)
                           : key;
      store_.Close();
      if (rc != store::kDone) {
        Stop(346, MB_ICONERROR);
        return Take::Stop;
      }
      // The sink hears of each created group once, since later rows find it in groups_.
      sink_.GroupAdded(groupName_, key);
      groups_.emplace(fileGroupKey_, key);
    }
    if (memberKey_ == 0) return Take::Taken;
    auto member = contacts_.find(memberKey_);
    if (member == contacts_.end()) return Take::Taken;
    // The record is reduced to the contact's store key, from which AddContact reads the stored
    // contact.
    std::memset(&rec_, 0, sizeof rec_);
    rec_.ContactKey = member->second;
    int32_t rc = 0;
    if (!AddContact(key, store::kPutContactInGroup, rc)) return Take::Stop;
    // Here a full group also stops the import with 209.
    return StoreResult(rc, true);
  }

  bool numbered_;
  bool full_ = false;
  bool groupRow_ = true;
  char groupName_[65] = {};
  char reading_[65] = {};
  // Keys as written in the file: fileContactKey_ comes from a contact row, fileGroupKey_ and
  // memberKey_ from a group row.
  int32_t fileGroupKey_ = 0, memberKey_ = 0, fileContactKey_ = 0;
  std::unordered_map<int32_t, int32_t> contacts_;  // file key -> store key
  // Maps the file's group key to the store's group key.
  std::unordered_map<int32_t, int32_t> groups_;
};

// The device's own 18-column layout.
class DeviceParser : public Parser {
 public:
  using Parser::Parser;
  // A row left open at the file's end is taken only when a closing quote was the text's last byte;
  // otherwise it is the format failure.
  bool EndsRowAtEof(bool afterClosingQuote) const override { return afterClosingQuote; }

  bool Field(int index, std::string_view t, bool rowEnd) override {
    // Index 18 passes only as the row's last field, where it is ignored.
    if (index >= 18) return rowEnd;  // a 19th comma is refused
    ContactRecord& r = rec_;
    switch (index) {
      case 0: Put(r.FirstName, t, 32); break;
      case 1:
        Put(r.LastName, t, 32);
        // The display name is built once both names are in, with a limit of 100 bytes under code
        // page 932 and 80 otherwise.
        ComposeDisplayName(cp::AnsiCodePage() == 932 ? 100 : 80);
        break;
      case 2: Put(r.EmailAddress, t, 192); break;
      case 3: Put(r.FirstFaxNumber, t, 128); break;
      case 4: Put(r.SecondFaxNumber, t, 128); break;
      case 5: Put(r.CompanyName, t, 64); break;
      case 6: Put(r.DepartmentName, t, 64); break;
      case 7: Put(r.Notes, t, 256); break;
      case 8: Put(r.Furigana, t, 64); break;
      case 9:
      case 10:
        if (index == 9)
          Put(r.SubAddress, t, 20);
        else
          Put(r.SenderIdentification, t, 20);
        // Reaching field 9 or 10 turns on the device settings. Either field non-empty also turns
        // on UseSubAddSID.
        r.UseDeviceSettings = 1;
        if (!t.empty()) r.UseSubAddSID = 1;
        break;
      case 11: Put(r.Sep, t, 20); break;
      case 12: Put(r.Password, t, 20); break;
      // Only the exact texts "ON", "Line2" and "MemoryTransmission" set these options to 1. Other
      // text leaves 0 from the cleared record, and "Line1" sets 0.
      case 13: r.ErrorCorrectionMode = t == "ON"; break;
      case 14:
        if (t == "Line1") r.LineSelection = 0;
        if (t == "Line2") r.LineSelection = 1;
        break;
      case 15: r.OverseaCalls = t == "ON"; break;
      case 16: r.TransmissionType = t == "MemoryTransmission"; break;
      case 17: r.Attenuation = t == "ON"; break;
    }
    return true;
  }
  Take Row(int) override { return FilterAndStore(); }
};

// Rows of first name, last name and e-mail address, with no header.
class PlainParser : public Parser {
 public:
  using Parser::Parser;
  // Rows have three to five fields: only fields 2, 3 or 4 may end a row, and a comma after field 4
  // is refused. Field 2 is the e-mail address whether or not it ends the row, and fields 3 and 4
  // are read over.
  bool Field(int index, std::string_view t, bool rowEnd) override {
    if (!rowEnd) {
      if (index >= 5) return false;
    } else if (index != 2 && index != 3 && index != 4) {
      return false;
    } else if (index != 2) {
      return true;
    }
    if (index == 0) Put(rec_.FirstName, t, 32);
    if (index == 1) Put(rec_.LastName, t, 32);
    if (index == 2) Put(rec_.EmailAddress, t, 192);
    return true;
  }
  Take Row(int) override { return FilterAndStore(); }
};

// The 6-column header, or its 7-column form with Furigana.
class BasicParser : public Parser {
 public:
  BasicParser(const CsvStoreApi& s, const CsvImportFiles& f, CsvSink& k, bool seven)
      : Parser(s, f, k), seven_(seven) {}
  // In the 7-column form, field 5 is the department when a comma ends it and field 6 is the
  // furigana at the row's end. In the 6-column form, field 5 is the department only when it ends
  // the row.
  bool Field(int index, std::string_view t, bool rowEnd) override {
    if (!rowEnd && index >= 6) return false;  // a seventh comma
    switch (index) {
      case 0: Put(rec_.FirstName, t, 32); break;
      case 1:
        Put(rec_.LastName, t, 32);
        ComposeDisplayName(100);
        break;
      case 2: Put(rec_.EmailAddress, t, 192); break;
      case 3: Put(rec_.FirstFaxNumber, t, 128); break;
      case 4: Put(rec_.CompanyName, t, 64); break;
      case 5:
        if (rowEnd || seven_) Put(rec_.DepartmentName, t, 64);
        break;
      case 6:
        if (rowEnd && seven_) Put(rec_.Furigana, t, 64);
        break;
      default: break;
    }
    return true;
  }
  Take Row(int) override { return FilterAndStore(); }

 private:
  bool seven_;
};

// The 14-column layout whose rows define groups and join contacts to them by name.
class PrefixParser : public Parser {
 public:
  using Parser::Parser;
  // A row left open at the file's end is taken in every case.
  bool EndsRowAtEof(bool) const override { return true; }
  bool ChecksCancelEveryRead() const override { return false; }

  bool Field(int index, std::string_view t, bool rowEnd) override {
    // Any non-empty field marks the row; a row of only empty fields is dropped as a blank line.
    if (!t.empty()) anyText_ = true;
    ContactRecord& r = rec_;
    switch (index) {
      case 0: Put(r.Prefix, t, 5); break;
      case 1: Put(r.FirstName, t, 32); break;
      case 2: Put(r.LastName, t, 32); break;
      case 3: Put(r.Suffix, t, 5); break;
      case 4: Put(r.DisplayName, t, 79); break;
      case 5: Put(r.SubAddress, t, 20); break;
      case 6: Put(r.SenderIdentification, t, 20); break;
      case 7: r.UseSubAddSID = uint8_t(SingleDigit(t, '1', 0)); break;
      case 8: Put(r.CompanyName, t, 64); break;
      case 9: Put(r.DepartmentName, t, 64); break;
      case 10: Put(r.FirstFaxNumber, t, 128); break;
      case 11: Put(r.EmailAddress, t, 192); break;
      case 12: Put(r.Notes, t, 256, Breaks::CrLf); break;
      case 13:
        // The group name counts only as the row's last field, so a row with a 15th field has no
        // group.
        if (rowEnd) Put(group_, t, 64, Breaks::Keep);
        break;
      default: break;
    }
    return true;
  }

  Take Row(int) override {
    if (!anyText_) return Take::Filtered;  // a blank line
    ClearUnless(rec_.FirstFaxNumber, kFaxChars);
    ClearUnless(rec_.SubAddress, kSubAddressChars);
    ClearUnless(rec_.SenderIdentification, kSubAddressChars);
    // A row with a group name but neither a display name nor a fax number defines that group; any
    // other row is a contact.
    if (rec_.DisplayName[0] == '\0' && rec_.FirstFaxNumber[0] == '\0' && group_[0] != '\0')
      return DefineGroup();
    int32_t groupKey = 0;
    // Groups are matched by name in the order they were defined, and the first match wins. An
    // unknown or empty name stores the contact with group key 0.
    for (const auto& [name, key] : groups_)
      if (name == group_) {
        groupKey = key;
        break;
      }
    int32_t rc = 0;
    if (!AddContact(groupKey, store::kAddContact, rc)) return Take::Stop;
    // A full group still leaves the contact stored. Other failures show 346 when the row named a
    // group and 345 otherwise.
    if (rc == store::kContactFileFull) {
      Stop(209, MB_ICONWARNING);
      return Take::Stop;
    }
    if (rc != store::kDone && rc != store::kGroupFull) {
      Stop(group_[0] != '\0' ? 346 : 345, MB_ICONERROR);
      return Take::Stop;
    }
    return Take::Taken;
  }

  void ClearRow() override {
    Parser::ClearRow();
    std::memset(group_, 0, sizeof group_);
    anyText_ = false;
  }

 private:
  // When the group file has no key left, the row is dropped without a message and the import goes
  // on.
  Take DefineGroup() {
    if (!OpenStore(files_.groupFile)) return Take::Stop;
    int32_t key = store_.RetriveNewGroupKey();
    if (key == store::kGroupFileFull) {
      store_.Close();
      return Take::Filtered;
    }
    char reading[65] = {}, reserved[8] = {};
    int32_t rc = key > 0 ? store_.AddNewGroup(group_, key, files_.groupFile.c_str(),
                                              store::kCreateGroup, reading, reserved)
                         : key;
    if (rc != store::kDone) {
      Stop(346, MB_ICONERROR);
      store_.Close();
      return Take::Stop;
    }
    store_.Close();
    // A name defined twice makes two groups, and contacts join the first.
    groups_.emplace_back(group_, key);
    sink_.GroupAdded(group_, key);
    return Take::Taken;
  }

  char group_[65] = {};
  bool anyText_ = false;
  std::vector<std::pair<std::string, int32_t>> groups_;
};

// The row scanner over the whole file, with its state carried from read to read.
CsvImportResult Scan(CsvTextStream& in, Parser& p, const CsvStoreApi& store, CsvSink& sink,
                     int shift) {
  // Field text, comma count and quote state live outside the read loop, because one row can span
  // several lines or a line longer than kReadLimit.
  std::string line, field;
  field.reserve(1024);
  int commas = 0;
  bool inQuotes = false, pending = false, rowStarted = false, afterClosingQuote = false;
  // Ends the row: the layout takes its last field and the row.
  auto endRow = [&]() {
    // The last field of the row takes index commas. A field refused there fails the row without
    // calling Row, but ClearRow and the reset run for every outcome.
    Take t = p.Field(commas, field, true) ? p.Row(commas) : Take::Fail;
    p.ClearRow();
    field.clear();
    commas = 0;
    inQuotes = pending = rowStarted = false;
    return t;
  };
  // On cancel the stream, the sink's progress and the store are closed; rows already stored stay.
  auto cancelled = [&]() {
    if (!sink.Cancelled()) return false;
    in.Close();
    sink.End();
    store.Close();
    return true;
  };
  while (in.ReadLine(line, kReadLimit)) {
    bool rowEnded = false, filtered = false, taken = false;
    for (size_t i = 0; i < line.size(); ++i) {
      // Checked before each byte, commas and line ends included, so a field that reaches 514 bytes
      // fails as soon as anything follows it.
      if (field.size() >= kFieldLimit) return CsvImportResult::Malformed;
      const char c = line[i];
      afterClosingQuote = false;
      // A quote outside quotes opens a quoted part, even mid-field. Inside, a doubled quote adds
      // one quote, so "a""b" reads as a"b; the quotes themselves are never stored.
      if (c == '"') {
        rowStarted = true;
        if (!inQuotes) {
          inQuotes = true;
        } else if (pending) {
          field += '"';
          pending = false;
        } else {
          // When the quote is the last byte of this read, the next byte is peeked from the stream
          // without being consumed.
          int next = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : in.Peek();
          if (next == '"') {
            pending = true;
          } else {
            inQuotes = false;
            afterClosingQuote = true;
          }
        }
        continue;
      }
      if (!inQuotes && c == ',') {
        if (!p.Field(commas, field, false)) return CsvImportResult::Malformed;
        field.clear();
        ++commas;
        rowStarted = true;
        continue;
      }
      // Outside quotes a lone CR ends a row just like LF; inside quotes both are kept in the
      // field.
      if (!inQuotes && (c == '\n' || c == '\r')) {
        if (commas == 0 && p.JoinsLines()) continue;
        Take t = endRow();
        if (t == Take::Fail) return CsvImportResult::Malformed;
        if (t == Take::Stop) return CsvImportResult::Stopped;
        rowEnded = true;
        filtered = t == Take::Filtered;
        taken = taken || t == Take::Taken;
        continue;
      }
      field += c;
      rowStarted = true;
    }
    // Progress moves only after a read that ended a row, as the file offset shifted right by
    // shift.
    if (rowEnded) sink.Progress(int(in.Offset() >> shift));
    // filtered reflects only the last row ended in this read. A read that ended no row still
    // checks when ChecksCancelEveryRead holds.
    bool check = p.ChecksCancelEveryRead() ? !filtered : taken;
    if (check && cancelled()) return CsvImportResult::Cancelled;
  }
  // Text after the last line break forms a final row only if the layout accepts a row ended by the
  // file's end. afterClosingQuote is reset at every byte, so it holds only when a closing quote
  // was the last byte.
  if (rowStarted || inQuotes) {
    if (!p.EndsRowAtEof(afterClosingQuote && !inQuotes)) return CsvImportResult::Malformed;
    Take t = endRow();
    if (t == Take::Fail) return CsvImportResult::Malformed;
    if (t == Take::Stop) return CsvImportResult::Stopped;
    sink.Progress(int(in.Offset() >> shift));
    if (t == Take::Taken && cancelled()) return CsvImportResult::Cancelled;
  }
  p.AtEnd();
  return CsvImportResult::Done;
}

}  // namespace

CsvImportResult ImportCsv(const std::string& path, const CsvStoreApi& store,
                          const CsvImportFiles& files, CsvSink& sink) {
  // A stat or open failure shows 344 and leaves the book untouched.
  auto cannotOpen = [&]() {
    sink.End();
    sink.Message(344, MB_ICONERROR);
    return CsvImportResult::Stopped;
  };
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return cannotOpen();
  // Only the low 32 bits of the size are used, halved until they fit 65535. For example, 200000
  // bytes give a range of 50000 with shift 2, and offsets are shifted right by the same amount.
  uint32_t scaled = uint32_t(uint64_t(st.st_size) & 0xFFFFFFFFu);
  int shift = 0;
  while (scaled > 65535) {
    scaled >>= 1;
    ++shift;
  }
  sink.Range(int(scaled));
  sink.Progress(0);
  CsvTextStream in;
  if (!in.Open(path)) return cannotOpen();
  std::string first;
  // A file with no readable first byte returns Empty without a message.
  if (!in.ReadLine(first, kFirstLineLimit)) return CsvImportResult::Empty;

  // Every format failure shows 235, closes the store and deletes both book files, so rows stored
  // before it are removed with them.
  auto formatFailure = [&](CsvImportResult r) {
    in.Close();
    sink.End();
    sink.Message(235, MB_ICONERROR);
    store.Close();
    sink.GroupsCleared();
    std::remove(files.contactPath.c_str());
    std::remove(files.groupPath.c_str());
    return r;
  };
  std::unique_ptr<Parser> parser;
  switch (RecogniseFirstLine(first)) {
    case CsvLayout::Rejected: return formatFailure(CsvImportResult::Rejected);
    case CsvLayout::Device: parser = std::make_unique<DeviceParser>(store, files, sink); break;
    case CsvLayout::Full:
    case CsvLayout::FullHeaderless:
      parser = std::make_unique<FullParser>(store, files, sink, false);
      break;
    case CsvLayout::Numbered: parser = std::make_unique<FullParser>(store, files, sink, true); break;
    case CsvLayout::Basic6: parser = std::make_unique<BasicParser>(store, files, sink, false); break;
    case CsvLayout::Basic7: parser = std::make_unique<BasicParser>(store, files, sink, true); break;
    case CsvLayout::Prefix: parser = std::make_unique<PrefixParser>(store, files, sink); break;
    case CsvLayout::Plain:
      // The first line is a data row: read again from the start.
      parser = std::make_unique<PlainParser>(store, files, sink);
      if (!in.Open(path)) return cannotOpen();
      break;
  }
  CsvImportResult r = Scan(in, *parser, store, sink, shift);
  in.Close();
  // Only Malformed deletes the book; Stopped and Cancelled keep the rows stored so far.
  if (r == CsvImportResult::Malformed) return formatFailure(r);
  return r;
}

// Each file is removed only if it exists, so a missing file is not an error; the contact file is
// tried first.
int EmptyImportBook(const CsvImportFiles& files) {
  for (const std::string* path : {&files.contactPath, &files.groupPath}) {
    if (::access(path->c_str(), F_OK) == 0 && std::remove(path->c_str()) != 0) return 344;
  }
  return 0;
}

}  // namespace lst::destinations
