// Named mutexes and events across the processes of one user.
//
// One file a name in the runtime folder, locked with open-file-description
// locks (like flock, released when the holder dies, per open file):
//   byte 1  shared by every process holding a handle: the object exists while
//           anyone holds it; whoever gets it exclusively creates the object anew
//   byte 0  exclusive while a thread owns the mutex
//   byte 2  exclusive while the event state is read or changed
// File data: [0] the mutex is owned (a new owner seeing 1 knows the previous one
// died holding it) or the event is signalled; [1] the event resets manually.
// Within a process all handles to one name share one object (one open file).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>

#include "platform/env.h"
#include "platform/kobjects.h"
#include "platform/lasterror.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kErrorNotOwner = 288;  // ERROR_NOT_OWNER

enum class Kind { Mutex, Event };

constexpr off_t kOwnByte = 0;
constexpr off_t kExistByte = 1;
constexpr off_t kStateByte = 2;

bool Lock(int fd, off_t byte, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

void Unlock(int fd, off_t byte) { Lock(fd, byte, F_UNLCK, false); }

unsigned char ReadByte(int fd, off_t at) {
  unsigned char c = 0;
  return pread(fd, &c, 1, at) == 1 ? c : 0;
}

void WriteByte(int fd, off_t at, unsigned char c) {
  while (pwrite(fd, &c, 1, at) < 0 && errno == EINTR) {
  }
}

struct Object {
  Kind kind;
  std::string key;  // kind + name; empty for an unnamed object
  int fd = -1;
  unsigned handles = 0;
  // Mutex ownership inside this process.
  std::mutex mu;
  std::condition_variable cv;
  std::thread::id owner;
  unsigned recursion = 0;
};

struct Handle {
  std::shared_ptr<Object> object;
};

std::mutex g_mu;
pid_t g_pid = 0;
std::map<std::string, std::shared_ptr<Object>> g_named;
std::unordered_set<Handle*> g_handles;

// After fork the objects belong to the parent.
void ForgetParentObjects() {
  if (g_pid == getpid()) return;
  g_pid = getpid();
  for (auto& [key, obj] : g_named) obj->fd = -1;  // the parent's open file; left as it is
  g_named.clear();
  g_handles.clear();
}

std::string RuntimeDirPath() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  return (xdg && *xdg) ? lst::JoinPath(xdg, "listara") : "/tmp/listara-" + std::to_string(getuid());
}

std::string RuntimeDir() {
  std::string dir = RuntimeDirPath();
  if (!lst::MakeDirs(dir, 0700)) return {};
  struct stat st;
  // Only a folder of our own that nobody else can enter.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
  if ((st.st_mode & 077) && chmod(dir.c_str(), 0700) != 0) return {};
  return dir;
}

// A file name for any object name ('\' and '/' among them).
std::string EncodeName(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (out.size() > 200) {  // too long for a file name: a prefix and a hash of the whole
    unsigned long long h = 1469598103934665603ULL;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ULL;
    char tail[24];
    std::snprintf(tail, sizeof tail, "#%016llx", h);
    out = out.substr(0, 180) + tail;
  }
  return out;
}

// Opens (create) or finds the file of a named object; takes its existence lock.
// `fresh` tells whether nobody held the object before.
int OpenObjectFile(Kind kind, const std::string& name, bool create, bool* fresh) {
  std::string dir = RuntimeDir();
  if (dir.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  std::string path = dir + (kind == Kind::Mutex ? "/mutex." : "/event.") + EncodeName(name);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
  if (fd < 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return -1;
  }
  *fresh = Lock(fd, kExistByte, F_WRLCK, false);
  if (*fresh && !create) {  // a file left behind: the object no longer exists
    close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return -1;
  }
  return fd;
}

// Sets the state of a new object, then shares the existence lock.
void Publish(int fd, Kind kind, bool manualReset, bool initialState, bool fresh) {
  if (fresh) {
    unsigned char data[2] = {static_cast<unsigned char>(kind == Kind::Event && initialState),
                             static_cast<unsigned char>(manualReset)};
    while (pwrite(fd, data, 2, 0) < 0 && errno == EINTR) {
    }
  }
  // Converting our exclusive lock is atomic; otherwise wait for a creator to finish.
  Lock(fd, kExistByte, F_RDLCK, true);
}

HANDLE NewHandle(std::shared_ptr<Object> obj) {
  ++obj->handles;
  auto* h = new Handle{std::move(obj)};
  g_handles.insert(h);
  return h;
}

HANDLE Create(Kind kind, const char* name, bool manualReset, bool initialState, bool open,
              bool* created) {
  *created = false;
  std::lock_guard<std::mutex> lock(g_mu);
  ForgetParentObjects();
  std::string key;
  if (name) key = std::string(kind == Kind::Mutex ? "m:" : "e:") + name;
  if (name) {
    if (auto it = g_named.find(key); it != g_named.end()) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return NewHandle(it->second);
    }
  }
  bool fresh = true;
  int fd;
  if (name) {
    fd = OpenObjectFile(kind, name, !open, &fresh);
  } else {
    fd = memfd_create("listara-object", MFD_CLOEXEC);
    if (fd < 0 || !Lock(fd, kExistByte, F_WRLCK, false)) {
      if (fd >= 0) close(fd);
      fd = -1;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
  }
  if (fd < 0) return nullptr;
  Publish(fd, kind, manualReset, initialState, fresh);
  auto obj = std::make_shared<Object>();
  obj->kind = kind;
  obj->key = key;
  obj->fd = fd;
  if (name) g_named[key] = obj;
  *created = fresh;
  SetLastError(fresh ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return NewHandle(std::move(obj));
}

std::shared_ptr<Object> Find(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_mu);
  ForgetParentObjects();
  auto* h = static_cast<Handle*>(handle);
  if (!h || !g_handles.count(h)) return nullptr;
  return h->object;
}

// Sleeps a little between tries, up to the deadline.
class Poll {
 public:
  explicit Poll(DWORD ms)
      : infinite_(ms == INFINITE), deadline_(Clock::now() + std::chrono::milliseconds(ms)) {}
  bool Expired() const { return !infinite_ && Clock::now() >= deadline_; }
  Clock::time_point deadline() const { return deadline_; }
  bool infinite() const { return infinite_; }
  void Sleep() {
    auto pause = std::chrono::microseconds(step_);
    if (!infinite_) {
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now());
      if (left < pause) pause = left;
    }
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    if (step_ < 10000) step_ *= 2;
  }

 private:
  bool infinite_;
  Clock::time_point deadline_;
  long step_ = 500;
};

DWORD WaitMutex(Object& obj, DWORD ms) {
  Poll poll(ms);
  auto me = std::this_thread::get_id();
  {
    std::unique_lock<std::mutex> lock(obj.mu);
    if (obj.owner == me) {
      ++obj.recursion;
      return WAIT_OBJECT_0;
    }
    auto free = [&] { return obj.owner == std::thread::id(); };
    if (poll.infinite())
      obj.cv.wait(lock, free);
    else if (!obj.cv.wait_until(lock, poll.deadline(), free))
      return WAIT_TIMEOUT;
    obj.owner = me;  // claimed inside the process; now the other processes
    obj.recursion = 1;
  }
  bool got = false;
  if (poll.infinite()) {
    got = Lock(obj.fd, kOwnByte, F_WRLCK, true);
  } else {
    while (!(got = Lock(obj.fd, kOwnByte, F_WRLCK, false)) && !poll.Expired()) poll.Sleep();
  }
  if (!got) {
    std::lock_guard<std::mutex> lock(obj.mu);
    obj.owner = std::thread::id();
    obj.recursion = 0;
    obj.cv.notify_one();
    return WAIT_TIMEOUT;
  }
  bool abandoned = ReadByte(obj.fd, 0) != 0;
  WriteByte(obj.fd, 0, 1);
  return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

DWORD WaitEvent(Object& obj, DWORD ms) {
  Poll poll(ms);
  for (;;) {
    Lock(obj.fd, kStateByte, F_WRLCK, true);
    bool signalled = ReadByte(obj.fd, 0) != 0;
    if (signalled && !ReadByte(obj.fd, 1)) WriteByte(obj.fd, 0, 0);  // auto-reset
    Unlock(obj.fd, kStateByte);
    if (signalled) return WAIT_OBJECT_0;
    if (poll.Expired()) return WAIT_TIMEOUT;
    poll.Sleep();
  }
}

BOOL SetEventState(HANDLE handle, bool state) {
  auto obj = Find(handle);
  if (!obj || obj->kind != Kind::Event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Lock(obj->fd, kStateByte, F_WRLCK, true);
  WriteByte(obj->fd, 0, state ? 1 : 0);
  Unlock(obj->fd, kStateByte);
  return TRUE;
}

HANDLE OpenNamed(Kind kind, const char* name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool created;
  HANDLE h = Create(kind, name, false, false, true, &created);
  if (h) SetLastError(ERROR_SUCCESS);
  return h;
}

}  // namespace

HANDLE CreateMutex(void*, BOOL initialOwner, const char* name) {
  bool created;
  HANDLE h = Create(Kind::Mutex, name, false, false, false, &created);
  if (h && created && initialOwner) {
    DWORD err = GetLastError();
    WaitMutex(*static_cast<Handle*>(h)->object, INFINITE);
    SetLastError(err);
  }
  return h;
}

HANDLE OpenMutex(DWORD, BOOL, const char* name) { return OpenNamed(Kind::Mutex, name); }

BOOL ReleaseMutex(HANDLE mutex) {
  auto obj = Find(mutex);
  if (!obj || obj->kind != Kind::Mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(obj->mu);
  if (obj->owner != std::this_thread::get_id()) {
    SetLastError(kErrorNotOwner);
    return FALSE;
  }
  if (--obj->recursion == 0) {
    WriteByte(obj->fd, 0, 0);
    Unlock(obj->fd, kOwnByte);
    obj->owner = std::thread::id();
    obj->cv.notify_one();
  }
  return TRUE;
}

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, const char* name) {
  bool created;
  return Create(Kind::Event, name, manualReset, initialState, false, &created);
}

HANDLE OpenEvent(DWORD, BOOL, const char* name) { return OpenNamed(Kind::Event, name); }

BOOL SetEvent(HANDLE event) { return SetEventState(event, true); }

BOOL ResetEvent(HANDLE event) { return SetEventState(event, false); }

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  auto obj = Find(object);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return obj->kind == Kind::Mutex ? WaitMutex(*obj, milliseconds) : WaitEvent(*obj, milliseconds);
}

BOOL CloseHandle(HANDLE object) {
  std::lock_guard<std::mutex> lock(g_mu);
  ForgetParentObjects();
  auto* h = static_cast<Handle*>(object);
  if (!h || !g_handles.erase(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::shared_ptr<Object> obj = std::move(h->object);
  delete h;
  if (--obj->handles == 0) {
    // Closing the file drops its locks: an owned mutex is left abandoned.
    if (!obj->key.empty()) g_named.erase(obj->key);
    close(obj->fd);
    obj->fd = -1;
  }
  return TRUE;
}

bool NamedObjectFolder(std::string& folder) {
  folder = RuntimeDirPath();
  return !RuntimeDir().empty();
}
