#include "tests/peers/box/box_peer.h"

#include <signal.h>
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

BoxPeer::BoxPeer(std::string workDir) : dir_(std::move(workDir)) { fs::create_directories(dir_); }

BoxPeer::~BoxPeer() { Stop(); }

std::string BoxPeer::JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool BoxPeer::NewKey(std::string* error) {
  std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                    " -keyout '" + dir_ + "/key.pem' -out '" + dir_ +
                    "/cert.pem' -days 30 -subj /CN=box-peer >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) {
    if (error) *error = "openssl could not make the peer's key";
    return false;
  }
  return true;
}

bool BoxPeer::Start(const std::string& json, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  Stop();
  if (!InPrivateNetworkNamespace())
    return fail("the box peer runs only in a private network namespace");
  if (!fs::exists(dir_ + "/cert.pem") && !NewKey(error)) return false;
  std::string fixture = dir_ + "/fixture.json";
  std::ofstream(fixture, std::ios::binary | std::ios::trunc) << json;
  std::string ready = dir_ + "/ready";
  fs::remove(ready);
  std::string script = SourceRoot() + "/tests/peers/box/box_peer.py";
  std::string cert = dir_ + "/cert.pem", key = dir_ + "/key.pem", log = dir_ + "/peer.log";
  pid_t pid = fork();
  if (pid < 0) return fail("fork failed");
  if (pid == 0) {
    FILE* f = std::freopen(log.c_str(), "a", stderr);
    (void)f;
    execl("/usr/bin/python3", "python3", script.c_str(), fixture.c_str(), dir_.c_str(),
          cert.c_str(), key.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  pid_ = pid;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(ready)) return true;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Stop();
  return fail("the box peer did not start: " + text);
}

void BoxPeer::Stop() { StopChild(pid_); }

std::vector<std::string> BoxPeer::Requests() const {
  std::vector<std::string> out;
  std::ifstream in(dir_ + "/requests.log");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

void BoxPeer::ClearRequests() const { std::ofstream(dir_ + "/requests.log", std::ios::trunc); }

}  // namespace lst::test
