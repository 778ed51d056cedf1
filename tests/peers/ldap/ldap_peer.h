// A throwaway slapd for peer tests: its own cn=config, an mdb database loaded
// with slapadd, and a test CA with a server certificate for 127.0.0.1, ::1 and
// localhost.  It runs only inside a private network namespace (tests made with
// listara_test(... NETNS)).
//
// Directories (see make_fixture.py):
//   Main    dc=example,dc=com: bind users, attribute-mapping cases, 1000 people;
//           ldap on 127.0.0.1:389 and [::1]:389, ldaps on 127.0.0.1:636.
//   Legacy  lid=legacy: names stored as Shift_JIS, EUC-JP, GB2312, Big5 and CP949
//           bytes (the schema gives them Octet String syntax); ldap on 127.0.0.1:389.
#pragma once
#include <string>

namespace lst::test {

class LdapPeer {
 public:
  enum class Directory { Main, Legacy };
  static constexpr const char* kBase = "dc=example,dc=com";
  static constexpr const char* kSimpleDn = "uid=simple,ou=people,dc=example,dc=com";
  static constexpr const char* kSimplePassword = "simple-pass";
  static constexpr const char* kSaslUser = "sasluser";
  static constexpr const char* kSaslPassword = "sasl-pass";
  static constexpr const char* kKerberosUser = "kerbuser";
  static constexpr const char* kKerberosPassword = "kerb-pass";

  explicit LdapPeer(std::string workDir);
  ~LdapPeer();
  LdapPeer(const LdapPeer&) = delete;
  LdapPeer& operator=(const LdapPeer&) = delete;

  // Starts slapd and waits until every listener answers (at most 10 s).  With
  // kerberos, a KDC for realm LISTARA.TEST runs first on 127.0.0.1:88 and slapd
  // takes GSSAPI binds as ldap/127.0.0.1 (clients set LDAPSASL_NOCANON so that
  // the name is used as given).
  bool Start(Directory directory, std::string* error = nullptr, bool kerberos = false);
  // Gets a ticket for kerbuser into a cache of the work folder and points
  // KRB5_CONFIG and KRB5CCNAME of this process at it.
  bool KerberosLogon(std::string* error = nullptr);
  void Stop();
  // Holds and releases the server (SIGSTOP/SIGCONT): a request waits meanwhile.
  void Pause();
  void Resume();
  // The test CA's certificate (for LDAPTLS_CACERT): one for the whole process,
  // since libldap reads its TLS settings once.
  static std::string CaFile();
  std::string Log() const;

 private:
  std::string dir_;
  int pid_ = -1;
  int kdcPid_ = -1;
};

}  // namespace lst::test
