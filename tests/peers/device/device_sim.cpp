#include "tests/peers/device/device_sim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/harness/ready_wait.h"

namespace fs = std::filesystem;

namespace lst::test {

std::string SourceRoot() {
  const char* v = std::getenv("LISTARA_SOURCE");
  return v && *v ? v : LISTARA_SOURCE_DIR;
}

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Community of a fixture: its "community" entry, else "public".  A plain scan is
// enough for the fixtures' flat layout.
std::string FixtureCommunity(const std::string& json) {
  size_t k = json.find("\"community\"");
  if (k == std::string::npos) return DeviceSim::kCommunity;
  size_t q1 = json.find('"', json.find(':', k) + 1);
  size_t q2 = json.find('"', q1 + 1);
  if (q1 == std::string::npos || q2 == std::string::npos) return DeviceSim::kCommunity;
  return json.substr(q1 + 1, q2 - q1 - 1);
}

// A v1 GET of sysName.0 with the community and a request id (1..127), for the
// readiness check.
std::string ProbePacket(const std::string& community, int requestId) {
  auto tlv = [](unsigned char tag, const std::string& c) {
    return std::string(1, static_cast<char>(tag)) + static_cast<char>(c.size()) + c;
  };
  std::string oid("\x2b\x06\x01\x02\x01\x01\x05\x00", 8);
  std::string vb = tlv(0x30, tlv(0x06, oid) + tlv(0x05, ""));
  std::string zero = tlv(0x02, std::string(1, '\0'));
  std::string id = tlv(0x02, std::string(1, static_cast<char>(requestId)));
  std::string pdu = tlv(0xA0, id + zero + zero + tlv(0x30, vb));
  return tlv(0x30, zero + tlv(0x04, community) + pdu);
}

// The request id of a v1 response to ProbePacket, or -1.
int ResponseId(const unsigned char* p, size_t n) {
  const unsigned char* end = p + n;
  // Steps over a tag and its length; into: stay at the value, else skip it.
  auto step = [&](unsigned char tag, bool into) {
    if (end - p < 2 || *p != tag) return false;
    ++p;
    size_t len = *p++;
    if (len & 0x80) {
      int bytes = len & 0x7f;
      if (bytes > 2 || end - p < bytes) return false;
      len = 0;
      while (bytes-- > 0) len = (len << 8) | *p++;
    }
    if (static_cast<size_t>(end - p) < len) return false;
    if (!into) p += len;
    return true;
  };
  if (!step(0x30, true) || !step(0x02, false) || !step(0x04, false) || !step(0xA2, true) ||
      end - p < 3 || p[0] != 0x02 || p[1] != 0x01)
    return -1;
  return p[2];
}

}  // namespace

bool InPrivateNetworkNamespace() {
  struct stat self {}, init {};
  if (stat("/proc/self/ns/net", &self) != 0) return false;
  // Without access to init's namespace we cannot be in it either.
  if (stat("/proc/1/ns/net", &init) != 0) return true;
  return self.st_ino != init.st_ino || self.st_dev != init.st_dev;
}

std::string DeviceSim::Fixture(const std::string& name) {
  return SourceRoot() + "/tests/peers/device/fixtures/" + name + ".json";
}

DeviceSim::DeviceSim(std::string workDir) : dir_(std::move(workDir)) {
  fs::create_directories(dir_);
}

DeviceSim::~DeviceSim() { Stop(); }

bool DeviceSim::StartWithJson(const std::string& json, std::string* error) {
  std::string path = dir_ + "/fixture.json";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << json;
  return Start(path, error);
}

bool DeviceSim::Restart(const std::string& fixturePath, std::string* error) {
  Stop();
  return Start(fixturePath, error);
}

bool DeviceSim::Start(const std::string& fixturePath, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (Running()) Stop();
  if (!InPrivateNetworkNamespace())
    return fail("the device simulator runs only in a private network namespace");
  std::string fixture = Slurp(fixturePath);
  if (fixture.empty()) return fail("cannot read fixture " + fixturePath);

  std::string persist = dir_ + "/persist";
  fs::remove_all(persist);
  fs::create_directories(persist);
  std::string script = SourceRoot() + "/tests/peers/device/device_agent.py";
  std::string conf = dir_ + "/snmpd.conf";
  community_ = FixtureCommunity(fixture);
  {
    std::ofstream c(conf, std::ios::trunc);
    c << "[snmp] persistentDir " << persist << "\n"
      << "rocommunity " << community_ << (everywhere_ ? " default" : " 127.0.0.1") << "\n"
      << "rocommunity6 " << community_ << (everywhere_ ? " default" : " ::1") << "\n"
      << "createUser " << kUserSha << " SHA \"" << kAuthPassword << "\" AES \"" << kPrivPassword
      << "\"\n"
      << "createUser " << kUserMd5 << " MD5 \"" << kAuthPassword << "\" DES \"" << kPrivPassword
      << "\"\n"
      << "rouser " << kUserSha << " priv\n"
      << "rouser " << kUserMd5 << " priv\n"
      << "pass_persist .1.3.6.1 /usr/bin/python3 " << script << " " << fixturePath << " "
      << dir_ << "/requests.log\n";
    // snmpd counts one boot more than the count it reads.
    if (!engineId_.empty())
      c << "oldEngineID 0x" << engineId_ << "\nengineBoots " << (boots_ ? boots_ - 1 : 0) << "\n";
  }
  std::string pidFile = dir_ + "/snmpd.pid";
  std::string log = dir_ + "/snmpd.log";
  std::remove(pidFile.c_str());

  pid_t pid = fork();
  if (pid < 0) return fail("fork failed");
  if (pid == 0) {
    setenv("MIBS", "", 1);
    setenv("MIBDIRS", "", 1);
    setenv("SNMPCONFPATH", dir_.c_str(), 1);
    setenv("SNMP_PERSISTENT_DIR", persist.c_str(), 1);
    std::string logArg = "-Lf" + log;
    execl("/usr/sbin/snmpd", "snmpd", "-f", logArg.c_str(), "-C", "-c", conf.c_str(), "-I",
          "pass_persist,vacm_conf,usmConf,usmUser,snmp_mib,vacm_vars", "-p", pidFile.c_str(),
          everywhere_ ? "udp:161,udp6:161" : "udp:127.0.0.1:161,udp6:[::1]:161",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  pid_ = pid;
  if (!WaitUntilAnswering(kReadyWaitMs)) {
    std::string why = "snmpd did not answer: " + AgentLog();
    Stop();
    return fail(why);
  }
  ClearRequests();
  return true;
}

// Probes one at a time, each waiting longer than the one before, until the latest
// is answered.  The agent answers in turn, so by then every probe it received has
// been answered too, and none shows up among the requests of the test.
bool DeviceSim::WaitUntilAnswering(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(161);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = false;
  int id = 0;
  auto wait = std::chrono::milliseconds(50);
  while (!ok && Clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    id = id % 127 + 1;
    std::string packet = ProbePacket(community_, id);
    sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    auto until = std::min(Clock::now() + wait, deadline);
    for (auto now = Clock::now(); !ok && now < until; now = Clock::now()) {
      pollfd p{fd, POLLIN, 0};
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
      if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
      unsigned char buf[512];
      ssize_t got = recv(fd, buf, sizeof buf, 0);
      ok = got > 0 && ResponseId(buf, static_cast<size_t>(got)) == id;
    }
    wait = std::min(wait * 2, std::chrono::milliseconds(2000));
  }
  close(fd);
  return ok;
}

void StopChild(int& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

void DeviceSim::Stop() { StopChild(pid_); }

std::vector<std::string> DeviceSim::Requests() const {
  std::vector<std::string> out;
  std::ifstream in(dir_ + "/requests.log");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

void DeviceSim::ClearRequests() const {
  std::ofstream(dir_ + "/requests.log", std::ios::trunc);
}

std::string DeviceSim::AgentLog() const { return Slurp(dir_ + "/snmpd.log"); }

}  // namespace lst::test
