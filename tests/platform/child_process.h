// Runs a function in a forked child; the child's exit code is the function's result.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace lst::test {

inline pid_t StartChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

// Exit code of the child, or -1 when it did not exit normally.
inline int WaitChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline int RunChild(const std::function<int()>& body) { return WaitChild(StartChild(body)); }

}  // namespace lst::test
