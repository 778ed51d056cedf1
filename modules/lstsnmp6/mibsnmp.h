// CMibSnmp: single SNMP GET requests to one device.
//
// Configure (version, community or v3 parameters, time-out, address, OID), then
// read.  The first read after the OID was set (FormPduWithOid,
// SetPduAndTimeoutAndAddress or the four-argument constructor) sends one GET;
// further reads give that same answer until the OID is set again, so
// SnmpGetErrorCode followed by a value read costs one request.
#pragma once
#include <string>

#include "modules/lstsnmp6/snmppp.h"

class LST_API CMibSnmp {
 public:
  // Default read community of the wrapper.
  static constexpr const char* kDefaultCommunity = "public";
  // Time-out when SetTimeOut is never called, in seconds.
  static constexpr int kDefaultTimeoutSeconds = 1;

  CMibSnmp();
  // OID, time-out (seconds), address text, version (1 or 3).
  CMibSnmp(const char* oid, int timeoutSeconds, const char* address, int version);
  ~CMibSnmp();
  CMibSnmp(const CMibSnmp&) = delete;
  CMibSnmp& operator=(const CMibSnmp&) = delete;

  // 1 (SNMPv1), 2 (SNMPv2c) or 3 (SNMPv3); other values give SNMPv1.
  void SetSnmpVersion(int version);
  void SetCommunityName(const char* community);
  void SetReadCommunity(const char* community);
  // SNMPv3 user: contextEngineId (unused), privacy password, user name,
  // authentication password, the first text of the credentials file (carried,
  // never sent), context name (unused), security model (3 = USM), security level
  // (1 noAuthNoPriv, 2 authNoPriv, 3 authPriv), the last constant (unused),
  // authentication protocol (1 HMAC-MD5, 2 HMAC-SHA) and privacy protocol (1 none,
  // 2 DES, 4 AES-128).  Parameters that cannot work (no user name, an unknown
  // protocol, a password shorter than 8 characters) make the set-up fail:
  // SnmpGetErrorCode reports it before any GET, and every GET fails with it.
  void PopulateV3Parameters(const char* contextEngineId, const char* privPassword,
                            const char* userName, const char* authPassword,
                            const char* idText1, const char* contextName, int securityModel,
                            int securityLevel, int reserved, long authProtocol,
                            long privProtocol);
  // Seconds; 0 or less means 1 second.
  void SetTimeOut(int seconds);
  // IPv4, IPv6 (optionally with "%scope") or IPX text, or a host name (resolved
  // now).  Returns SNMP_CLASS_SUCCESS or SNMP_CLASS_INVALID_ADDRESS.
  int SetIPOrIPXAddress(const char* address);
  // Returns SNMP_CLASS_SUCCESS or SNMP_CLASS_INVALID_OID.
  int FormPduWithOid(const char* oid);
  void SetPduAndTimeoutAndAddress(const char* oid, int timeoutSeconds, const char* address);

  // 0 when the last GET succeeded (before any GET: the set-up), SNMP_CLASS_TIMEOUT
  // (-5) for a time-out, another code for other failures; a reply with an error
  // status gives SNMP_CLASS_ERR_STATUS_SET and SnmpGetErrorStatus tells which.
  int SnmpGetErrorCode();
  // The error status of the last reply (2 = noSuchName, also for the
  // noSuchObject/noSuchInstance answers of SNMPv2c and v3); 0 without a reply.
  int SnmpGetErrorStatus() const { return errorStatus_; }
  // Integers and counters: the value; text and object identifiers: 0; a failed
  // GET: its error code (never 4 or 5).
  int SnmpGetIntValue();
  // The raw octets of a text answer (UTF-16LE keeps its zero bytes), at most
  // size - 2 of them followed by two zero bytes; other answers as printable text.
  // Returns 0, or the error code (the buffer is then empty).
  int SnmpGetStringValue(char* buffer, int size = 260);
  // The answer as printable text (object identifiers dotted, numbers decimal,
  // binary octets in hex), valid until the next request; null without an answer.
  const char* SnmpGetPtrToStringValue();

  // The first text of the credentials file as given (it never changes a request).
  const std::string& IdText1() const { return idText1_; }

 private:
  void Arm() { pending_ = oidGiven_; }
  void Send();
  void ResetAnswer();

  SnmpTarget target_;
  Oid oid_;
  bool oidGiven_ = false;
  bool pending_ = false;
  bool sent_ = false;
  int setupError_ = SNMP_CLASS_SUCCESS;
  int addressError_ = SNMP_CLASS_SUCCESS;
  int errorCode_ = SNMP_CLASS_SUCCESS;
  int errorStatus_ = 0;
  Vb answer_;
  std::string text_;
  std::string idText1_;
};
