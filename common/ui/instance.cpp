#include "common/ui/instance.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <wx/toplevel.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/ui/dispatch.h"

namespace lst::ui {
namespace {
std::string RuntimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  std::string dir =
      (xdg && *xdg) ? std::string(xdg) + "/listara" : "/tmp/listara-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return "";
  if ((st.st_mode & 077) != 0) chmod(dir.c_str(), 0700);
  return dir;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  return true;
}

using Clock = std::chrono::steady_clock;

// Reads or writes exactly n bytes before the deadline; false otherwise.
bool Transfer(int fd, void* buf, size_t n, bool reading, Clock::time_point deadline) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd pfd{fd, static_cast<short>(reading ? POLLIN : POLLOUT), 0};
    int r = poll(&pfd, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t got = reading ? recv(fd, p, n, 0) : send(fd, p, n, MSG_NOSIGNAL);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool SameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}
}  // namespace

std::string InstanceSocketPath(const std::string& name) {
  std::string folder = RuntimeFolder();
  if (folder.empty()) return "";
  // Readable part of the name plus a hash, so that distinct names never share a socket.
  std::string safe;
  for (unsigned char c : name) {
    if (safe.size() >= 24) break;
    safe += (std::isalnum(c) || c == '-' || c == '_' || c == '.') ? static_cast<char>(c) : '_';
  }
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return folder + "/inst-" + safe + "-" + hex + ".sock";
}

struct InstanceEndpoint::State {
  AnswerFn answer;
  ActivateFn activate;
  int replyWaitMs = kInstanceProbeWaitMs;
  std::atomic<bool> stopped{false};
  int listenFd = -1;
  int wake[2] = {-1, -1};
  std::string path;
  std::thread thread;
};

namespace {
struct Reply {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  bool abandoned = false;  // the client's time ran out: the window does nothing
  int32_t answer = 0;
};

void HandleClient(const std::shared_ptr<InstanceEndpoint::State>& state, int client) {
  auto deadline = Clock::now() + std::chrono::milliseconds(state->replyWaitMs);
  uint32_t message = 0;
  if (!SameUser(client) || !Transfer(client, &message, sizeof message, true, deadline)) return;
  auto reply = std::make_shared<Reply>();
  CallAfter([state, reply, message] {
    {
      std::lock_guard<std::mutex> lock(reply->mu);
      if (reply->abandoned) return;  // a busy window does not jump to the front later
    }
    int32_t answer = 0;
    if (!state->stopped) {
      answer = state->answer ? state->answer(message) : 0;
      if (answer == static_cast<int32_t>(kInstanceProbe) && state->activate) state->activate();
    }
    std::lock_guard<std::mutex> lock(reply->mu);
    reply->answer = answer;
    reply->done = true;
    reply->cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(reply->mu);
  if (!reply->cv.wait_until(lock, deadline, [&] { return reply->done; })) {
    reply->abandoned = true;  // the client sees no answer
    return;
  }
  int32_t answer = reply->answer;
  lock.unlock();
  Transfer(client, &answer, sizeof answer, false,
           Clock::now() + std::chrono::milliseconds(state->replyWaitMs));
}

void Serve(std::shared_ptr<InstanceEndpoint::State> state) {
  for (;;) {
    pollfd fds[2] = {{state->listenFd, POLLIN, 0}, {state->wake[0], POLLIN, 0}};
    int r = poll(fds, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (fds[1].revents != 0) || state->stopped) return;
    if (fds[0].revents & POLLIN) {
      int client = accept4(state->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      HandleClient(state, client);
      close(client);
    }
  }
}
}  // namespace

InstanceEndpoint::InstanceEndpoint() = default;
InstanceEndpoint::~InstanceEndpoint() { Stop(); }

bool InstanceEndpoint::Start(const std::string& name, AnswerFn answer, ActivateFn activate,
                             int replyWaitMs) {
  Stop();
  auto state = std::make_shared<State>();
  state->replyWaitMs = replyWaitMs;
  state->answer = std::move(answer);
  state->activate = std::move(activate);
  state->path = InstanceSocketPath(name);
  sockaddr_un addr;
  if (!FillAddress(state->path, addr)) return false;
  state->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (state->listenFd < 0) return false;
  unlink(state->path.c_str());  // the mutex holder owns the name: a leftover socket is stale
  if (bind(state->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(state->listenFd, 4) != 0 || pipe2(state->wake, O_CLOEXEC) != 0) {
    close(state->listenFd);
    return false;
  }
  state->thread = std::thread(Serve, state);
  state_ = std::move(state);
  return true;
}

void InstanceEndpoint::Stop() {
  if (!state_) return;
  state_->stopped = true;
  char c = 1;
  if (write(state_->wake[1], &c, 1) < 0) { /* the thread also sees `stopped` */
  }
  if (state_->thread.joinable()) state_->thread.join();
  unlink(state_->path.c_str());
  close(state_->listenFd);
  close(state_->wake[0]);
  close(state_->wake[1]);
  state_.reset();
}

int ProbeRunningInstance(const std::string& name, int timeoutMs) {
  sockaddr_un addr;
  if (!FillAddress(InstanceSocketPath(name), addr)) return 0;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return 0;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int32_t answer = 0;
  uint32_t message = kInstanceProbe;
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            Transfer(fd, &message, sizeof message, false, deadline) &&
            Transfer(fd, &answer, sizeof answer, true, deadline);
  close(fd);
  return ok ? answer : 0;
}

void BringToFront(wxTopLevelWindow* window) {
  if (window == nullptr) return;
  if (window->IsIconized()) window->Iconize(false);
  if (!window->IsShown()) window->Show();
  window->Raise();
}
}  // namespace lst::ui
