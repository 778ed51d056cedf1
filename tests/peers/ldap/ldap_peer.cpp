#include "tests/peers/ldap/ldap_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/harness/harness.h"
#include "tests/harness/ready_wait.h"
#include "tests/peers/device/device_sim.h"

namespace fs = std::filesystem;

namespace lst::test {
namespace {

bool Answers(int family, const char* address, int port) {
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok;
  if (family == AF_INET) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &a.sin_addr);
    ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  } else {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET6, address, &a.sin6_addr);
    ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  close(fd);
  return ok;
}

// Certificates of this process, removed when it ends.
const std::string& CertDir() {
  // Never destroyed: the exit handler below still reads it.
  static const std::string& dir = *[] {
    auto* d = new std::string(fs::temp_directory_path().string() + "/lstldap-certs." +
                              std::to_string(getpid()));
    fs::create_directories(*d);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(CertDir(), ec);
    });
    return d;
  }();
  return dir;
}

}  // namespace

std::string LdapPeer::CaFile() { return CertDir() + "/ca.crt"; }

LdapPeer::LdapPeer(std::string workDir) : dir_(std::move(workDir)) { fs::create_directories(dir_); }

LdapPeer::~LdapPeer() { Stop(); }

bool LdapPeer::Start(Directory directory, std::string* error, bool kerberos) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!InPrivateNetworkNamespace()) return fail("slapd runs only in a private network namespace");
  if (kerberos) {
    std::string kdc = dir_ + "/kdc";
    std::string cmd = "sh '" + SourceDir() + "/tests/peers/ldap/kdc-start.sh' '" + kdc + "'";
    if (std::system(cmd.c_str()) != 0) return fail("kdc-start.sh failed");
    std::ifstream(kdc + "/kdc.pid") >> kdcPid_;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
    while (!Answers(AF_INET, "127.0.0.1", 88) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!Answers(AF_INET, "127.0.0.1", 88)) return fail("the KDC did not start");
    // slapd inherits these from the start script.
    setenv("KRB5_CONFIG", (kdc + "/krb5.conf").c_str(), 1);
    setenv("KRB5_KTNAME", (kdc + "/ldap.keytab").c_str(), 1);
  }
  bool main = directory == Directory::Main;
  std::string urls = main ? "ldap://127.0.0.1:389/ ldaps://127.0.0.1:636/ ldap://[::1]:389/"
                          : "ldap://127.0.0.1:389/";
  std::string cmd = "sh '" + SourceDir() + "/tests/peers/ldap/slapd-start.sh' '" + dir_ + "' " +
                    (main ? "main" : "legacy") + " '" + CertDir() + "' '" + urls + "'";
  if (std::system(cmd.c_str()) != 0) return fail("slapd-start.sh failed: " + Log());
  std::ifstream(dir_ + "/slapd.pid") >> pid_;
  if (pid_ <= 0) return fail("no slapd pid");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    bool up = Answers(AF_INET, "127.0.0.1", 389) &&
              (!main || (Answers(AF_INET, "127.0.0.1", 636) && Answers(AF_INET6, "::1", 389)));
    if (up) return true;
    if (kill(pid_, 0) != 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Stop();
  return fail("slapd did not start: " + Log());
}

bool LdapPeer::KerberosLogon(std::string* error) {
  std::string cache = "FILE:" + dir_ + "/krb5cc";
  setenv("KRB5CCNAME", cache.c_str(), 1);
  std::string cmd = std::string("echo ") + kKerberosPassword + " | kinit " + kKerberosUser + " >'" +
                    dir_ + "/kinit.log' 2>&1";
  if (std::system(cmd.c_str()) == 0) return true;
  if (error) *error = "kinit failed";
  return false;
}

void LdapPeer::Stop() {
  if (kdcPid_ > 0) {
    kill(kdcPid_, SIGKILL);
    kdcPid_ = -1;
  }
  if (pid_ <= 0) return;
  // A throwaway server: nothing of it needs a clean shutdown.
  kill(pid_, SIGKILL);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
  while (kill(pid_, 0) == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  pid_ = -1;
}

void LdapPeer::Pause() {
  if (pid_ > 0) kill(pid_, SIGSTOP);
}

void LdapPeer::Resume() {
  if (pid_ > 0) kill(pid_, SIGCONT);
}

std::string LdapPeer::Log() const {
  std::ifstream in(dir_ + "/slapadd.log");
  std::ifstream in2(dir_ + "/slapd.log");
  std::ostringstream s;
  s << in.rdbuf() << in2.rdbuf();
  return s.str();
}

}  // namespace lst::test
