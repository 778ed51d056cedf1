// The exports of lstbox.
#include <cstdio>
#include <cstring>
#include <string>

#include "box/engine.h"
#include "box/lstbox.h"
#include "box/snmp_reads.h"
#include "box/xml_reply.h"
#include "platform/kobjects.h"
#include "platform/lasterror.h"
#include "platform/memblock.h"

using namespace lst::box;

namespace {

constexpr const char* kSecurityPath = "/StowlyBox/boxnwGetSecuritySetting";
constexpr const char* kServicePath = "/StowlyBox/boxnwGetServiceStatus";
constexpr const char* kAuthPath = "/StowlyBox/boxnwAuthenticate";
constexpr const char* kCreatePath = "/StowlyBox/boxnwCreateAddressBook";
constexpr const char* kCheckPath = "/StowlyBox/boxnwCheckAddressBookStatus";
constexpr const char* kReleasePath = "/StowlyBox/boxnwReleaseAddressBook";
constexpr const char* kDisconnectPath = "/StowlyBox/boxnwDisconnect";
constexpr const char* kApplication = "LST";
constexpr int kOpenTimeoutMs = 75000;
constexpr DWORD kCloseWaitMs = 50000;

// Widths of the reply texts, terminating zero included.
constexpr size_t kShortText = 256;
constexpr size_t kLongText = 1024;

// The export's single exit for a failure: logged, last error, result.
DWORD Failed(const char* context, DWORD code) {
  WriteBoxLog(context, code);
  return Fail(code);
}

DWORD Done() { return Fail(0); }

// 1359 with last error 87 for a call the export cannot make.
DWORD BadCall(const char* context) {
  WriteBoxLog(context, kInvalidParameter);
  SetLastError(kInvalidParameter);
  return kInternalError;
}

std::string WithSid(const char* path, uint32_t sid) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%s?SID=%08lu", path, static_cast<unsigned long>(sid));
  return buf;
}

// The result node of a loaded reply, checked against the service's codes.
DWORD CheckResult(const XmlReply& xml) {
  char text[kShortText];
  if (DWORD rc = xml.NodeText("BoxNwLib/Message/Result", text, sizeof text)) return rc;
  long result = ReplyNumber(text);
  if (result == 0) return 0;
  WriteBoxLog("BOX XML RESULT", static_cast<DWORD>(result));
  return MapServiceResult(result);
}

// GET, load and (unless versionFirst, which reads the header's version before
// it) check the result.
DWORD Exchange(BoxSession* s, const std::string& pathQuery, int timeoutSeconds, XmlReply& xml,
               bool* getFailed = nullptr) {
  std::string reply;
  if (DWORD rc = ProcGet(s, pathQuery, timeoutSeconds, reply)) {
    if (getFailed) *getFailed = true;
    return rc;
  }
  if (!xml.Load(reply.data(), reply.size())) return kInvalidData;
  return 0;
}

DWORD ReadInt(const XmlReply& xml, const char* path, long& value) {
  char text[kLongText];
  if (DWORD rc = xml.NodeText(path, text, sizeof text)) return rc;
  value = ReplyNumber(text);
  return 0;
}

// The security settings of a loaded reply, each stored as soon as it is read.
DWORD ReadSecuritySettings(BoxSession* s, const XmlReply& xml) {
  char domain[kLongText] = "";
  if (DWORD rc = xml.NodeText("BoxNwLib/Header/Version", domain, sizeof domain)) return rc;
  if (DWORD rc = CheckResult(xml)) return rc;
  long v = 0;
  if (DWORD rc = ReadInt(xml, "BoxNwLib/Message/SecuritySetting/SecurityMode", v)) return rc;
  if (v != 1 && v != 2) return kInvalidData;
  s->SecurityMode = static_cast<int32_t>(v);
  if (DWORD rc = ReadInt(xml, "BoxNwLib/Message/SecuritySetting/AuthenticationEnable", v))
    return rc;
  if (v != 0 && v != 1) return kInvalidData;
  s->AuthenticationEnable = static_cast<int32_t>(v);
  if (DWORD rc = ReadInt(xml, "BoxNwLib/Message/SecuritySetting/AuthenticationMethod", v))
    return rc;
  static const int kModeOfMethod[] = {2, 4, 3, 0};
  if (v < 0 || v > 3) return kInvalidData;
  s->AuthMode = s->AuthenticationEnable ? kModeOfMethod[v] : 0;
  if (DWORD rc = ReadInt(xml, "BoxNwLib/Message/SecuritySetting/HashAlgorithm", v)) return rc;
  if (v < 1 || v > 3) return kInvalidData;
  s->HashAlgorithm = static_cast<int32_t>(v);
  domain[0] = '\0';
  if (DWORD rc = xml.NodeText("BoxNwLib/Message/SecuritySetting/AuthenticationDomainName",
                              domain, sizeof domain))
    return rc;
  std::memcpy(s->Domain, domain, sizeof s->Domain);
  return 0;
}

// GET and read the security settings.  A failed GET closes the session and
// gives 4319 for a time-out or a refused connection.
DWORD SecuritySettings(BoxSession* s, const char* context, int sessionTimeoutMs) {
  XmlReply xml;
  bool getFailed = false;
  DWORD rc = Exchange(s, kSecurityPath, 0, xml, &getFailed);
  if (getFailed) {
    CloseHandles(s);
    WriteBoxLog((std::string(context) + " - _qzBoxProcGetEx").c_str(), rc);
    return Fail(rc == kInetTimeout || rc == kInetCannotConnect ? kConnectionTimedOut : rc);
  }
  if (sessionTimeoutMs) SetSessionTimeouts(s, sessionTimeoutMs);
  if (!rc) rc = ReadSecuritySettings(s, xml);
  return rc ? Failed(context, rc) : Done();
}

// A path the download may ask for: absolute, no "@", "#", "\", blanks or controls.
bool PlainDevicePath(const char* path) {
  if (path[0] != '/') return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p)
    if (*p <= 0x20 || *p == 0x7F || *p == '@' || *p == '#' || *p == '\\') return false;
  return true;
}

bool HasText(const char* field, size_t size) { return strnlen(field, size) > 0; }

}  // namespace

extern "C" {

LST_API DWORD qzBoxOpenConnectionEx(BoxSession* s, SnmpSettings* snmp) {
  if (!s) return Failed("qzBoxOpenConnectionEx", kInvalidParameter);
  s->SessionId = 0;
  CloseHandles(s);
  if (DWORD rc = OpenSession(s, snmp))
    return Failed("qzBoxOpenConnectionEx - _qzOpenSessionEx", rc);
  return SecuritySettings(s, "qzBoxOpenConnectionEx", kOpenTimeoutMs);
}

LST_API DWORD qzBoxGetSecuritySettings(BoxSession* s) {
  if (!s || !HasConnection(s)) return BadCall("qzBoxGetSecuritySettings");
  return SecuritySettings(s, "qzBoxGetSecuritySettings", 0);
}

LST_API DWORD qzBoxGetServiceStatus(BoxSession* s) {
  if (!s || !HasConnection(s)) return BadCall("qzBoxGetServiceStatus");
  char path[128];
  std::snprintf(path, sizeof path, "%s?APL=%s", kServicePath, kApplication);
  XmlReply xml;
  DWORD rc = Exchange(s, path, 0, xml);
  if (!rc) rc = CheckResult(xml);
  long status = 0;
  if (!rc) rc = ReadInt(xml, "BoxNwLib/Message/AccessMode/Status", status);
  if (rc) return Failed("qzBoxGetServiceStatus", rc);
  // The service may be used unless its status is 0; the caller reads the last error.
  SetLastError(status == 0 ? kServiceDisabled : 0);
  return 0;
}

LST_API DWORD qzBoxAuthenticate(BoxSession* s) {
  if (!s || !HasConnection(s)) return BadCall("qzBoxAuthenticate");
  int mode = s->AuthMode;
  bool withUser = mode >= 2 && mode <= 6;
  bool withDomain = mode >= 4 && mode <= 6;
  if ((mode >= 2 && !HasText(s->UserName, sizeof s->UserName)) ||
      (withDomain && !HasText(s->Domain, sizeof s->Domain))) {
    s->SessionId = 0;
    return BadCall("qzBoxAuthenticate");
  }
  auto field = [](const char* text, size_t size) {
    return EncodeQueryValue(std::string(text, strnlen(text, size)).c_str());
  };
  std::string q = std::string(kAuthPath) + "?UID=";
  if (withUser) {
    q += field(s->UserName, sizeof s->UserName) + "&PWD=" + field(s->Password, sizeof s->Password);
    if (withDomain) q += "&DOMAIN=" + field(s->Domain, sizeof s->Domain);
    q += std::string("&APL=") + kApplication + "&ENC=" + (s->Enc ? "1" : "0");
  } else {
    q += std::string("Anonymous&PWD=&APL=") + kApplication + "&ENC=0";
  }
  XmlReply xml;
  DWORD rc = Exchange(s, q, 0, xml);
  if (!rc) rc = CheckResult(xml);
  long authorized = 0;
  if (!rc) rc = ReadInt(xml, "BoxNwLib/Message/AuthenticateResult/Authorize", authorized);
  if (!rc && authorized == 1) {
    char sid[kShortText];
    rc = xml.NodeText("BoxNwLib/Message/AuthenticateResult/WebSessionID", sid, sizeof sid);
    if (!rc) {
      s->SessionId = static_cast<uint32_t>(std::strtoul(sid, nullptr, 10));
      return Done();
    }
  }
  s->SessionId = 0;
  if (!rc) return Fail(kLogonFailure);  // refused: a result, not a failure
  return Failed("qzBoxAuthenticate", rc);
}

LST_API DWORD qzBoxCreateAddressBook(BoxSession* s, int timeoutSeconds) {
  if (!s || !HasConnection(s) || !s->SessionId) return BadCall("qzBoxCreateAddressBook");
  XmlReply xml;
  DWORD rc = Exchange(s, WithSid(kCreatePath, s->SessionId), timeoutSeconds, xml);
  if (!rc) rc = CheckResult(xml);
  return rc ? Failed("qzBoxCreateAddressBook", rc) : Done();
}

LST_API DWORD qzBoxCheckStatus(BoxSession* s, BoxTransfer* t) {
  if (!s || !t || !HasConnection(s) || !s->SessionId) return BadCall("qzBoxCheckStatus");
  XmlReply xml;
  DWORD rc = Exchange(s, WithSid(kCheckPath, s->SessionId), 0, xml);
  if (!rc) rc = CheckResult(xml);
  char path[sizeof t->FilePath];
  if (!rc) rc = xml.NodeText("BoxNwLib/Message/FilePath", path, sizeof path);
  if (rc) return Failed("qzBoxCheckStatus", rc);
  std::memcpy(t->FilePath, path, sizeof path);
  return Done();
}

LST_API DWORD qzBoxGetAddressBook(BoxSession* s, BoxTransfer* t, HANDLE cancelEvent,
                                  HANDLE progressEvent, unsigned* progress,
                                  int timeoutSeconds) {
  if (!s || !t || !HasConnection(s) || !s->SessionId) return BadCall("qzBoxGetAddressBook");
  t->Block = 0;
  char path[sizeof t->FilePath + 1] = "";
  std::memcpy(path, t->FilePath, sizeof t->FilePath);
  if (!PlainDevicePath(path)) return Failed("qzBoxGetAddressBook", kInvalidData);
  HGLOBAL block = nullptr;
  DWORD rc = HttpGetFile(s, path, cancelEvent, progressEvent, progress, 0, 100, timeoutSeconds,
                         &block);
  if (rc) return Failed("qzBoxGetAddressBook", rc);
  t->Block = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block));
  return Done();
}

LST_API DWORD qzBoxReleaseAddressBook(BoxSession* s) {
  if (!s || !HasConnection(s)) return BadCall("qzBoxReleaseAddressBook");
  XmlReply xml;
  DWORD rc = Exchange(s, WithSid(kReleasePath, s->SessionId), 0, xml);
  if (!rc) rc = CheckResult(xml);
  return rc ? Failed("qzBoxReleaseAddressBook", rc) : Done();
}

LST_API DWORD qzBoxCloseConnectionEx(BoxSession* s) {
  if (!s) return Failed("qzBoxCloseConnection", kInvalidParameter);
  char name[16];
  std::snprintf(name, sizeof name, "%d", static_cast<int>(s->SessionId));
  HANDLE mutex = CreateMutex(nullptr, FALSE, name);
  if (!mutex) WriteBoxLog("GetExclusiveRights - Creating Mutex Event Failed !!!", GetLastError());
  bool owned = mutex && WaitForSingleObject(mutex, kCloseWaitMs) != WAIT_TIMEOUT;
  auto release = [&] {
    if (owned) ReleaseMutex(mutex);
    if (mutex) CloseHandle(mutex);
  };
  if (!HasConnection(s) || !s->SessionId) {
    // Handles without a session id are closed all the same.
    CloseHandles(s);
    release();
    return Failed("qzBoxCloseConnection", kInvalidParameter);
  }
  XmlReply xml;
  DWORD rc = Exchange(s, WithSid(kDisconnectPath, s->SessionId), 0, xml);
  if (!rc) rc = CheckResult(xml);
  CloseHandles(s);
  s->SessionId = 0;
  release();
  return rc ? Failed("qzBoxCloseConnectionEx", rc) : Done();
}

LST_API int qzBoxGetAuthMode(BoxSession* s) {
  if (!s) {
    SetLastError(kInvalidParameter);
    return 0;
  }
  return s->AuthMode;
}

LST_API DWORD qzBoxGetDomainInfo(BoxSession*) { return Done(); }

LST_API DWORD GetAutoAuthModeStatus(const char* host, SnmpSettings* snmp, int* status) {
  if (!host || !status) return Failed("GetAutoAuthModeStatus", kInternalError);
  *status = QueryAutoAuthMode(host, snmp);
  return Done();
}

LST_API DWORD GetMacAddress(const char* host, SnmpSettings* snmp, char* mac) {
  if (!host || !mac) return Failed("GetMacAddress", kInternalError);
  QueryMacAddress(mac, host, snmp);
  return Done();
}

}  // extern "C"
