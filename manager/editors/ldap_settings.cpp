/*
 * Keeps the LDAP server list under HKEY_CURRENT_USER: a count under the list key and one numbered
 * key for each server. Key is a scoped handle whose read and write helpers return plain success
 * flags. Append writes server count + 1 and only then raises the count. Delete removes one key and
 * shifts every later server down through CopyServer, which copies the ten named values as raw type
 * and bytes and hands the password to CopyLdapPassword. Both Append and Delete read the count
 * first, so it must exist; EnsureList creates it.
 */
#include "manager/editors/ldap_settings.h"

#include <cstring>
#include <vector>

#include "common/ldap_password.h"
#include "platform/protect.h"
#include "platform/registry.h"

namespace lst::mngr {
namespace {

constexpr const char* kCount = "No of Servers";
// Five text names and five number names. CopyServer loops over exactly five of each, and together
// with the password they make the eleven values that Read needs.
constexpr const char* kTexts[] = {"LDAP Server", "Account", "Search Base", "Port Number",
                                  "Character Set"};
constexpr const char* kNumbers[] = {"Server Logon", "Secure Password", "SSL", "Search Timeout",
                                    "Matches Return"};

class Key {
 public:
  ~Key() {
    // h_ stays null when Open or Create fails, so only a handle that was actually obtained gets
    // closed.
    if (h_) RegCloseKey(h_);
  }
  bool Open(const std::string& path, REGSAM sam = KEY_READ) {
    return RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, sam, &h_) == ERROR_SUCCESS;
  }
  bool Create(const std::string& path) {
    return RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &h_, nullptr) == ERROR_SUCCESS;
  }
  HKEY get() const { return h_; }
  bool ReadText(const char* name, std::string& out) const {
    char buf[kSettingsTextSize] = {};
    // The size is one less than the buffer, so the last byte stays zero. The text then ends at the
    // first zero byte or after 256 bytes.
    DWORD size = kSettingsTextSize - 1, type = 0;
    LONG rc = RegQueryValueEx(h_, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return false;
    out.assign(buf, strnlen(buf, kSettingsTextSize - 1));
    return true;
  }
  bool ReadNumber(const char* name, uint32_t& out) const {
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueEx(h_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
      return false;
    out = value;
    return true;
  }
  bool WriteText(const char* name, const std::string& text) const {
    return RegSetValueEx(h_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                         static_cast<DWORD>(text.size())) == ERROR_SUCCESS;
  }
  bool WriteNumber(const char* name, uint32_t value) const {
    DWORD v = value;
    return RegSetValueEx(h_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) ==
           ERROR_SUCCESS;
  }

 private:
  HKEY h_ = nullptr;
};

// A value as stored: its type and bytes.
struct RawValue {
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

bool ReadRaw(HKEY key, const char* name, RawValue& v) {
  // This is a two-pass read: the first call gets only the size and the second fills the buffer.
  // The final resize uses the size from the second call.
  DWORD size = 0;
  if (RegQueryValueEx(key, name, nullptr, &v.type, nullptr, &size) != ERROR_SUCCESS) return false;
  v.bytes.assign(size, 0);
  if (RegQueryValueEx(key, name, nullptr, &v.type, v.bytes.data(), &size) != ERROR_SUCCESS)
    return false;
  v.bytes.resize(size);
  return true;
}

}  // namespace

// Clears the password's bytes when the object is destroyed. Each copy made by the defaulted copy
// operations clears its own bytes.
LdapServer::~LdapServer() { SecureZero(password.data(), password.size()); }

LdapServerSettings::LdapServerSettings(std::string listKey, std::string serverParent,
                                       std::string serverPrefix)
    : list_(std::move(listKey)),
      parent_(std::move(serverParent)),
      prefix_(std::move(serverPrefix)) {}

bool LdapServerSettings::EnsureList() const {
  Key list;
  if (!list.Create(list_)) return false;
  uint32_t n = 0;
  // An existing count is left as it is, and it is written as 0 only when it cannot be read. Create
  // also opens a list key that already exists.
  return list.ReadNumber(kCount, n) || list.WriteNumber(kCount, 0);
}

bool LdapServerSettings::Count(int& count) const {
  Key list;
  uint32_t n = 0;
  if (!list.Open(list_) || !list.ReadNumber(kCount, n)) return false;
  count = static_cast<int>(n);
  return true;
}

bool LdapServerSettings::ReadName(int n, std::string& name) const {
  Key key;
  return key.Open(ServerKey(n)) && key.ReadText("LDAP Server", name);
}

bool LdapServerSettings::Read(int n, LdapServer& s) const {
  Key key;
  if (!key.Open(ServerKey(n))) return false;
  return ReadLdapPassword(key.get(), s.password) && key.ReadText("Account", s.account) &&
         key.ReadText("LDAP Server", s.server) && key.ReadText("Search Base", s.searchBase) &&
         key.ReadText("Port Number", s.port) && key.ReadNumber("Search Timeout", s.timeout) &&
         key.ReadNumber("Matches Return", s.matches) && key.ReadNumber("Server Logon", s.logon) &&
         key.ReadNumber("Secure Password", s.secure) && key.ReadNumber("SSL", s.ssl) &&
         key.ReadText("Character Set", s.charset);
}

LdapSettingsResult LdapServerSettings::Append(const LdapServer& s) const {
  int n = 0;
  if (!Count(n)) return LdapSettingsResult::Registry;
  // Server numbers run from 1 to count, so at most 16 keys are ever written.
  if (n >= kMaxLdapServers) return LdapSettingsResult::Full;
  Key key;
  // With logon off, an empty account and password and a secure value of 0 are stored, whatever the
  // server holds.
  bool logon = s.logon != 0;
  bool ok = key.Create(ServerKey(n + 1)) && key.WriteText("LDAP Server", s.server) &&
            key.WriteText("Account", logon ? s.account : std::string()) &&
            WriteLdapPassword(key.get(), logon ? s.password : std::string()) &&
            key.WriteText("Search Base", s.searchBase) &&
            key.WriteNumber("Server Logon", s.logon) &&
            key.WriteNumber("Secure Password", logon ? s.secure : 0) &&
            key.WriteNumber("SSL", s.ssl) && key.WriteNumber("Search Timeout", s.timeout) &&
            key.WriteNumber("Matches Return", s.matches) && key.WriteText("Port Number", s.port) &&
            key.WriteText("Character Set", s.charset);
  if (!ok) return LdapSettingsResult::Registry;
  Key list;
  // The count is raised only after every value is written. If a write fails partway, the count is
  // unchanged, and the next Append creates or opens the same number and writes it again.
  if (!list.Open(list_, KEY_ALL_ACCESS) || !list.WriteNumber(kCount, static_cast<uint32_t>(n + 1)))
    return LdapSettingsResult::Registry;
  return LdapSettingsResult::Ok;
}

bool LdapServerSettings::CopyServer(int from, int to) const {
  Key src, dst;
  if (!src.Open(ServerKey(from)) || !dst.Create(ServerKey(to))) return false;
  // Values are copied with their stored types and bytes, so nothing is converted along the way.
  for (const char* const* names : {kTexts, kNumbers}) {
    for (int i = 0; i < 5; ++i) {
      RawValue v;
      if (!ReadRaw(src.get(), names[i], v) ||
          RegSetValueEx(dst.get(), names[i], 0, v.type, v.bytes.data(),
                        static_cast<DWORD>(v.bytes.size())) != ERROR_SUCCESS)
        return false;
    }
  }
  return CopyLdapPassword(src.get(), dst.get());
}

LdapSettingsResult LdapServerSettings::Delete(int i) const {
  int n = 0;
  if (!Count(n)) return LdapSettingsResult::Registry;
  Key parent;
  // The key is removed by the name "LDAPServer" plus i under the parent key.
  if (!parent.Open(parent_, KEY_ALL_ACCESS) ||
      RegDeleteKey(parent.get(), ("LDAPServer" + std::to_string(i)).c_str()) != ERROR_SUCCESS)
    return LdapSettingsResult::Registry;
  // For example, with 3 servers and i = 1: 2 is copied to 1 and 2 is deleted, then 3 is copied to
  // 2 and 3 is deleted, and the count is set to 2.
  for (int k = i + 1; k <= n; ++k) {
    if (!CopyServer(k, k - 1) ||
        RegDeleteKey(parent.get(), ("LDAPServer" + std::to_string(k)).c_str()) != ERROR_SUCCESS)
      return LdapSettingsResult::Registry;
  }
  Key list;
  if (!list.Open(list_, KEY_ALL_ACCESS) ||
      !list.WriteNumber(kCount, static_cast<uint32_t>(n > 0 ? n - 1 : 0)))
    return LdapSettingsResult::Registry;
  return LdapSettingsResult::Ok;
}

}  // namespace lst::mngr
