// CMibSnmp: the request wrapper.
#include "modules/lstsnmp6/mibsnmp.h"

#include <cstring>

CMibSnmp::CMibSnmp() {
  target_.set_version(version1);
  target_.set_readcommunity(kDefaultCommunity);
  target_.set_timeout(kDefaultTimeoutSeconds * 100);
  // The callers make their own re-reads.
  target_.set_retry(0);
}

CMibSnmp::CMibSnmp(const char* oid, int timeoutSeconds, const char* address, int version)
    : CMibSnmp() {
  FormPduWithOid(oid);
  SetTimeOut(timeoutSeconds);
  SetIPOrIPXAddress(address);
  SetSnmpVersion(version);
}

CMibSnmp::~CMibSnmp() {
  answer_ = Vb();
  idText1_.assign(idText1_.size(), '\0');
}

void CMibSnmp::SetSnmpVersion(int version) {
  target_.set_version(version == 3 ? version3 : version == 2 ? version2c : version1);
  Arm();
}

void CMibSnmp::SetCommunityName(const char* community) {
  target_.set_readcommunity(community ? community : "");
  Arm();
}

void CMibSnmp::SetReadCommunity(const char* community) { SetCommunityName(community); }

void CMibSnmp::PopulateV3Parameters(const char* /*contextEngineId*/, const char* privPassword,
                                    const char* userName, const char* authPassword,
                                    const char* idText1, const char* /*contextName*/,
                                    int securityModel, int securityLevel, int /*reserved*/,
                                    long authProtocol, long privProtocol) {
  auto text = [](const char* s) { return std::string(s ? s : ""); };
  idText1_ = text(idText1);
  std::string user = text(userName), auth = text(authPassword), priv = text(privPassword);
  int level = securityLevel;
  if (level >= 3 && privProtocol == 1) level = 2;
  setupError_ = SNMP_CLASS_SUCCESS;
  if (securityModel != 3 || user.empty() || level < 1 || level > 3) {
    setupError_ = SNMP_CLASS_INVALID_TARGET;
  } else if (level >= 2 && ((authProtocol != 1 && authProtocol != 2) || auth.size() < 8)) {
    setupError_ = SNMP_CLASS_INVALID_TARGET;
  } else if (level == 3 && ((privProtocol != 2 && privProtocol != 4) || priv.size() < 8)) {
    setupError_ = SNMP_CLASS_INVALID_TARGET;
  }
  target_.set_security_name(user);
  target_.set_security_level(level);
  target_.set_auth(static_cast<int>(authProtocol), auth);
  target_.set_priv(static_cast<int>(privProtocol), priv);
  for (std::string* s : {&auth, &priv}) s->assign(s->size(), '\0');
  Arm();
}

void CMibSnmp::SetTimeOut(int seconds) {
  target_.set_timeout(static_cast<unsigned long>(seconds <= 0 ? 1 : seconds) * 100);
  Arm();
}

int CMibSnmp::SetIPOrIPXAddress(const char* address) {
  std::string text = address ? address : "";
  // IPX by its form; otherwise IPv4, IPv6 or a host name.
  GenAddress a = IpxAddress(text.c_str());
  if (!a.valid()) a = IpAddress(text.c_str());
  target_.set_address(a);
  addressError_ = a.valid() ? SNMP_CLASS_SUCCESS : SNMP_CLASS_INVALID_ADDRESS;
  Arm();
  return addressError_;
}

int CMibSnmp::FormPduWithOid(const char* oid) {
  oid_ = Oid(oid);
  oidGiven_ = true;
  Arm();
  return oid_.valid() ? SNMP_CLASS_SUCCESS : SNMP_CLASS_INVALID_OID;
}

void CMibSnmp::SetPduAndTimeoutAndAddress(const char* oid, int timeoutSeconds,
                                          const char* address) {
  FormPduWithOid(oid);
  SetTimeOut(timeoutSeconds);
  SetIPOrIPXAddress(address);
}

void CMibSnmp::ResetAnswer() {
  answer_ = Vb();
  text_.clear();
  errorCode_ = SNMP_CLASS_SUCCESS;
  errorStatus_ = 0;
}

void CMibSnmp::Send() {
  if (!pending_) return;
  pending_ = false;
  sent_ = true;
  ResetAnswer();
  if (setupError_ != SNMP_CLASS_SUCCESS) {
    errorCode_ = setupError_;
    return;
  }
  if (!oid_.valid()) {
    errorCode_ = SNMP_CLASS_INVALID_OID;
    return;
  }
  if (addressError_ != SNMP_CLASS_SUCCESS || !target_.valid()) {
    errorCode_ = SNMP_CLASS_INVALID_ADDRESS;
    return;
  }
  int status = SNMP_CLASS_SUCCESS;
  Snmp session(status);
  Pdu pdu;
  pdu += Vb(oid_);
  errorCode_ = session.get(pdu, target_);
  errorStatus_ = pdu.get_error_status();
  if (errorCode_ == SNMP_CLASS_SUCCESS) pdu.get_vb(answer_, 0);
}

int CMibSnmp::SnmpGetErrorCode() {
  Send();
  if (!sent_) return setupError_;
  return errorCode_;
}

int CMibSnmp::SnmpGetIntValue() {
  Send();
  if (!sent_) return setupError_ != SNMP_CLASS_SUCCESS ? setupError_ : SNMP_CLASS_INVALID_OID;
  if (errorCode_ != SNMP_CLASS_SUCCESS) return errorCode_;
  int v = 0;
  if (answer_.get_value(v) == SNMP_CLASS_SUCCESS) return v;
  return 0;
}

int CMibSnmp::SnmpGetStringValue(char* buffer, int size) {
  Send();
  if (!buffer || size <= 0) return SNMP_CLASS_ERROR;
  int code = !sent_ ? (setupError_ != SNMP_CLASS_SUCCESS ? setupError_ : SNMP_CLASS_INVALID_OID)
                    : errorCode_;
  if (code != SNMP_CLASS_SUCCESS) {
    std::memset(buffer, 0, size >= 2 ? 2 : 1);
    return code;
  }
  std::string bytes;
  OctetStr octets;
  if (answer_.get_value(octets) == SNMP_CLASS_SUCCESS)
    bytes = octets.bytes();
  else
    bytes = answer_.get_printable_value();
  size_t room = size >= 2 ? static_cast<size_t>(size) - 2 : 0;
  size_t n = bytes.size() < room ? bytes.size() : room;
  std::memcpy(buffer, bytes.data(), n);
  buffer[n] = '\0';
  if (n + 1 < static_cast<size_t>(size)) buffer[n + 1] = '\0';
  return SNMP_CLASS_SUCCESS;
}

const char* CMibSnmp::SnmpGetPtrToStringValue() {
  Send();
  if (!sent_ || errorCode_ != SNMP_CLASS_SUCCESS) return nullptr;
  text_ = answer_.get_printable_value();
  return text_.c_str();
}
