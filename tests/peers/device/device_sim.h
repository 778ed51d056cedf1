// The device simulator: net-snmp's snmpd on 127.0.0.1:161 and [::1]:161, with a
// pass_persist script that answers every object from a JSON fixture describing
// one device.  It runs only inside a private network namespace (tests made with
// listara_test(... NETNS)); see README.md in this folder for the fixture format.
#pragma once
#include <string>
#include <vector>

namespace lst::test {

class DeviceSim {
 public:
  // SNMPv1/v2c community (unless the fixture names another with "community").
  static constexpr const char* kCommunity = "public";
  // SNMPv3 users: HMAC-SHA with AES-128, and HMAC-MD5 with DES, both authPriv.
  static constexpr const char* kUserSha = "listara";
  static constexpr const char* kUserMd5 = "listara-md5";
  static constexpr const char* kAuthPassword = "auth-pass-1";
  static constexpr const char* kPrivPassword = "priv-pass-1";

  // Path of a fixture shipped in tests/peers/device/fixtures ("full", "reduced",
  // "single_name", "empty").
  static std::string Fixture(const std::string& name);

  // workDir holds the configuration, persistent state and logs (created).
  explicit DeviceSim(std::string workDir);
  ~DeviceSim();
  DeviceSim(const DeviceSim&) = delete;
  DeviceSim& operator=(const DeviceSim&) = delete;

  // Starts snmpd with the fixture file and waits until it answers (at most 10 s).
  // False with a reason when it cannot start (also outside a private network
  // namespace, where port 161 of the host must not be touched).
  bool Start(const std::string& fixturePath, std::string* error = nullptr);
  // Writes the JSON text to a fixture file in the work folder and starts with it.
  bool StartWithJson(const std::string& json, std::string* error = nullptr);
  // Listen on every address of the namespace, port 161, and answer any source
  // (before Start).
  void ListenEverywhere() { everywhere_ = true; }
  // The SNMPv3 engine of the following starts: its id (hex octets) and its boot
  // count.  Without it every start is a new engine (a random id, one boot).
  // Setting the same id with a higher count is a device that restarted; a lower
  // count one that lost its count.
  void SetEngine(const std::string& engineIdHex, unsigned boots) {
    engineId_ = engineIdHex;
    boots_ = boots;
  }
  // Stops snmpd (and its script); safe to call twice.
  void Stop();
  // Stop, then start again with another fixture (a fresh agent, same v3 users).
  bool Restart(const std::string& fixturePath, std::string* error = nullptr);
  bool Running() const { return pid_ > 0; }

  // Requests the script answered, one "get <oid>" or "getnext <oid>" each.
  std::vector<std::string> Requests() const;
  void ClearRequests() const;
  const std::string& WorkDir() const { return dir_; }
  // snmpd's own log (for failure messages).
  std::string AgentLog() const;

 private:
  bool WaitUntilAnswering(int timeoutMs);
  std::string dir_;
  std::string community_;
  int pid_ = -1;
  bool everywhere_ = false;
  std::string engineId_;
  unsigned boots_ = 1;
};

// The source tree of the peers' scripts ($LISTARA_SOURCE, else the build's).
std::string SourceRoot();

// Ends a child process of a peer (SIGTERM, then SIGKILL after 2 s) and sets
// pid to -1; nothing when pid is not above 0.
void StopChild(int& pid);

// True when this process runs in a network namespace of its own.
bool InPrivateNetworkNamespace();

}  // namespace lst::test
