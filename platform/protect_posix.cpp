// Per-user protection of secrets with AES-256-GCM.
//
// Blob: 0 "LSP", version byte, 12-byte random nonce, ciphertext, 16-byte tag;
// the five header bytes are authenticated too.  The key is 32 random bytes in
// $USERPROFILE/.listara/protect.key (0600), made on first use and published with
// link() so that two processes starting at once agree on one key.
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/env.h"
#include "platform/protect.h"

namespace lst {
namespace {

// Begins with a 0 byte, which no scrambled LDAP password of older versions holds.
constexpr uint8_t kMagic[4] = {0, 'L', 'S', 'P'};
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderSize = 5;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kKeySize = 32;
constexpr size_t kOverhead = kHeaderSize + kNonceSize + kTagSize;

struct Key {
  uint8_t bytes[kKeySize];
  ~Key() { SecureZero(bytes, sizeof bytes); }
};

bool ReadKeyFile(const std::string& path, Key& key) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  uint8_t extra;
  bool ok =
      read(fd, key.bytes, kKeySize) == static_cast<ssize_t>(kKeySize) && read(fd, &extra, 1) == 0;
  close(fd);
  return ok;
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Reads the user's key, creating it when there is none.
bool LoadKey(Key& key) {
  std::string dir = JoinPath(UserProfileDir(), ".listara");
  if (!MakeDirs(dir, 0700)) return false;
  std::string path = JoinPath(dir, "protect.key");
  if (ReadKeyFile(path, key)) return true;
  if (access(path.c_str(), F_OK) == 0) {
    // Another process may have published it since the read; a file is only
    // ever published whole, so one that still cannot be read is damaged.
    return ReadKeyFile(path, key);
  }

  Key fresh;
  if (RAND_bytes(fresh.bytes, kKeySize) != 1) return false;
  std::string temp = path + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);  // created 0600
  if (fd < 0) return false;
  bool ok = WriteAll(fd, fresh.bytes, kKeySize) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  // link() publishes the complete file, and fails if another process was first.
  if (ok && link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
  unlink(temp.c_str());
  return ok && ReadKeyFile(path, key);
}

struct CipherCtx {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

void SecureZero(void* p, size_t size) {
  if (p && size) OPENSSL_cleanse(p, size);
}

bool IsProtectedBlob(const uint8_t* blob, size_t size) {
  return blob && size >= kOverhead && std::memcmp(blob, kMagic, 4) == 0 && blob[4] == kVersion;
}

bool ProtectData(const uint8_t* plain, size_t size, std::vector<uint8_t>& out) {
  if ((!plain && size) || size > static_cast<size_t>(INT32_MAX) - kOverhead) return false;
  Key key;
  if (!LoadKey(key)) return false;
  std::vector<uint8_t> blob(kOverhead + size);
  std::memcpy(blob.data(), kMagic, 4);
  blob[4] = kVersion;
  uint8_t* nonce = blob.data() + kHeaderSize;
  uint8_t* cipher = nonce + kNonceSize;
  uint8_t* tag = cipher + size;
  if (RAND_bytes(nonce, kNonceSize) != 1) return false;
  CipherCtx c;
  int len = 0;
  if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.bytes, nonce) != 1 ||
      EVP_EncryptUpdate(c.ctx, nullptr, &len, blob.data(), kHeaderSize) != 1)
    return false;
  if (size && EVP_EncryptUpdate(c.ctx, cipher, &len, plain, static_cast<int>(size)) != 1)
    return false;
  if (EVP_EncryptFinal_ex(c.ctx, cipher + size, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag) != 1)
    return false;
  out = std::move(blob);
  return true;
}

bool UnprotectData(const uint8_t* blob, size_t size, std::vector<uint8_t>& out) {
  if (!IsProtectedBlob(blob, size) || size > static_cast<size_t>(INT32_MAX)) return false;
  Key key;
  if (!LoadKey(key)) return false;
  const uint8_t* nonce = blob + kHeaderSize;
  const uint8_t* cipher = nonce + kNonceSize;
  size_t cipherSize = size - kOverhead;
  const uint8_t* tag = cipher + cipherSize;
  std::vector<uint8_t> plain(cipherSize);
  CipherCtx c;
  int len = 0;
  bool ok =
      c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.bytes, nonce) == 1 &&
      EVP_DecryptUpdate(c.ctx, nullptr, &len, blob, kHeaderSize) == 1 &&
      (cipherSize == 0 ||
       EVP_DecryptUpdate(c.ctx, plain.data(), &len, cipher, static_cast<int>(cipherSize)) == 1) &&
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, const_cast<uint8_t*>(tag)) == 1 &&
      EVP_DecryptFinal_ex(c.ctx, plain.data() + cipherSize, &len) == 1;
  if (!ok) {
    SecureZero(plain.data(), plain.size());
    return false;
  }
  out = std::move(plain);
  return true;
}

}  // namespace lst
