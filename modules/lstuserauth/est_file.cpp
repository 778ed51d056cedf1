#include "modules/lstuserauth/est_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/env.h"
#include "platform/protect.h"

namespace lst::userauth {
namespace {

constexpr uint8_t kMagic[4] = {'L', 'S', 'T', 'E'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeader = 8;
constexpr size_t kMaxFile = 1 << 14;
constexpr size_t kMaxName = 511, kMaxDomain = 1023;

void PutText(std::vector<uint8_t>& v, const std::string& s) {
  v.push_back(static_cast<uint8_t>(s.size() & 0xFF));
  v.push_back(static_cast<uint8_t>(s.size() >> 8));
  v.insert(v.end(), s.begin(), s.end());
}

bool GetText(const uint8_t* d, size_t size, size_t& pos, size_t max, std::string& out) {
  if (size - pos < 2) return false;
  size_t n = d[pos] | d[pos + 1] << 8;
  pos += 2;
  if (n > max || size - pos < n || std::memchr(d + pos, 0, n)) return false;
  out.assign(reinterpret_cast<const char*>(d + pos), n);
  pos += n;
  return true;
}

}  // namespace

EstCredentials::~EstCredentials() {
  lst::SecureZero(password.data(), password.size());
}

bool EncodeEst(const EstCredentials& c, std::vector<uint8_t>& out) {
  if (c.user.size() > kMaxName || c.password.size() > kMaxName || c.domain.size() > kMaxDomain ||
      c.user.find('\0') != std::string::npos || c.password.find('\0') != std::string::npos ||
      c.domain.find('\0') != std::string::npos)
    return false;
  std::vector<uint8_t> plain;
  plain.reserve(4 + 6 + c.user.size() + c.password.size() + c.domain.size());
  auto mode = static_cast<uint32_t>(c.mode);
  for (int i = 0; i < 4; ++i) plain.push_back(static_cast<uint8_t>(mode >> (8 * i)));
  PutText(plain, c.user);
  PutText(plain, c.password);
  PutText(plain, c.domain);
  std::vector<uint8_t> blob;
  bool ok = lst::ProtectData(plain.data(), plain.size(), blob);
  lst::SecureZero(plain.data(), plain.size());
  if (!ok) return false;
  out.assign(kMagic, kMagic + 4);
  out.push_back(kVersion & 0xFF);
  out.push_back(kVersion >> 8);
  out.push_back(0);
  out.push_back(0);
  out.insert(out.end(), blob.begin(), blob.end());
  return true;
}

bool ParseEstPayload(const uint8_t* d, size_t size, EstCredentials& c) {
  if (size < 4) return false;
  uint32_t mode = 0;
  for (int i = 0; i < 4; ++i) mode |= static_cast<uint32_t>(d[i]) << (8 * i);
  size_t pos = 4;
  EstCredentials r;
  if (!GetText(d, size, pos, kMaxName, r.user) || !GetText(d, size, pos, kMaxName, r.password) ||
      !GetText(d, size, pos, kMaxDomain, r.domain) || pos != size)
    return false;
  r.mode = static_cast<int32_t>(mode);
  c.user = r.user;
  c.password = r.password;
  c.domain = r.domain;
  c.mode = r.mode;
  return true;
}

bool DecodeEst(const uint8_t* data, size_t size, EstCredentials& c) {
  if (size < kHeader || std::memcmp(data, kMagic, 4) != 0 || (data[4] | data[5] << 8) != kVersion ||
      data[6] || data[7])
    return false;
  std::vector<uint8_t> plain;
  if (!lst::UnprotectData(data + kHeader, size - kHeader, plain)) return false;
  bool ok = ParseEstPayload(plain.data(), plain.size(), c);
  lst::SecureZero(plain.data(), plain.size());
  return ok;
}

bool WriteEstFile(const std::string& path, const EstCredentials& c) {
  std::vector<uint8_t> bytes;
  if (path.empty() || !EncodeEst(c, bytes)) return false;
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) lst::MakeDirs(path.substr(0, slash), 0700);
  return lst::ReplaceFile(path, bytes.data(), bytes.size());
}

bool ReadEstFile(const std::string& path, EstCredentials& c) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  std::vector<uint8_t> bytes;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<size_t>(st.st_size) <= kMaxFile;
  if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size));
    ok = read(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  close(fd);
  return ok && DecodeEst(bytes.data(), bytes.size(), c);
}

}  // namespace lst::userauth
