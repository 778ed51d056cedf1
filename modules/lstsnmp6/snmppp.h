// SNMP classes of lstsnmp6: object identifiers, octet strings, addresses,
// variable bindings, PDUs, targets and the session class.  Requests go over
// net-snmp; every request is sent to UDP port 161 of the target's host.
#pragma once
#include <cstdint>
#include <string>
#include <atomic>
#include <vector>

#include "platform/wintypes.h"

// Results of requests (0 or a negative code; a reply's own error status is
// reported by the caller-facing wrapper separately).
constexpr int SNMP_CLASS_SUCCESS = 0;
constexpr int SNMP_CLASS_ERROR = -1;
constexpr int SNMP_CLASS_RESOURCE_UNAVAIL = -2;
constexpr int SNMP_CLASS_INTERNAL_ERROR = -3;
constexpr int SNMP_CLASS_UNSUPPORTED = -4;
constexpr int SNMP_CLASS_TIMEOUT = -5;
constexpr int SNMP_CLASS_INVALID_ADDRESS = -7;
constexpr int SNMP_CLASS_INVALID_PDU = -8;
constexpr int SNMP_CLASS_INVALID_TARGET = -9;
constexpr int SNMP_CLASS_ERR_STATUS_SET = -12;  // the reply carries an error status
constexpr int SNMP_CLASS_INVALID_OID = -14;
constexpr int SNMP_CLASS_TL_FAILED = -19;       // transport failed (unreachable address)
constexpr int SNMP_CLASS_SECURITY_FAILED = -20; // SNMPv3 authentication/privacy refused

// Error status of a reply.
constexpr int SNMP_ERROR_SUCCESS = 0;
constexpr int SNMP_ERROR_TOO_BIG = 1;
constexpr int SNMP_ERROR_NO_SUCH_NAME = 2;
constexpr int SNMP_ERROR_BAD_VALUE = 3;
constexpr int SNMP_ERROR_READ_ONLY = 4;
constexpr int SNMP_ERROR_GENERAL_VB_ERR = 5;

enum snmp_version { version1 = 0, version2c = 1, version3 = 3 };

// Value syntaxes (the ASN.1 tags).
constexpr int sNMP_SYNTAX_NULL = 0x05;
constexpr int sNMP_SYNTAX_INT = 0x02;
constexpr int sNMP_SYNTAX_OCTETS = 0x04;
constexpr int sNMP_SYNTAX_OID = 0x06;
constexpr int sNMP_SYNTAX_IPADDR = 0x40;
constexpr int sNMP_SYNTAX_CNTR32 = 0x41;
constexpr int sNMP_SYNTAX_GAUGE32 = 0x42;
constexpr int sNMP_SYNTAX_TIMETICKS = 0x43;
constexpr int sNMP_SYNTAX_OPAQUE = 0x44;
constexpr int sNMP_SYNTAX_CNTR64 = 0x46;
constexpr int sNMP_SYNTAX_NOSUCHOBJECT = 0x80;
constexpr int sNMP_SYNTAX_NOSUCHINSTANCE = 0x81;
constexpr int sNMP_SYNTAX_ENDOFMIBVIEW = 0x82;

class LST_API Oid {
 public:
  Oid() = default;
  // Dotted text ("1.3.6.1.2.1.1.2.0", a leading dot allowed); invalid text gives
  // an invalid (empty) Oid.
  Oid(const char* dotted);
  Oid(const std::vector<uint32_t>& ids) : ids_(ids) {}
  bool valid() const { return !ids_.empty(); }
  unsigned len() const { return static_cast<unsigned>(ids_.size()); }
  uint32_t operator[](unsigned i) const { return ids_[i]; }
  const std::vector<uint32_t>& ids() const { return ids_; }
  // Dotted text, valid while the object lives and is not changed.
  const char* get_printable() const;
  Oid& operator+=(uint32_t id);
  Oid& operator+=(const char* dotted);
  bool operator==(const Oid& o) const { return ids_ == o.ids_; }
  bool operator!=(const Oid& o) const { return ids_ != o.ids_; }
  bool operator<(const Oid& o) const { return ids_ < o.ids_; }
  // True when this Oid begins with the first n ids of o (n = o.len() by default).
  bool starts_with(const Oid& o) const;

 private:
  std::vector<uint32_t> ids_;
  mutable std::string text_;
};

class LST_API OctetStr {
 public:
  OctetStr() = default;
  OctetStr(const char* text) : data_(text ? text : "") {}
  OctetStr(const unsigned char* data, size_t len)
      : data_(reinterpret_cast<const char*>(data), len) {}
  OctetStr(const std::string& bytes) : data_(bytes) {}
  // Communities and passwords pass through OctetStr copies: each is wiped when
  // it goes.
  ~OctetStr() { wipe(); }
  OctetStr(const OctetStr&) = default;
  OctetStr(OctetStr&&) = default;
  OctetStr& operator=(const OctetStr&) = default;
  OctetStr& operator=(OctetStr&&) = default;
  size_t len() const { return data_.size(); }
  const unsigned char* data() const {
    return reinterpret_cast<const unsigned char*>(data_.data());
  }
  const std::string& bytes() const { return data_; }
  bool valid() const { return true; }
  // Printable ASCII text (a trailing zero byte allowed) as it is; anything else as
  // "0x" followed by upper-case hexadecimal pairs separated by blanks.
  const char* get_printable() const;
  const char* get_printable_hex() const;
  bool operator==(const OctetStr& o) const { return data_ == o.data_; }
  // Overwrites the bytes (secrets) and empties the string.
  void wipe();

 private:
  std::string data_;
  mutable std::string printable_;
};

// Addresses.  Classification is by form: dotted quad (IPv4), two or more ':' (IPv6,
// optionally "%scope"), eight hex digits ':' or '.' twelve hex digits (IPX); an
// IpAddress built from any other text resolves it as a host name.
class LST_API Address {
 public:
  enum addr_type { type_invalid = 0, type_ip, type_ipx, type_udp, type_ipxsock };
  enum version_type { version_ipv4 = 4, version_ipv6 = 6 };
  virtual ~Address() = default;
  bool valid() const { return type_ != type_invalid; }
  addr_type get_type() const { return type_; }
  // IPv4 or IPv6 for IP and UDP addresses.
  version_type get_ip_version() const { return ipv6_ ? version_ipv6 : version_ipv4; }
  // The normalised text: "192.168.1.20", "fe80::1%eth0", "00000000:0000c0a80114";
  // UDP forms add the port: "192.168.1.20/161", "[fe80::1]/161",
  // "00000000:ffffffffffff/36879".  Empty for an invalid address.
  const char* get_printable() const { return printable_.c_str(); }
  operator const char*() const { return get_printable(); }
  // The host part without a port ("192.168.1.20", "fe80::1%eth0").
  const std::string& host() const { return host_; }
  unsigned short get_port() const { return port_; }
  bool operator==(const Address& o) const;

 protected:
  void Assign(const Address& o);
  void Invalidate();
  void Render();
  bool ParseIp(const std::string& text, bool resolveNames);
  bool ParseIpx(const std::string& text);

  addr_type type_ = type_invalid;
  bool ipv6_ = false;
  std::string host_;
  unsigned short port_ = 0;
  std::string printable_;
};

class LST_API IpAddress : public Address {
 public:
  IpAddress() = default;
  IpAddress(const char* text);
};

class LST_API UdpAddress : public Address {
 public:
  UdpAddress() = default;
  // "host", "host/port", "host:port" (IPv4 and names), "[v6]/port", "[v6]:port".
  UdpAddress(const char* text);
  UdpAddress(const IpAddress& ip);
  void set_port(unsigned short port);
};

class LST_API IpxAddress : public Address {
 public:
  IpxAddress() = default;
  IpxAddress(const char* text);
};

class LST_API IpxSockAddress : public Address {
 public:
  IpxSockAddress() = default;
  // "network:node/socket" (socket in decimal).
  IpxSockAddress(const char* text);
};

// Any of the address kinds; only literal forms are accepted (no name lookup).
class LST_API GenAddress : public Address {
 public:
  GenAddress() = default;
  GenAddress(const char* text);
  GenAddress(const Address& a) { Assign(a); }
  GenAddress& operator=(const Address& a) {
    Assign(a);
    return *this;
  }
};

class LST_API Vb {
 public:
  Vb() = default;
  explicit Vb(const Oid& oid) : oid_(oid) {}
  void set_oid(const Oid& oid) { oid_ = oid; }
  const Oid& get_oid() const { return oid_; }
  void get_oid(Oid& oid) const { oid = oid_; }
  int get_syntax() const { return syntax_; }
  bool valid() const { return oid_.valid(); }

  void set_value(int v);
  void set_value(uint32_t v, int syntax);
  void set_value(const OctetStr& v);
  void set_value(const Oid& v);
  void set_null() { syntax_ = sNMP_SYNTAX_NULL; }
  void set_exception(int syntax) { syntax_ = syntax; }
  void set_ipaddress(const uint8_t bytes[4]);
  void set_counter64(uint64_t v);

  // SNMP_CLASS_SUCCESS when the value has the asked kind, else SNMP_CLASS_INVALID.
  int get_value(int& v) const;
  int get_value(long& v) const;
  int get_value(unsigned long& v) const;
  int get_value(OctetStr& v) const;
  int get_value(Oid& v) const;
  // Decimal for numbers, dotted for object identifiers and IPv4 addresses,
  // OctetStr::get_printable for octets; empty for null and exceptions.
  const char* get_printable_value() const;
  bool is_exception() const { return syntax_ >= sNMP_SYNTAX_NOSUCHOBJECT; }

 private:
  Oid oid_;
  int syntax_ = sNMP_SYNTAX_NULL;
  int64_t number_ = 0;
  std::string bytes_;  // octets, or the 4 bytes of an IP address
  Oid oidValue_;
  mutable std::string printable_;
};

class LST_API Pdu {
 public:
  Pdu() = default;
  Pdu(const Vb* vbs, int count);
  Pdu& operator+=(const Vb& vb) {
    vbs_.push_back(vb);
    return *this;
  }
  int get_vb_count() const { return static_cast<int>(vbs_.size()); }
  bool get_vb(Vb& vb, int index) const;
  const Vb& operator[](int index) const { return vbs_[index]; }
  void set_vb(const Vb& vb, int index);
  void set_vblist(const Vb* vbs, int count);
  void clear() { vbs_.clear(), errorStatus_ = 0, errorIndex_ = 0; }
  int get_error_status() const { return errorStatus_; }
  int get_error_index() const { return errorIndex_; }
  void set_error_status(int s) { errorStatus_ = s; }
  void set_error_index(int i) { errorIndex_ = i; }
  bool valid() const { return true; }

 private:
  std::vector<Vb> vbs_;
  int errorStatus_ = 0;
  int errorIndex_ = 0;
};

// Where a request goes and how: address, version, time-out (hundredths of a
// second), retries; community for v1/v2c; USM parameters for v3.
class LST_API SnmpTarget {
 public:
  SnmpTarget() = default;
  explicit SnmpTarget(const Address& a) { set_address(a); }
  virtual ~SnmpTarget();
  SnmpTarget(const SnmpTarget& o);
  SnmpTarget& operator=(const SnmpTarget& o);

  bool valid() const { return address_.valid(); }
  // An invalid address leaves the target without an address.
  bool set_address(const Address& a);
  // The address as set (empty text when none was accepted).
  bool get_address(GenAddress& a) const;
  const GenAddress& address() const { return address_; }
  void set_timeout(unsigned long hundredths) { timeout_ = hundredths; }
  unsigned long get_timeout() const { return timeout_; }
  void set_retry(int r) { retries_ = r < 0 ? 0 : r; }
  int get_retry() const { return retries_; }
  void set_version(snmp_version v) { version_ = v; }
  snmp_version get_version() const { return version_; }

  void set_readcommunity(const OctetStr& c) {
    if (&c == &community_) return;
    community_.wipe();
    community_ = c;
  }
  const OctetStr& get_readcommunity() const { return community_; }

  // SNMPv3 (USM): security level 1 noAuthNoPriv, 2 authNoPriv, 3 authPriv; auth
  // protocol 1 HMAC-MD5, 2 HMAC-SHA; privacy protocol 1 none, 2 DES, 4 AES-128.
  void set_security_name(const OctetStr& user) { user_ = user; }
  void set_security_level(int level) { securityLevel_ = level; }
  void set_auth(int protocol, const OctetStr& password);
  void set_priv(int protocol, const OctetStr& password);
  const OctetStr& get_security_name() const { return user_; }
  int get_security_level() const { return securityLevel_; }
  int get_auth_protocol() const { return authProtocol_; }
  int get_priv_protocol() const { return privProtocol_; }
  const OctetStr& get_auth_password() const { return authPassword_; }
  const OctetStr& get_priv_password() const { return privPassword_; }

 private:
  void Wipe();
  GenAddress address_;
  unsigned long timeout_ = 100;
  int retries_ = 1;
  snmp_version version_ = version1;
  OctetStr community_{"public"};
  OctetStr user_;
  int securityLevel_ = 1;
  int authProtocol_ = 0;
  int privProtocol_ = 1;
  OctetStr authPassword_;
  OctetStr privPassword_;
};

// The community-based target.
class LST_API CTarget : public SnmpTarget {
 public:
  CTarget() = default;
  explicit CTarget(const Address& a, const char* readCommunity = "public")
      : SnmpTarget(a) {
    set_readcommunity(readCommunity);
  }
};

// Append-only: an entry never moves once added, and it is complete before the
// count that includes it is published, so one writer and readers of entries
// below size() need no lock.  clear() and copying need no concurrent writer.
template <typename T>
class SnmpCollection {
 public:
  SnmpCollection() = default;
  SnmpCollection(const SnmpCollection& o) { Append(o); }
  SnmpCollection& operator=(const SnmpCollection& o) {
    if (this != &o) {
      clear();
      Append(o);
    }
    return *this;
  }
  ~SnmpCollection() { clear(); }
  int size() const { return count_.load(std::memory_order_acquire); }
  const T& operator[](int i) const {
    int c = Chunk(i);
    return (*chunks_[c])[i - Start(c)];
  }
  SnmpCollection& operator+=(const T& t) {
    int n = count_.load(std::memory_order_relaxed);
    int c = Chunk(n);
    if (!chunks_[c]) {
      chunks_[c] = new std::vector<T>;
      chunks_[c]->reserve(static_cast<size_t>(kFirst) << c);
    }
    chunks_[c]->push_back(t);
    count_.store(n + 1, std::memory_order_release);
    return *this;
  }
  void clear() {
    count_.store(0, std::memory_order_relaxed);
    for (auto*& c : chunks_) {
      delete c;
      c = nullptr;
    }
  }
  bool contains(const T& t) const {
    for (int i = 0, n = size(); i < n; ++i)
      if ((*this)[i] == t) return true;
    return false;
  }

 private:
  static constexpr int kFirst = 16;
  // Chunk c holds kFirst << c entries from Start(c).
  static int Start(int c) { return kFirst * ((1 << c) - 1); }
  static int Chunk(int i) {
    int k = i / kFirst + 1, c = 0;
    while (k >>= 1) ++c;
    return c;
  }
  void Append(const SnmpCollection& o) {
    for (int i = 0, n = o.size(); i < n; ++i) *this += o[i];
  }
  std::vector<T>* chunks_[26] = {};
  std::atomic<int> count_{0};
};
using UdpAddressCollection = SnmpCollection<UdpAddress>;
using AddressCollection = SnmpCollection<GenAddress>;

// A session: a local socket of its own, used one request at a time.
class LST_API Snmp {
 public:
  // port 0: any local port.  bindIpv6 opens an IPv6 socket (IPv4 otherwise).
  // status is SNMP_CLASS_SUCCESS or a failure code.
  Snmp(int& status, unsigned short localPort = 0, bool bindIpv6 = false);
  ~Snmp();
  Snmp(const Snmp&) = delete;
  Snmp& operator=(const Snmp&) = delete;

  // One GET of every Vb of the PDU.  The answers replace the PDU's Vbs; the reply's
  // error status and index are set on the PDU.  Returns SNMP_CLASS_SUCCESS, or a
  // failure code (SNMP_CLASS_TIMEOUT ...); an error status in the reply gives
  // SNMP_CLASS_ERR_STATUS_SET, and noSuchObject/noSuchInstance answers are
  // reported as error status 2 (noSuchName).
  int get(Pdu& pdu, const SnmpTarget& target);
  int get_next(Pdu& pdu, const SnmpTarget& target);

  // Sends one GET of sysObjectID to the broadcast or multicast address and
  // collects, for the given seconds, the source address of every answer (each
  // once) into addresses.  v3 sends an unauthenticated discovery probe, to which
  // agents answer with a report.  Each address is added as soon as its answer has
  // been checked: another thread may read the collection while the call listens.
  int broadcast_discovery(UdpAddressCollection& addresses, int seconds,
                          const Address& broadcast, snmp_version version,
                          const OctetStr* community = nullptr);
  // A set flag ends the listening of broadcast_discovery early.
  void set_stop_flag(const std::atomic<bool>* stop) { stop_ = stop; }
  // Appends the address to the collection.
  void appendToAddCollObj(UdpAddressCollection& addresses, const UdpAddress& a);

  static void socket_startup() {}
  static void socket_cleanup() {}

 private:
  int Request(int command, Pdu& pdu, const SnmpTarget& target);
  int status_ = SNMP_CLASS_SUCCESS;
  unsigned short localPort_ = 0;
  bool ipv6_ = false;
  const std::atomic<bool>* stop_ = nullptr;
};

// The text of an error code.
LST_API const char* SnmpErrorText(int code);
