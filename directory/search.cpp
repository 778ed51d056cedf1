#include "directory/search.h"

#include <ldap.h>
#include <sasl/sasl.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "common/installfolder.h"
#include "common/langmodule.h"
#include "directory/entry.h"
#include "directory/ldap_log.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/kobjects.h"
#include "platform/msgbox.h"
#include "platform/protect.h"
#include "platform/registry.h"

namespace lst::dir {
namespace {

constexpr const char* kNoLanguage = "Unable to load Language dll";
constexpr const char* kCaption = "Address Book";
constexpr const char* kStopEvent = "LDAPFindStopEvent";
constexpr const char* kLogFile = "LSTLDAPLog.dat";

// Password mechanisms the bind with an account may use, best first.
constexpr const char* kPasswordMechanisms[] = {"SCRAM-SHA-512", "SCRAM-SHA-384", "SCRAM-SHA-256",
                                               "SCRAM-SHA-224", "SCRAM-SHA-1",   "DIGEST-MD5",
                                               "CRAM-MD5"};

// Library state: one search at a time.
struct State {
  std::mutex mu;
  LDAP* ld = nullptr;
  std::vector<DirectoryEntry> entries;
  int enableLog = 0;
  LdapLog log;
} g;

// libldap's own client codes (negative) in the Windows numbering (81 and up).
int WinCode(int rc) { return rc < 0 && rc >= -17 ? 80 - rc : rc; }

void Log(const char* operation, int rc) { g.log.Write(operation, WinCode(rc)); }

struct Lang {
  HMODULE h;
  explicit Lang(const std::string& folder) : h(lst::LoadLanguageModule(folder)) {}
  ~Lang() {
    if (h) FreeLibrary(h);
  }
  Lang(const Lang&) = delete;
  Lang& operator=(const Lang&) = delete;
  std::string S(unsigned id) const { return lst::ReadLangString(h, id); }
};

void ReadEnableLog(const std::string& keyPath) {
  HKEY key = nullptr;
  if (keyPath.empty() ||
      RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return;
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueEx(key, "EnableLog", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
          ERROR_SUCCESS &&
      size == sizeof value)
    g.enableLog = static_cast<int>(value);
  RegCloseKey(key);
}

void CloseConnection() {
  if (!g.ld) return;
  int rc = ldap_unbind_ext_s(g.ld, nullptr, nullptr);
  g.ld = nullptr;
  Log("ldap_unbind", rc);
}

// Credentials for a SASL exchange; null members leave the library's defaults.
struct SaslCredentials {
  const char* user;
  const char* password;
};

int Interact(LDAP*, unsigned, void* defaults, void* prompts) {
  auto* c = static_cast<SaslCredentials*>(defaults);
  for (auto* p = static_cast<sasl_interact_t*>(prompts); p->id != SASL_CB_LIST_END; ++p) {
    const char* v = nullptr;
    if (c && p->id == SASL_CB_AUTHNAME) v = c->user;
    if (c && p->id == SASL_CB_PASS) v = c->password;
    if (c && p->id == SASL_CB_USER) v = "";
    if (!v) v = p->defresult ? p->defresult : "";
    p->result = v;
    p->len = static_cast<unsigned>(std::strlen(v));
  }
  return LDAP_SUCCESS;
}

int SimpleBind(const std::string& dn, const std::string& password) {
  berval cred{static_cast<ber_len_t>(password.size()), const_cast<char*>(password.data())};
  return ldap_sasl_bind_s(g.ld, dn.c_str(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr, nullptr);
}

// The logon bind: the user's Kerberos ticket.
int LogonBind() {
  return ldap_sasl_interactive_bind_s(g.ld, nullptr, "GSSAPI", nullptr, nullptr, LDAP_SASL_QUIET,
                                      Interact, nullptr);
}

// The password mechanisms the server offers, best first.
std::string OfferedPasswordMechanisms() {
  char attr[] = "supportedSASLMechanisms";
  char* attrs[] = {attr, nullptr};
  LDAPMessage* res = nullptr;
  std::vector<std::string> offered;
  if (ldap_search_ext_s(g.ld, "", LDAP_SCOPE_BASE, "(objectClass=*)", attrs, 0, nullptr, nullptr,
                        nullptr, 0, &res) == LDAP_SUCCESS) {
    if (LDAPMessage* e = ldap_first_entry(g.ld, res)) {
      if (berval** vals = ldap_get_values_len(g.ld, e, attr)) {
        for (berval** v = vals; *v; ++v) offered.emplace_back((*v)->bv_val, (*v)->bv_len);
        ldap_value_free_len(vals);
      }
    }
  }
  ldap_msgfree(res);
  std::string list;
  for (const char* m : kPasswordMechanisms)
    for (const std::string& o : offered)
      if (lst::cp::CompareNoCase(o.c_str(), m) == 0) list += (list.empty() ? "" : " ") + o;
  return list;
}

// The bind with an account and password over SASL: a negotiated password
// mechanism, never one that sends the password as it is, never anonymous.
int PasswordSaslBind(const std::string& user, const std::string& password) {
  std::string mechanisms = OfferedPasswordMechanisms();
  if (mechanisms.empty()) return LDAP_AUTH_METHOD_NOT_SUPPORTED;
  ldap_set_option(g.ld, LDAP_OPT_X_SASL_SECPROPS, "noplain,noanonymous");
  SaslCredentials c{user.empty() ? nullptr : user.c_str(),
                    password.empty() ? nullptr : password.c_str()};
  return ldap_sasl_interactive_bind_s(g.ld, nullptr, mechanisms.c_str(), nullptr, nullptr,
                                      LDAP_SASL_QUIET, Interact, &c);
}

struct Wiped {
  std::string text;
  ~Wiped() { lst::SecureZero(text.data(), text.size()); }
};

int Connect(const char* host, const char* user, const char* password, int port, bool ssl,
            bool secure, int timeLimit) {
  LDAPURLDesc url{};
  url.lud_scheme = const_cast<char*>(ssl ? "ldaps" : "ldap");
  url.lud_host = const_cast<char*>(host);
  url.lud_port = port;
  url.lud_scope = LDAP_SCOPE_DEFAULT;
  char* uri = ldap_url_desc2str(&url);
  int rc = uri ? ldap_initialize(&g.ld, uri) : LDAP_NO_MEMORY;
  ldap_memfree(uri);
  Log(ssl ? "ldap_sslinit" : "ldap_init", rc);
  if (rc != LDAP_SUCCESS) {
    g.ld = nullptr;
    return kCannotConnect;
  }
  // A silent server ends the wait like a silent search.
  timeval wait{timeLimit > 0 ? timeLimit * 60 : 60, 0};
  ldap_set_option(g.ld, LDAP_OPT_NETWORK_TIMEOUT, &wait);
  ldap_set_option(g.ld, LDAP_OPT_TIMEOUT, &wait);

  Wiped dn{lst::cp::AnsiToUtf8(user ? user : "")};
  Wiped secret{lst::cp::AnsiToUtf8(password ? password : "")};
  int version = LDAP_VERSION3;
  if (ssl) {
    // libldap starts at LDAPv2, which servers refuse.
    ldap_set_option(g.ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    // The server's certificate and name are always checked.
    int require = 0;
    rc = ldap_get_option(g.ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &require);
    Log("ldap_get_option", rc);
    if (rc != LDAP_OPT_SUCCESS) {
      CloseConnection();
      return kCannotConnect;
    }
    if (require != LDAP_OPT_X_TLS_DEMAND && require != LDAP_OPT_X_TLS_HARD) {
      require = LDAP_OPT_X_TLS_DEMAND;
      int fresh = 0;
      rc = ldap_set_option(g.ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &require);
      if (rc == LDAP_OPT_SUCCESS) rc = ldap_set_option(g.ld, LDAP_OPT_X_TLS_NEWCTX, &fresh);
      Log("ldap_set_option", rc);
      if (rc != LDAP_OPT_SUCCESS) {
        CloseConnection();
        return kCannotConnect;
      }
    }
    rc = secure ? LogonBind() : SimpleBind(dn.text, secret.text);
    Log("ldap_bind_s", rc);
    if (rc != LDAP_SUCCESS) {
      CloseConnection();
      return kCannotConnect;
    }
    return 0;
  }

  if (ldap_set_option(g.ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF) != LDAP_OPT_SUCCESS)
    Log("ldap_set_option LDAP_OPT_REFERRALS", 1);
  if (ldap_set_option(g.ld, LDAP_OPT_PROTOCOL_VERSION, &version) != LDAP_OPT_SUCCESS)
    Log("ldap_set_option LDAP_OPT_PROTOCOL_VERSION", 1);
  if (ldap_set_option(g.ld, LDAP_OPT_TIMELIMIT, &timeLimit) != LDAP_OPT_SUCCESS)
    Log("ldap_set_option LDAP_OPT_TIMELIMIT", 1);

  bool retry;
  if (secure) {
    rc = LogonBind();
    Log("ldap_bind_s", rc);
    // No ticket is this platform's refused logon.
    retry = rc == LDAP_INVALID_CREDENTIALS || rc == LDAP_LOCAL_ERROR || rc == LDAP_AUTH_UNKNOWN;
  } else {
    rc = SimpleBind(dn.text, secret.text);
    if (rc != LDAP_SUCCESS) Log("ldap_simple_bind_s", rc);
    retry = rc == LDAP_INVALID_CREDENTIALS;
  }
  if (rc != LDAP_SUCCESS && retry) {
    rc = PasswordSaslBind(dn.text, secret.text);
    Log("ldap_bind_s", rc);
  }
  if (rc != LDAP_SUCCESS) {
    CloseConnection();
    return kBindFailed;
  }
  Log("ldap_simple_bind_s", 0);
  return 0;
}

// Frees a search result on every path out (a memory shortage included).
struct MessageFree {
  void operator()(LDAPMessage* m) const { ldap_msgfree(m); }
};
using OwnedMessage = std::unique_ptr<LDAPMessage, MessageFree>;

bool Accepted(int rc) { return rc == 0 || rc == 3 || rc == 4 || rc == 9 || rc == 10 || rc == 85; }

struct StopEvent {
  HANDLE h = OpenEvent(EVENT_ALL_ACCESS, FALSE, kStopEvent);
  ~StopEvent() {
    if (h) CloseHandle(h);
  }
  bool Signalled() const { return h && WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }
};

// Maps the attributes of one entry; false when a value cannot be converted.
bool ReadEntry(LDAPMessage* m, DirectoryEntry& entry, int type, int codePage) {
  BerElement* ber = nullptr;
  bool ok = true;
  std::vector<RawValue> raw;
  for (char* a = ldap_first_attribute(g.ld, m, &ber); a && ok;
       a = ldap_next_attribute(g.ld, m, ber)) {
    if (IsMappedAttribute(a)) {
      berval** vals = ldap_get_values_len(g.ld, m, a);
      raw.clear();
      for (berval** v = vals; v && *v; ++v) raw.push_back({(*v)->bv_val, (*v)->bv_len});
      ok = StoreAttribute(entry, a, raw.data(), raw.size(), type, codePage);
      ldap_value_free_len(vals);
      Log("ldap_value_free", 0);
    }
    ldap_memfree(a);
  }
  ber_free(ber, 0);
  return ok;
}

int ResultCode() {
  int err = 0;
  ldap_get_option(g.ld, LDAP_OPT_RESULT_CODE, &err);
  return err;
}

int Search(const std::string& common, const char* baseDn, const char* filter, int timeLimit,
           int maxEntries, const char* charsetName) {
  g.entries.clear();
  g.entries.emplace_back();
  Wiped base{lst::cp::AnsiToUtf8(baseDn ? baseDn : "")};
  Wiped query{lst::cp::AnsiToUtf8(filter ? filter : "")};
  timeval limit{timeLimit * 60, 0};
  LDAPMessage* raw = nullptr;
  int rc =
      ldap_search_ext_s(g.ld, base.text.c_str(), LDAP_SCOPE_SUBTREE, query.text.c_str(), nullptr, 0,
                        nullptr, nullptr, timeLimit > 0 ? &limit : nullptr, maxEntries, &raw);
  OwnedMessage res(raw);
  rc = WinCode(rc);
  g.log.Write("ldap_search_st", rc);
  if (!Accepted(rc)) {
    CloseConnection();
    return kSearchFailed;
  }
  StopEvent stop;
  int codePage = lst::cp::AnsiCodePage();
  std::string names[7];
  {
    Lang lang(common);
    if (!lang.h) {
      CloseConnection();
      return kNoLanguageData;
    }
    const unsigned ids[7] = {371, 372, 373, 376, 438, 460, 462};
    for (int i = 0; i < 7; ++i) names[i] = lang.S(ids[i]);
  }
  int type = CharsetTypeOf(charsetName ? charsetName : "", names);

  int count = 0;
  LDAPMessage* m = ldap_first_entry(g.ld, res.get());
  Log("ldap_first_entry", ResultCode());
  while (m && !stop.Signalled()) {
    if (count > 0) g.entries.emplace_back();
    if (!ReadEntry(m, g.entries.back(), type, codePage)) {
      CloseConnection();
      return kSearchFailed;
    }
    if (++count == maxEntries) break;
    m = ldap_next_entry(g.ld, m);
    Log("ldap_next_entry", ResultCode());
  }
  CloseConnection();
  return count;
}

int WriteResult(const std::string& common, const char* host, int count) {
  Lang lang(common);
  if (!lang.h) return kNoLanguageData;
  ResultLabels labels;
  labels.sectionFormat = lang.S(243);
  const unsigned keys[12] = {3, 4, 7, 8, 9, 10, 11, 12, 2, 5, 6, 1};
  for (int i = 0; i < 12; ++i) labels.keys[i] = lang.S(keys[i]);
  std::string profile = lst::UserProfileDir();
  if (profile.empty() || !lst::DirExists(profile)) return kCannotWriteResult;
  std::string path = lst::JoinPath(profile, ResultFileName(host));
  auto sections = ResultSections(g.entries, count > 0 ? static_cast<size_t>(count) : 0, labels);
  return lst::WriteProfileFile(path.c_str(), sections) ? 0 : kCannotWriteResult;
}

}  // namespace

int GetLdapData(const char* host, const char* user, const char* password, const char* baseDn,
                const char* filter, int port, unsigned char useSsl, int timeLimit, int maxEntries,
                unsigned char securePassword, const char* charsetName) {
  std::lock_guard<std::mutex> lock(g.mu);
  std::string common = lst::CommonFolderFromRegistry();
  std::string logPath;
  {
    Lang lang(common);
    if (!lang.h) {
      MessageBox(nullptr, kNoLanguage, kCaption, MB_OK | MB_ICONERROR);
      return 0;
    }
    ReadEnableLog(lang.S(517));
    logPath = lst::JoinPath(lst::JoinPath(lst::UserProfileDir(), lang.S(506)), kLogFile);
  }
  // Nothing is sent or written for a host text that is no host name or address.
  if (!IsHostText(host)) return kCannotConnect;
  g.log.Start(g.enableLog, logPath);

  int result;
  try {
    result = Connect(host, user, password, port, useSsl == 1, securePassword == 1, timeLimit);
    if (result == 0) {
      int count = Search(common, baseDn, filter, timeLimit, maxEntries, charsetName);
      if (count == kSearchFailed) {
        result = kSearchFailed;
      } else {
        int written = WriteResult(common, host, count);
        result = written != 0 ? written : count;
      }
    }
  } catch (const std::bad_alloc&) {
    CloseConnection();
    result = kSearchFailed;
  }
  g.entries.clear();
  g.entries.shrink_to_fit();
  return result;
}

}  // namespace lst::dir
