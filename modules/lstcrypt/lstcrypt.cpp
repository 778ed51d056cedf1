// IdFile: an 8-byte header ("LSID", version as 16-bit little-endian, two zero
// bytes) followed by a blob of the platform's per-user protection (AES-256-GCM
// under the user's own key). The enciphered payload repeats the version and
// holds, in this order, text1, the user name, the authentication password and
// the privacy password (each a 16-bit little-endian length and its bytes), then
// the authentication and privacy codes (32-bit little-endian).
#include "modules/lstcrypt/lstcrypt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/protect.h"

namespace {

constexpr uint8_t kMagic[4] = {'L', 'S', 'I', 'D'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 8;
// Checked through fstat before reading, so a larger file is refused before anything is allocated
// for it.
constexpr size_t kMaxFileSize = 1 << 16;
// The largest length a 16-bit length prefix can carry.
constexpr size_t kMaxText = 0xFFFF;

// Plain bytes that are wiped when they go.
struct Secret {
  std::vector<uint8_t> bytes;
  ~Secret() { lst::SecureZero(bytes.data(), bytes.size()); }
};

// Shared by reader and writer, so a pair outside these codes is neither written nor accepted when
// read.
bool ValidCodes(int auth, int priv) {
  return (auth == 1 || auth == 2) && (priv == 1 || priv == 2 || priv == 4);
}

// Low byte first; only the low 16 bits of x survive, so callers pass values up to 0xFFFF.
void PutU16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x & 0xFF));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

void PutI32(std::vector<uint8_t>& v, int x) {
  auto u = static_cast<uint32_t>(x);
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& v) : v_(v) {}
  // pos_ never passes size(), so size() - pos_ cannot wrap; on a short read the position does not
  // move.
  bool U16(uint32_t& x) {
    if (v_.size() - pos_ < 2) return false;
    x = v_[pos_] | v_[pos_ + 1] << 8;
    pos_ += 2;
    return true;
  }
  bool I32(int& x) {
    if (v_.size() - pos_ < 4) return false;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(v_[pos_ + i]) << (8 * i);
    x = static_cast<int>(u);
    pos_ += 4;
    return true;
  }
  // A text: where it starts in the payload and its length.
  bool Text(size_t& at, size_t& len) {
    uint32_t n;
    if (!U16(n) || v_.size() - pos_ < n) return false;
    at = pos_;
    len = n;
    pos_ += n;
    // A zero byte inside the text is refused, so the C string copied out later ends exactly at its
    // stored length.
    return std::memchr(v_.data() + at, 0, len) == nullptr;
  }
  // Lets the caller refuse trailing bytes after the last field.
  bool AtEnd() const { return pos_ == v_.size(); }

 private:
  const std::vector<uint8_t>& v_;
  size_t pos_ = 0;
};

// Refuses anything but a regular file of at most 64 KiB, retries reads cut short by a signal, and
// fails when fewer bytes arrive than fstat reported.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& out) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<size_t>(st.st_size) <= kMaxFileSize;
  if (ok) {
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
      ssize_t r = read(fd, out.data() + got, out.size() - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    ok = got == out.size();
  }
  close(fd);
  return ok;
}

}  // namespace

extern "C" {

LST_API int DecryptIDFileSized(const char* idFilePath, char* text1, char* userName,
                               char* authPassword, char* privPassword, size_t textSize,
                               int* authCode, int* privCode) {
  char* out[4] = {text1, userName, authPassword, privPassword};
  // Every check and all parsing finish before any output buffer is written, so on failure the
  // caller's buffers keep their contents.
  if (!idFilePath || !authCode || !privCode || textSize == 0) return 0;
  for (char* p : out)
    if (!p) return 0;

  std::vector<uint8_t> file;
  if (!ReadWholeFile(idFilePath, file) || file.size() < kHeaderSize ||
      std::memcmp(file.data(), kMagic, 4) != 0)
    return 0;
  // Header bytes 4 and 5 hold the version, low byte first; bytes 6 and 7 must both be zero.
  uint32_t version = file[4] | file[5] << 8;
  if (version != kVersion || file[6] || file[7]) return 0;
  Secret plain;
  // UnprotectData fills plain.bytes, which Secret wipes on every return path below.
  if (!lst::UnprotectData(file.data() + kHeaderSize, file.size() - kHeaderSize, plain.bytes))
    return 0;

  Reader r(plain.bytes);
  uint32_t inner;
  size_t at[4], len[4];
  int auth, priv;
  // The version inside the protected payload must match the clear header, so the two parts have to
  // agree.
  if (!r.U16(inner) || inner != version) return 0;
  for (int i = 0; i < 4; ++i)
    if (!r.Text(at[i], len[i]) || len[i] >= textSize) return 0;
  if (!r.I32(auth) || !r.I32(priv) || !r.AtEnd() || !ValidCodes(auth, priv)) return 0;

  for (int i = 0; i < 4; ++i) {
    std::memcpy(out[i], plain.bytes.data() + at[i], len[i]);
    // Zero-fills the rest of each buffer, so the byte at len[i] ends the text and no earlier
    // content remains behind it.
    std::memset(out[i] + len[i], 0, textSize - len[i]);
  }
  *authCode = auth;
  *privCode = priv;
  return 1;
}

LST_API int DecryptIDFile(const char* idFilePath, char* text1, char* userName,
                          char* authPassword, char* privPassword, int* authCode,
                          int* privCode) {
  return DecryptIDFileSized(idFilePath, text1, userName, authPassword, privPassword,
                            kIdFileTextSize, authCode, privCode);
}

LST_API int EncryptIDFileSized(const char* idFilePath, const char* text1, const char* userName,
                               const char* authPassword, const char* privPassword,
                               int* authCode, int* privCode, size_t textSize) {
  const char* texts[4] = {text1, userName, authPassword, privPassword};
  // The codes are checked before anything is built; an empty path is refused as well as a null
  // one.
  if (!idFilePath || !*idFilePath || !authCode || !privCode ||
      !ValidCodes(*authCode, *privCode))
    return 0;
  // Payload size is 2 for the version, 4 for each code, plus 2 + length per text; e.g. texts of 3,
  // 5, 8 and 8 bytes give 10 + 32 = 42 bytes.
  size_t lengths[4], total = 2 + 4 + 4;
  for (int i = 0; i < 4; ++i) {
    if (!texts[i]) return 0;
    // strnlen stops at kMaxText + 1, so an overlong text is detected without scanning more than
    // 65536 bytes.
    lengths[i] = strnlen(texts[i], kMaxText + 1);
    // The same bound the reader applies, so a reader given the same textSize loads back every file
    // written here.
    if (lengths[i] >= textSize || lengths[i] > kMaxText) return 0;
    total += 2 + lengths[i];
  }
  // Sized once, so that no copy of the texts is left behind by a reallocation.
  Secret plain;
  plain.bytes.reserve(total);
  PutU16(plain.bytes, kVersion);
  for (int i = 0; i < 4; ++i) {
    PutU16(plain.bytes, static_cast<uint32_t>(lengths[i]));
    plain.bytes.insert(plain.bytes.end(), texts[i], texts[i] + lengths[i]);
  }
  PutI32(plain.bytes, *authCode);
  PutI32(plain.bytes, *privCode);

  // The header is the magic, the version low byte first and two zero bytes, matching the reader's
  // checks; the protected blob follows it.
  std::vector<uint8_t> file(kMagic, kMagic + 4);
  PutU16(file, kVersion);
  PutU16(file, 0);
  std::vector<uint8_t> blob;
  if (!lst::ProtectData(plain.bytes.data(), plain.bytes.size(), blob)) return 0;
  file.insert(file.end(), blob.begin(), blob.end());
  return lst::ReplaceFile(idFilePath, file.data(), file.size()) ? 1 : 0;
}

LST_API int EncryptIDFile(const char* idFilePath, const char* text1, const char* userName,
                          const char* authPassword, const char* privPassword, int* authCode,
                          int* privCode, int* /*reserved*/) {
  return EncryptIDFileSized(idFilePath, text1, userName, authPassword, privPassword, authCode,
                            privCode, kIdFileTextSize);
}

}  // extern "C"
