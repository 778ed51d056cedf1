// Snmp sessions over net-snmp's single-session API.
//
// net-snmp is built without its own locking, so one process-wide mutex guards
// what touches its shared state: start-up, opening and closing sessions, and the
// whole of every SNMPv3 exchange (the USM user and time caches are shared).
// SNMPv1/v2c exchanges run without the lock on their own session's socket.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <openssl/sha.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "modules/lstsnmp6/reply.h"
#include "modules/lstsnmp6/snmppp.h"
#include "platform/env.h"
#include "platform/protect.h"

namespace {

std::mutex g_lock;

// Library start-up, once per process: no MIB files, no configuration files from
// the user's home; configuration and persistent (v3 engine) state in a per-user
// folder below the profile.
void EnsureInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::lock_guard<std::mutex> guard(g_lock);
    std::string folder = lst::JoinPath(lst::UserProfileDir(), ".listara/snmp");
    lst::MakeDirs(folder, 0700);
    netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_CONFIGURATION_DIR,
                          folder.c_str());
    netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_PERSISTENT_DIR, folder.c_str());
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_LOAD_HOST_FILES, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_NO_TOKEN_WARNINGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_PRINT_NUMERIC_OIDS, 1);
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
    netsnmp_set_mib_directory("");
    // Keep net-snmp's own diagnostics off standard error.
    snmp_disable_log();
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_EMERG);
    init_snmp("lstsnmp6");
    // The discovery messages are taken from the end of the build buffer.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_REVERSE_ENCODE, 1);
  });
}

// Master keys derived from passwords (the costly step of SNMPv3), kept by a
// digest of protocol and password so that no password stays in memory.
std::map<std::string, std::vector<u_char>> g_kuCache;
// Authoritative engine ids learnt per peer, so that a later session needs no
// discovery round trip.
std::map<std::string, std::vector<u_char>> g_engineIds;

std::string Digest(int authProtocol, const std::string& password, char kind) {
  std::string in;
  in += kind;
  in += static_cast<char>(authProtocol);
  in += password;
  unsigned char md[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(in.data()), in.size(), md);
  lst::SecureZero(in.data(), in.size());
  return std::string(reinterpret_cast<char*>(md), sizeof md);
}

const oid* AuthOid(int protocol, size_t& len) {
  len = USM_AUTH_PROTO_MD5_LEN;
  if (protocol == 1) return usmHMACMD5AuthProtocol;
  if (protocol == 2) return usmHMACSHA1AuthProtocol;
  return nullptr;
}

const oid* PrivOid(int protocol, size_t& len) {
  len = USM_PRIV_PROTO_DES_LEN;
  if (protocol == 2) return usmDESPrivProtocol;
  if (protocol == 4) return usmAESPrivProtocol;
  return nullptr;
}

// Master key for a password; lock held.
bool MasterKey(int authProtocol, const std::string& password, char kind, u_char* key,
               size_t* keyLen) {
  std::string d = Digest(authProtocol, password, kind);
  auto it = g_kuCache.find(d);
  if (it == g_kuCache.end()) {
    size_t protoLen;
    const oid* proto = AuthOid(authProtocol, protoLen);
    if (!proto) return false;
    std::vector<u_char> ku(*keyLen);
    size_t len = ku.size();
    if (generate_Ku(proto, static_cast<u_int>(protoLen),
                    reinterpret_cast<const u_char*>(password.data()), password.size(), ku.data(),
                    &len) != SNMPERR_SUCCESS)
      return false;
    ku.resize(len);
    it = g_kuCache.emplace(d, ku).first;
  }
  if (it->second.size() > *keyLen) return false;
  std::memcpy(key, it->second.data(), it->second.size());
  *keyLen = it->second.size();
  return true;
}

int MapLibError(int liberr) {
  switch (liberr) {
    case SNMPERR_TIMEOUT:
      return SNMP_CLASS_TIMEOUT;
    case SNMPERR_BAD_SENDTO:
    case SNMPERR_BAD_RECVFROM:
      return SNMP_CLASS_TL_FAILED;
    case SNMPERR_BAD_ADDRESS:
    case SNMPERR_BAD_LOCPORT:
      return SNMP_CLASS_INVALID_ADDRESS;
    case SNMPERR_UNKNOWN_USER_NAME:
    case SNMPERR_UNSUPPORTED_SEC_LEVEL:
    case SNMPERR_AUTHENTICATION_FAILURE:
    case SNMPERR_DECRYPTION_ERR:
    case SNMPERR_NOT_IN_TIME_WINDOW:
    case SNMPERR_UNKNOWN_ENG_ID:
    case SNMPERR_USM_GENERICERROR:
    case SNMPERR_USM_UNKNOWNSECURITYNAME:
    case SNMPERR_USM_UNSUPPORTEDSECURITYLEVEL:
    case SNMPERR_USM_ENCRYPTIONERROR:
    case SNMPERR_USM_AUTHENTICATIONFAILURE:
    case SNMPERR_USM_PARSEERROR:
    case SNMPERR_USM_UNKNOWNENGINEID:
    case SNMPERR_USM_NOTINTIMEWINDOW:
    case SNMPERR_USM_DECRYPTIONERROR:
    case SNMPERR_KT_NOT_AVAILABLE:
      return SNMP_CLASS_SECURITY_FAILED;
    case SNMPERR_MALLOC:
      return SNMP_CLASS_RESOURCE_UNAVAIL;
    default:
      return SNMP_CLASS_ERROR;
  }
}

// net-snmp peer text for the target's host (always port 161).
std::string PeerName(const GenAddress& a) {
  if (a.get_ip_version() == Address::version_ipv6) return "udp6:[" + a.host() + "]:161";
  return "udp:" + a.host() + ":161";
}

struct SessionSetup {
  netsnmp_session s;
  std::string peer, community, user;
  std::string engineKey;
};

// Fills the session from the target; lock held for v3 (keys, engine ids).
int Prepare(const SnmpTarget& t, SessionSetup& st) {
  snmp_sess_init(&st.s);
  st.peer = PeerName(t.address());
  st.s.peername = st.peer.data();
  unsigned long hundredths = t.get_timeout() ? t.get_timeout() : 1;
  st.s.timeout = static_cast<long>(hundredths) * 10000L;
  st.s.retries = t.get_retry();
  switch (t.get_version()) {
    case version3: {
      st.s.version = SNMP_VERSION_3;
      st.user = t.get_security_name().bytes();
      if (st.user.empty()) return SNMP_CLASS_INVALID_TARGET;
      st.s.securityName = st.user.data();
      st.s.securityNameLen = st.user.size();
      st.s.securityModel = USM_SEC_MODEL_NUMBER;
      int level = t.get_security_level();
      if (level >= 3 && t.get_priv_protocol() == 1) level = 2;
      st.s.securityLevel = level >= 3   ? SNMP_SEC_LEVEL_AUTHPRIV
                           : level == 2 ? SNMP_SEC_LEVEL_AUTHNOPRIV
                                        : SNMP_SEC_LEVEL_NOAUTH;
      if (level >= 2) {
        size_t len;
        const oid* proto = AuthOid(t.get_auth_protocol(), len);
        if (!proto) return SNMP_CLASS_INVALID_TARGET;
        st.s.securityAuthProto = const_cast<oid*>(proto);
        st.s.securityAuthProtoLen = len;
        st.s.securityAuthKeyLen = USM_AUTH_KU_LEN;
        if (!MasterKey(t.get_auth_protocol(), t.get_auth_password().bytes(), 'a',
                       st.s.securityAuthKey, &st.s.securityAuthKeyLen))
          return SNMP_CLASS_SECURITY_FAILED;
      }
      if (level >= 3) {
        size_t len;
        const oid* proto = PrivOid(t.get_priv_protocol(), len);
        if (!proto) return SNMP_CLASS_INVALID_TARGET;
        st.s.securityPrivProto = const_cast<oid*>(proto);
        st.s.securityPrivProtoLen = len;
        st.s.securityPrivKeyLen = USM_PRIV_KU_LEN;
        if (!MasterKey(t.get_auth_protocol(), t.get_priv_password().bytes(), 'p',
                       st.s.securityPrivKey, &st.s.securityPrivKeyLen))
          return SNMP_CLASS_SECURITY_FAILED;
      }
      st.engineKey = st.peer;
      auto it = g_engineIds.find(st.engineKey);
      if (it != g_engineIds.end()) {
        st.s.securityEngineID = it->second.data();
        st.s.securityEngineIDLen = it->second.size();
      }
      break;
    }
    case version2c:
    case version1:
    default:
      st.s.version = t.get_version() == version2c ? SNMP_VERSION_2c : SNMP_VERSION_1;
      st.community = t.get_readcommunity().bytes();
      st.s.community = reinterpret_cast<u_char*>(st.community.data());
      st.s.community_len = st.community.size();
      break;
  }
  return SNMP_CLASS_SUCCESS;
}

// Lock held.
void ForgetUsmUser(const std::string& name) {
  struct usmUser* u = usm_get_userList();
  while (u) {
    struct usmUser* next = u->next;
    if (u->name && name == u->name) {
      usm_remove_user(u);
      usm_free_user(u);
    }
    u = next;
  }
}

// Lock held.  Forgets the agent learnt at the peer: its engine id, and that
// engine's boots and time kept by net-snmp, so that the next session discovers
// both again.
void ForgetEngine(const std::string& peer) {
  auto it = g_engineIds.find(peer);
  if (it == g_engineIds.end()) return;
  free_enginetime(it->second.data(), it->second.size());
  g_engineIds.erase(it);
}

void WipeSetup(SessionSetup& st) {
  lst::SecureZero(st.s.securityAuthKey, sizeof st.s.securityAuthKey);
  lst::SecureZero(st.s.securityPrivKey, sizeof st.s.securityPrivKey);
  if (!st.community.empty()) lst::SecureZero(st.community.data(), st.community.size());
}

// One exchange; for v3 the caller holds the lock.
int Exchange(int command, const SnmpTarget& t, Pdu& pdu, bool v3) {
  SessionSetup st;
  int rc = Prepare(t, st);
  if (rc != SNMP_CLASS_SUCCESS) {
    WipeSetup(st);
    return rc;
  }
  void* sessp;
  if (v3) {
    // net-snmp keeps one USM user per name and engine for the whole process and
    // would reuse its keys whatever this session's passwords are: forget the user
    // so that the session's own keys are localised and used.
    ForgetUsmUser(st.user);
    sessp = snmp_sess_open(&st.s);
  } else {
    std::lock_guard<std::mutex> guard(g_lock);
    sessp = snmp_sess_open(&st.s);
  }
  if (!sessp) {
    int liberr = 0, syserr = 0;
    char* msg = nullptr;
    snmp_error(&st.s, &syserr, &liberr, &msg);
    free(msg);
    WipeSetup(st);
    // A stale engine (the agent restarted) is learnt again on the next try.
    if (v3) ForgetEngine(st.engineKey);
    if (liberr == SNMPERR_BAD_SENDTO || syserr == ENETUNREACH || syserr == EHOSTUNREACH)
      return SNMP_CLASS_TL_FAILED;
    return liberr ? MapLibError(liberr) : SNMP_CLASS_TL_FAILED;
  }
  WipeSetup(st);

  netsnmp_pdu* req = snmp_pdu_create(command);
  for (int i = 0; i < pdu.get_vb_count(); ++i) {
    const Oid& o = pdu[i].get_oid();
    std::vector<oid> name(o.ids().begin(), o.ids().end());
    snmp_add_null_var(req, name.data(), name.size());
  }
  netsnmp_pdu* resp = nullptr;
  int status = snmp_sess_synch_response(sessp, req, &resp);
  int result = SNMP_CLASS_SUCCESS;
  if (status == STAT_SUCCESS && resp) {
    result = lst::snmp::TakeReply(*resp, pdu);
    if (v3) {
      netsnmp_session* ss = snmp_sess_session(sessp);
      if (ss && ss->securityEngineID && ss->securityEngineIDLen)
        g_engineIds[st.engineKey].assign(ss->securityEngineID,
                                         ss->securityEngineID + ss->securityEngineIDLen);
    }
  } else if (status == STAT_TIMEOUT) {
    result = SNMP_CLASS_TIMEOUT;
  } else {
    int liberr = 0, syserr = 0;
    char* msg = nullptr;
    snmp_sess_error(sessp, &syserr, &liberr, &msg);
    free(msg);
    result = syserr == ENETUNREACH || syserr == EHOSTUNREACH ? SNMP_CLASS_TL_FAILED
                                                             : MapLibError(liberr);
    if (v3 && result == SNMP_CLASS_SECURITY_FAILED) ForgetEngine(st.engineKey);
  }
  if (resp) snmp_free_pdu(resp);
  if (v3) {
    snmp_sess_close(sessp);
  } else {
    std::lock_guard<std::mutex> guard(g_lock);
    snmp_sess_close(sessp);
  }
  return result;
}

}  // namespace

namespace lst::snmp {
// Used by the broadcast code: start-up, and the lock around net-snmp's shared state.
void Startup() { EnsureInit(); }
std::mutex& LibraryLock() { return g_lock; }
}  // namespace lst::snmp

Snmp::Snmp(int& status, unsigned short localPort, bool bindIpv6)
    : localPort_(localPort), ipv6_(bindIpv6) {
  EnsureInit();
  status = status_ = SNMP_CLASS_SUCCESS;
}

Snmp::~Snmp() = default;

int Snmp::get(Pdu& pdu, const SnmpTarget& target) { return Request(SNMP_MSG_GET, pdu, target); }

int Snmp::get_next(Pdu& pdu, const SnmpTarget& target) {
  return Request(SNMP_MSG_GETNEXT, pdu, target);
}

int Snmp::Request(int command, Pdu& pdu, const SnmpTarget& target) {
  pdu.set_error_status(0);
  pdu.set_error_index(0);
  if (pdu.get_vb_count() == 0) return SNMP_CLASS_INVALID_PDU;
  for (int i = 0; i < pdu.get_vb_count(); ++i)
    if (!pdu[i].get_oid().valid()) return SNMP_CLASS_INVALID_OID;
  const GenAddress& a = target.address();
  if (!a.valid()) return SNMP_CLASS_INVALID_ADDRESS;
  // IPX has no transport here: it fails like an address that cannot be reached.
  if (a.get_type() == Address::type_ipx || a.get_type() == Address::type_ipxsock)
    return SNMP_CLASS_TL_FAILED;
  if (target.get_version() == version3) {
    std::lock_guard<std::mutex> guard(g_lock);
    std::string peer = PeerName(a);
    bool known = g_engineIds.count(peer) != 0;
    int rc = Exchange(command, target, pdu, true);
    // An agent that restarted is a new engine, or the same engine with boots and
    // time below those learnt.  net-snmp drops its reports against what it learnt
    // (the user is unknown at the new engine, the time lies outside the window),
    // so the request fails or times out: the agent is learnt again and the
    // request repeated once.
    if (known && (rc == SNMP_CLASS_SECURITY_FAILED || rc == SNMP_CLASS_TIMEOUT)) {
      ForgetEngine(peer);
      rc = Exchange(command, target, pdu, true);
    }
    return rc;
  }
  return Exchange(command, target, pdu, false);
}

const char* SnmpErrorText(int code) {
  switch (code) {
    case SNMP_CLASS_SUCCESS:
      return "Success";
    case SNMP_CLASS_TIMEOUT:
      return "No response from the device";
    case SNMP_CLASS_INVALID_ADDRESS:
      return "Invalid address";
    case SNMP_CLASS_TL_FAILED:
      return "The address cannot be reached";
    case SNMP_CLASS_SECURITY_FAILED:
      return "SNMPv3 security parameters refused";
    case SNMP_CLASS_ERR_STATUS_SET:
      return "The device answered with an error status";
    case SNMP_CLASS_INVALID_OID:
      return "Invalid object identifier";
    case SNMP_CLASS_INVALID_TARGET:
      return "Invalid SNMPv3 parameters";
    case SNMP_CLASS_RESOURCE_UNAVAIL:
      return "Out of resources";
    default:
      return "SNMP error";
  }
}
