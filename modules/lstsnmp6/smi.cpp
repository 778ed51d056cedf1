// Object identifiers, octet strings, variable bindings, PDUs and targets.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "modules/lstsnmp6/snmppp.h"
#include "platform/protect.h"

namespace {
bool ParseDotted(const char* text, std::vector<uint32_t>& out) {
  out.clear();
  if (!text) return false;
  const char* p = text;
  if (*p == '.') ++p;
  if (!*p) return false;
  while (*p) {
    if (*p < '0' || *p > '9') return false;
    uint64_t v = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + static_cast<uint64_t>(*p - '0');
      // The check runs after every digit, so an overlong number fails before v could overflow 64
      // bits.
      if (v > 0xFFFFFFFFull) return false;
      ++p;
    }
    out.push_back(static_cast<uint32_t>(v));
    if (*p == '.') {
      ++p;
      if (!*p) return false;
    } else if (*p) {
      return false;
    }
  }
  // A well-formed text with more than 128 ids is still rejected, after out has been filled.
  return out.size() <= 128;
}
}  // namespace

// ---- Oid ----

Oid::Oid(const char* dotted) {
  // ParseDotted can fail with a partial result ("1.3.x" leaves {1,3}), so the ids are cleared to
  // give an invalid Oid.
  if (!ParseDotted(dotted, ids_)) ids_.clear();
}

const char* Oid::get_printable() const {
  // The text is rebuilt on every call, so a pointer returned earlier points at the new text. An
  // empty Oid gives "".
  text_.clear();
  for (size_t i = 0; i < ids_.size(); ++i) {
    if (i) text_ += '.';
    text_ += std::to_string(ids_[i]);
  }
  return text_.c_str();
}

Oid& Oid::operator+=(uint32_t id) {
  ids_.push_back(id);
  return *this;
}

Oid& Oid::operator+=(const char* dotted) {
  std::vector<uint32_t> more;
  // Parsing goes into a separate vector, so bad text leaves this Oid unchanged rather than
  // half-extended.
  if (ParseDotted(dotted, more)) ids_.insert(ids_.end(), more.begin(), more.end());
  return *this;
}

bool Oid::starts_with(const Oid& o) const {
  if (o.ids_.size() > ids_.size()) return false;
  // An empty o is a prefix of every Oid, including an empty one.
  return std::equal(o.ids_.begin(), o.ids_.end(), ids_.begin());
}

// ---- OctetStr ----

const char* OctetStr::get_printable() const {
  // Trailing NUL bytes are dropped only from the text form: "abc\0\0" prints as "abc". "ab\x01"
  // falls to hex as "0x61 62 01".
  size_t n = data_.size();
  while (n > 0 && data_[n - 1] == '\0') --n;  // trailing zero bytes
  bool printable = true;
  for (size_t i = 0; i < n && printable; ++i) {
    unsigned char c = static_cast<unsigned char>(data_[i]);
    printable = (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n';
  }
  if (!printable) return get_printable_hex();
  printable_.assign(data_, 0, n);
  return printable_.c_str();
}

const char* OctetStr::get_printable_hex() const {
  // The hex form covers every byte, trailing zeros included, and an empty string gives just "0x".
  printable_ = "0x";
  char buf[4];
  for (size_t i = 0; i < data_.size(); ++i) {
    // buf holds at most " XX" plus the terminator, which is four chars.
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", static_cast<unsigned char>(data_[i]));
    printable_ += buf;
  }
  return printable_.c_str();
}

void OctetStr::wipe() {
  // clear() alone would leave the old bytes in the buffer, so both strings are zeroed before they
  // are emptied.
  if (!data_.empty()) lst::SecureZero(data_.data(), data_.size());
  if (!printable_.empty()) lst::SecureZero(printable_.data(), printable_.size());
  data_.clear();
  printable_.clear();
}

// ---- Vb ----

void Vb::set_value(int v) {
  syntax_ = sNMP_SYNTAX_INT;
  number_ = v;
}

void Vb::set_value(uint32_t v, int syntax) {
  syntax_ = syntax;
  number_ = v;
}

void Vb::set_value(const OctetStr& v) {
  syntax_ = sNMP_SYNTAX_OCTETS;
  bytes_ = v.bytes();
}

void Vb::set_value(const Oid& v) {
  syntax_ = sNMP_SYNTAX_OID;
  oidValue_ = v;
}

void Vb::set_ipaddress(const uint8_t bytes[4]) {
  syntax_ = sNMP_SYNTAX_IPADDR;
  bytes_.assign(reinterpret_cast<const char*>(bytes), 4);
}

void Vb::set_counter64(uint64_t v) {
  syntax_ = sNMP_SYNTAX_CNTR64;
  // The value is stored as int64 and cast back to uint64 when printed, so values above INT64_MAX
  // still print correctly.
  number_ = static_cast<int64_t>(v);
}

namespace {
bool IsNumber(int syntax) {
  return syntax == sNMP_SYNTAX_INT || syntax == sNMP_SYNTAX_CNTR32 ||
         syntax == sNMP_SYNTAX_GAUGE32 || syntax == sNMP_SYNTAX_TIMETICKS ||
         syntax == sNMP_SYNTAX_CNTR64;
}
}  // namespace

int Vb::get_value(int& v) const {
  if (!IsNumber(syntax_)) return SNMP_CLASS_ERROR;
  v = static_cast<int>(number_);
  return SNMP_CLASS_SUCCESS;
}

int Vb::get_value(long& v) const {
  if (!IsNumber(syntax_)) return SNMP_CLASS_ERROR;
  v = static_cast<long>(number_);
  return SNMP_CLASS_SUCCESS;
}

int Vb::get_value(unsigned long& v) const {
  if (!IsNumber(syntax_)) return SNMP_CLASS_ERROR;
  v = static_cast<unsigned long>(number_);
  return SNMP_CLASS_SUCCESS;
}

int Vb::get_value(OctetStr& v) const {
  if (syntax_ != sNMP_SYNTAX_OCTETS && syntax_ != sNMP_SYNTAX_OPAQUE) return SNMP_CLASS_ERROR;
  v = OctetStr(bytes_);
  return SNMP_CLASS_SUCCESS;
}

int Vb::get_value(Oid& v) const {
  if (syntax_ != sNMP_SYNTAX_OID) return SNMP_CLASS_ERROR;
  v = oidValue_;
  return SNMP_CLASS_SUCCESS;
}

const char* Vb::get_printable_value() const {
  switch (syntax_) {
    case sNMP_SYNTAX_INT:
      // An INT is shown as a signed 32-bit value, while the other numeric syntaxes are shown
      // unsigned.
      printable_ = std::to_string(static_cast<int32_t>(number_));
      break;
    case sNMP_SYNTAX_CNTR32:
    case sNMP_SYNTAX_GAUGE32:
    case sNMP_SYNTAX_TIMETICKS:
    case sNMP_SYNTAX_CNTR64:
      printable_ = std::to_string(static_cast<uint64_t>(number_));
      break;
    case sNMP_SYNTAX_OCTETS:
    case sNMP_SYNTAX_OPAQUE:
      printable_ = OctetStr(bytes_).get_printable();
      break;
    case sNMP_SYNTAX_OID:
      printable_ = oidValue_.get_printable();
      break;
    case sNMP_SYNTAX_IPADDR: {
      char buf[16];
      const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data());
      std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
      // The IPv4 text is used only when exactly four bytes are stored. Otherwise the value prints
      // as empty text.
      printable_ = bytes_.size() == 4 ? buf : "";
      break;
    }
    default:
      printable_.clear();
  }
  return printable_.c_str();
}

// ---- Pdu ----

Pdu::Pdu(const Vb* vbs, int count) { set_vblist(vbs, count); }

bool Pdu::get_vb(Vb& vb, int index) const {
  if (index < 0 || index >= get_vb_count()) return false;
  vb = vbs_[index];
  return true;
}

void Pdu::set_vb(const Vb& vb, int index) {
  // An index out of range is ignored silently, and the list never grows here.
  if (index >= 0 && index < get_vb_count()) vbs_[index] = vb;
}

void Pdu::set_vblist(const Vb* vbs, int count) {
  // A count of zero or below gives an empty list.
  vbs_.assign(vbs, vbs + (count > 0 ? count : 0));
}

// ---- SnmpTarget ----

SnmpTarget::~SnmpTarget() { Wipe(); }

SnmpTarget::SnmpTarget(const SnmpTarget& o) { *this = o; }

SnmpTarget& SnmpTarget::operator=(const SnmpTarget& o) {
  // Without this check, Wipe() would erase this target's own secrets before they were copied.
  if (this == &o) return *this;
  // The old community and passwords are zeroed before the new values overwrite them.
  Wipe();
  address_ = o.address_;
  timeout_ = o.timeout_;
  retries_ = o.retries_;
  version_ = o.version_;
  community_ = o.community_;
  user_ = o.user_;
  securityLevel_ = o.securityLevel_;
  authProtocol_ = o.authProtocol_;
  privProtocol_ = o.privProtocol_;
  authPassword_ = o.authPassword_;
  privPassword_ = o.privPassword_;
  return *this;
}

bool SnmpTarget::set_address(const Address& a) {
  if (!a.valid()) {
    // A rejected address also clears any previous one, so the target becomes invalid instead of
    // keeping a stale host.
    address_ = GenAddress();
    return false;
  }
  address_ = a;
  return true;
}

bool SnmpTarget::get_address(GenAddress& a) const {
  a = address_;
  return address_.valid();
}

void SnmpTarget::set_auth(int protocol, const OctetStr& password) {
  authProtocol_ = protocol;
  // When the caller passes the stored password itself, wiping it first would erase the source, so
  // only the protocol changes.
  if (&password == &authPassword_) return;
  authPassword_.wipe();
  authPassword_ = password;
}

void SnmpTarget::set_priv(int protocol, const OctetStr& password) {
  privProtocol_ = protocol;
  if (&password == &privPassword_) return;
  // Same aliasing guard as set_auth.
  privPassword_.wipe();
  privPassword_ = password;
}

void SnmpTarget::Wipe() {
  // Passwords and communities do not linger in freed memory.
  community_.wipe();
  authPassword_.wipe();
  privPassword_.wipe();
}
