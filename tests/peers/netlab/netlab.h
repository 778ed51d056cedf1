// A small network lab inside the test's own network namespace: bridge br0 with
// 10.77.0.1/24 and fd77::1/64, a route for 255.255.255.255, and agents (the
// device simulator) each in a namespace of its own on a veth of the bridge.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace lst::test {

class NetLab {
 public:
  NetLab() = default;
  ~NetLab();
  NetLab(const NetLab&) = delete;
  NetLab& operator=(const NetLab&) = delete;

  // Makes the bridge; false with a reason (also outside a private namespace).
  bool Up(std::string* why);
  // Starts an agent answering from 10.77.0.<host> and fd77::<host> with the
  // fixture JSON; workDir holds its files.
  bool AddAgent(int host, const std::string& json, const std::string& workDir, std::string* why);

 private:
  struct Agent {
    pid_t pid;
    int control;  // closing it stops the agent
  };
  std::vector<Agent> agents_;
  bool up_ = false;
};

}  // namespace lst::test
