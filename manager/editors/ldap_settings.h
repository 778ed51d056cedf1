// The list of LDAP servers in the registry: "No of Servers" under the list key
// (language string 513) and one key a server, named by language string 512
// followed by its number (the sub-key "LDAPServer" n of language string 502).
#pragma once
#include <cstdint>
#include <string>

namespace lst::mngr {

struct LdapServer {
  std::string server;  // "LDAP Server"
  std::string account;
  std::string password;  // plain; stored protected
  std::string searchBase;
  uint32_t logon = 0;   // "Server Logon"
  uint32_t secure = 0;  // "Secure Password"
  uint32_t ssl = 0;
  uint32_t timeout = 1;    // "Search Timeout"
  uint32_t matches = 100;  // "Matches Return"
  std::string port = "389";
  std::string charset;  // "Character Set"

  LdapServer() = default;
  LdapServer(const LdapServer&) = default;
  LdapServer& operator=(const LdapServer&) = default;
  ~LdapServer();
};

constexpr int kMaxLdapServers = 16;
// Texts are read as into a zero-filled 257-byte buffer.
constexpr size_t kSettingsTextSize = 257;

enum class LdapSettingsResult { Ok, Registry, Full };

class LdapServerSettings {
 public:
  // listKey: string 513; serverParent: string 502; serverPrefix: string 512.
  LdapServerSettings(std::string listKey, std::string serverParent, std::string serverPrefix);

  // Creates the list key, and "No of Servers" = 0 when missing.
  bool EnsureList() const;
  bool Count(int& count) const;
  // "LDAP Server" of server n.
  bool ReadName(int n, std::string& name) const;
  // All eleven values of server n; false when one is missing.
  bool Read(int n, LdapServer& out) const;
  // Writes the server as number count + 1, then raises the count.
  LdapSettingsResult Append(const LdapServer& server) const;
  // Deletes server i and moves every later server one down, each written at
  // its new number before its old key goes; the count drops after the last move.
  LdapSettingsResult Delete(int i) const;

  std::string ServerKey(int n) const { return prefix_ + std::to_string(n); }

 private:
  bool CopyServer(int from, int to) const;
  std::string list_, parent_, prefix_;
};

}  // namespace lst::mngr
