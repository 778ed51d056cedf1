#include "store/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lst::store {

StoreStream::~StoreStream() {
  if (fd_ >= 0) ::close(fd_);
}

bool StoreStream::OpenFile(const std::string& path, Access access) {
  ++generation_;
  int flags = O_CLOEXEC;
  switch (access) {
    case Access::ReadOnly: flags |= O_RDONLY; break;
    case Access::ReadWrite: flags |= O_RDWR; break;
    case Access::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failed_ = true;
    return false;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  failed_ = false;
  return true;
}

bool StoreStream::CloseFile() {
  ++generation_;
  if (fd_ < 0) {
    failed_ = true;
    return false;
  }
  ::close(fd_);
  fd_ = -1;
  return true;
}

int64_t StoreStream::ReadSome(int64_t pos, void* buf, size_t n) {
  if (fd_ < 0 || pos < 0) return -1;
  size_t done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < n) {
    ssize_t r = ::pread(fd_, p + done, n - done, pos + int64_t(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += size_t(r);
  }
  return int64_t(done);
}

IoResult StoreStream::ReadAt(int64_t pos, void* buf, size_t n) {
  failed_ = false;
  int64_t got = ReadSome(pos, buf, n);
  if (got < 0) {
    failed_ = true;
    return IoResult::Error;
  }
  if (size_t(got) < n) {
    failed_ = true;
    return IoResult::End;
  }
  return IoResult::Ok;
}

bool StoreStream::WriteAt(int64_t pos, const void* buf, size_t n) {
  ++generation_;
  failed_ = false;
  if (fd_ < 0 || pos < 0) {
    failed_ = true;
    return false;
  }
  size_t done = 0;
  const auto* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t w = ::pwrite(fd_, p + done, n - done, pos + int64_t(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      return false;
    }
    done += size_t(w);
  }
  return true;
}

int64_t StoreStream::Size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return int64_t(st.st_size);
}

}  // namespace lst::store
