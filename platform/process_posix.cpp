#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace lst {
namespace {

constexpr size_t kOutputLimit = 64 * 1024;

int RemainingMs(std::chrono::steady_clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      end - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, bool capture, int timeoutMs) {
  ProcessResult r;
  if (argv.empty()) {
    r.startError = EINVAL;
    return r;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  if (capture && pipe2(pipeFds, O_CLOEXEC) != 0) {
    r.startError = errno;
    return r;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (capture) close(pipeFds[1]);
  if (rc != 0) {
    if (capture) close(pipeFds[0]);
    r.startError = rc;
    return r;
  }
  r.started = true;

  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  if (capture) {
    char buf[4096];
    for (;;) {
      pollfd p{pipeFds[0], POLLIN, 0};
      int wait = timeoutMs < 0 ? -1 : RemainingMs(end);
      int n = poll(&p, 1, wait);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) {
        r.timedOut = true;
        break;
      }
      ssize_t got = read(pipeFds[0], buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      if (r.output.size() < kOutputLimit)
        r.output.append(buf, std::min<size_t>(static_cast<size_t>(got),
                                              kOutputLimit - r.output.size()));
    }
    close(pipeFds[0]);
  }

  int status = 0;
  for (;;) {
    if (r.timedOut) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return r;
    }
    if (timeoutMs < 0) {
      if (waitpid(pid, &status, 0) >= 0 || errno != EINTR) break;
      continue;
    }
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid || (w < 0 && errno != EINTR)) break;
    if (RemainingMs(end) == 0) {
      r.timedOut = true;
      continue;
    }
    usleep(10000);
  }
  if (WIFEXITED(status)) {
    r.exited = true;
    r.exitCode = WEXITSTATUS(status);
  }
  return r;
}

}  // namespace lst
