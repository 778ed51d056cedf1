#include "tests/peers/netlab/netlab.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/peers/device/device_sim.h"

namespace lst::test {

namespace {

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace

NetLab::~NetLab() {
  for (Agent& a : agents_) {
    close(a.control);
    waitpid(a.pid, nullptr, 0);
  }
  if (up_) Run("ip link del br0");
}

bool NetLab::Up(std::string* why) {
  if (!InPrivateNetworkNamespace()) {
    *why = "the lab runs only in a private network namespace";
    return false;
  }
  if (!Run("ip link add br0 type bridge && ip addr add 10.77.0.1/24 dev br0 && "
           "ip -6 addr add fd77::1/64 dev br0 nodad && ip link set br0 up && "
           "ip route add 255.255.255.255/32 dev br0")) {
    *why = "cannot make bridge br0";
    return false;
  }
  up_ = true;
  return true;
}

bool NetLab::AddAgent(int host, const std::string& json, const std::string& workDir,
                      std::string* why) {
  int ready[2], go[2], control[2];
  if (pipe2(ready, O_CLOEXEC) || pipe2(go, O_CLOEXEC) || pipe2(control, O_CLOEXEC)) {
    *why = "pipe failed";
    return false;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // Only the test keeps the other agents' control pipes open.
    for (const Agent& a : agents_) close(a.control);
    close(ready[0]);
    close(go[1]);
    close(control[1]);
    char ok = unshare(CLONE_NEWNET) == 0 ? 1 : 0;
    (void)!write(ready[1], &ok, 1);
    char c = 0;
    if (!ok || read(go[0], &c, 1) != 1 || !c) _exit(1);
    std::string ip = std::to_string(host);
    bool up = Run("ip link set lo up && ip addr add 10.77.0." + ip + "/24 dev lab1 && "
                  "ip -6 addr add fd77::" + ip + "/64 dev lab1 nodad && ip link set lab1 up");
    DeviceSim sim(workDir);
    sim.ListenEverywhere();
    std::string err;
    char started = up && sim.StartWithJson(json, &err) ? 1 : 0;
    (void)!write(ready[1], &started, 1);
    while (read(control[0], &c, 1) > 0) {
    }
    sim.Stop();
    _exit(0);
  }
  close(ready[1]);
  close(go[0]);
  close(control[0]);
  char ok = 0;
  bool fine = pid > 0 && read(ready[0], &ok, 1) == 1 && ok;
  std::string veth = "lab" + std::to_string(host);
  if (fine)
    fine = Run("ip link add " + veth + " type veth peer name lab1 netns " + std::to_string(pid) +
               " && ip link set " + veth + " master br0 up");
  char go1 = fine ? 1 : 0;
  (void)!write(go[1], &go1, 1);
  close(go[1]);
  char started = 0;
  fine = fine && read(ready[0], &started, 1) == 1 && started;
  close(ready[0]);
  if (pid > 0) agents_.push_back({pid, control[1]});
  if (!fine) *why = "agent 10.77.0." + std::to_string(host) + " did not start";
  return fine;
}

}  // namespace lst::test
