/*
 * Encrypts a box password with AES-256-GCM under a 32-byte key read from the machine-wide install
 * key. Entry_AES_Encrypt reads the key and writes a fresh random nonce at the front of out. It
 * encrypts the text behind the nonce and appends the tag. The key copy is wiped before the
 * function returns, and on any cipher failure all 512 bytes of out are zeroed.
 */
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>

#include "common/installfolder.h"
#include "modules/lstcrypt/lstcrypt.h"
#include "platform/protect.h"
#include "platform/registry.h"

namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

// Succeeds only for an existing REG_BINARY value of exactly 32 bytes; size starts at 32, so a
// longer value makes the query fail rather than overrun key.
bool ReadBoxKey(unsigned char key[kKeySize]) {
  HKEY k = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, lst::kInstallKey, 0, KEY_READ, &k) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, size = kKeySize;
  LONG rc = RegQueryValueEx(k, "BoxPasswordKey", nullptr, &type, key, &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS && type == REG_BINARY && size == kKeySize;
}

}  // namespace

extern "C" LST_API BYTE Entry_AES_Encrypt(const char* plain, char* out, int* length) {
  // The limit is 512 - 12 - 16 = 484 plain bytes, since GCM ciphertext is as long as the
  // plaintext; e.g. 20 plain bytes give *length = 12 + 20 + 16 = 48.
  if (!plain || !out || !length || *length < 0 ||
      *length > static_cast<int>(kBoxPasswordBlock) - kNonceSize - kTagSize)
    return 0;
  unsigned char key[kKeySize];
  if (!ReadBoxKey(key)) return 0;
  unsigned char* o = reinterpret_cast<unsigned char*>(out);
  int n = *length, len = 0, total = 0;
  bool ok = RAND_bytes(o, kNonceSize) == 1;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ok = ok && ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
       EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
       EVP_EncryptInit_ex(ctx, nullptr, nullptr, key, o) == 1 &&
       EVP_EncryptUpdate(ctx, o + kNonceSize, &len, reinterpret_cast<const unsigned char*>(plain),
                         n) == 1;
  total = len;
  ok = ok && EVP_EncryptFinal_ex(ctx, o + kNonceSize + total, &len) == 1;
  total += ok ? len : 0;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, o + kNonceSize + total) == 1;
  EVP_CIPHER_CTX_free(ctx);
  lst::SecureZero(key, sizeof key);
  if (!ok) {
    std::memset(out, 0, kBoxPasswordBlock);
    return 0;
  }
  *length = kNonceSize + total + kTagSize;
  return 1;
}
