#include "tests/peers/ftp/ftp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/harness/ready_wait.h"
#include "tests/peers/device/device_sim.h"

namespace fs = std::filesystem;

namespace lst::test {
namespace {

bool Accepts(int family, int port) {
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = false;
  if (family == AF_INET) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  } else {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    a.sin6_addr = in6addr_loopback;
    ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  close(fd);
  return ok;
}

}  // namespace

FtpPeer::FtpPeer(std::string workDir) : dir_(std::move(workDir)) {
  fs::create_directories(Root());
}

FtpPeer::~FtpPeer() { Stop(); }

bool FtpPeer::Start(const std::string& user, const std::string& password, std::string* error,
                    int port) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    Stop();
    return false;
  };
  Stop();
  if (!InPrivateNetworkNamespace())
    return fail("the FTP peer runs only in a private network namespace");
  std::string log = dir_ + "/logins.log";
  std::string out = dir_ + "/server.log";
  std::remove(log.c_str());
  std::string script = SourceRoot() + "/tests/peers/ftp/ftp_peer.py";
  std::string portText = std::to_string(port);
  pid_t pid = fork();
  if (pid < 0) return fail("fork failed");
  if (pid == 0) {
    FILE* f = std::freopen(out.c_str(), "a", stderr);
    (void)f;
    execl("/usr/bin/python3", "python3", script.c_str(), Root().c_str(), user.c_str(),
          password.c_str(), portText.c_str(), log.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  pid_ = pid;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      std::ifstream in(out);
      return fail("the FTP peer ended: " +
                  std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    if (Accepts(AF_INET, port) && Accepts(AF_INET6, port)) {
      std::remove(log.c_str());  // the probes are no logins
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return fail("the FTP peer did not listen on port " + portText);
}

void FtpPeer::Stop() { StopChild(pid_); }

void FtpPeer::SetBackupFile(const std::string& bytes) const {
  fs::path path = fs::path(Root()) / kBackupPath;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void FtpPeer::RemoveBackupFile() const { fs::remove(fs::path(Root()) / kBackupPath); }

std::vector<std::string> FtpPeer::Logins() const {
  std::vector<std::string> lines;
  std::ifstream in(dir_ + "/logins.log");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("login ", 0) == 0 || line.rfind("failed ", 0) == 0) lines.push_back(line);
  return lines;
}

}  // namespace lst::test
