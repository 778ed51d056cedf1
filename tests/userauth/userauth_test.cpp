// The user-authentication module's credential file, through its exports, and the
// box password encryption of the crypto module.
#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "modules/lstcrypt/lstcrypt.h"
#include "modules/lstuserauth/est_file.h"
#include "modules/lstuserauth/lstuserauth.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/harness/harness.h"

namespace lst::test {
namespace {

class UserAuthModule : public ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    module_ = LoadLibrary((common_ + "/lstuserauth.so").c_str());
    ASSERT_NE(module_, nullptr);
    create_ = GetProc<CreateEstFileFn>(module_, "CreateEstFile");
    read_ = GetProc<ReadEstFileFn>(module_, "ReadEstFile");
    setLang_ = GetProc<SetLangDllPathFn>(module_, "SetLangDllPath");
    ASSERT_TRUE(create_ && read_ && setLang_);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    ListaraTest::TearDown();
  }
  HMODULE module_ = nullptr;
  CreateEstFileFn create_ = nullptr;
  ReadEstFileFn read_ = nullptr;
  SetLangDllPathFn setLang_ = nullptr;
};

TEST_F(UserAuthModule, CredentialFileRoundTrip) {
  EXPECT_EQ(setLang_((common_ + "/lstres6.so").c_str(), 11000), 0);
  EXPECT_NE(setLang_((common_ + "/missing.so").c_str(), 11000), 0);
  std::string est = profile_ + "/Listara/00-1B-A9-12-34-56.est";
  char spare[512] = {};
  ASSERT_EQ(create_(spare, "kim", "p&w d", "CORP", 4, est.c_str(), 1), 0);
  struct stat st {};
  ASSERT_EQ(stat(est.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(est).find("p&w d"), std::string::npos);  // never in the clear

  char user[512] = {}, pwd[512] = {}, domain[1024] = {};
  int mode = 0;
  ASSERT_EQ(read_(spare, user, pwd, domain, &mode, est.c_str()), 0);
  EXPECT_STREQ(user, "kim");
  EXPECT_STREQ(pwd, "p&w d");
  EXPECT_STREQ(domain, "CORP");
  EXPECT_EQ(mode, 4);

  // Missing, damaged or cut files are not read; the buffers stay as they were.
  std::string bytes = ReadFile(est);
  for (const std::string& bad : {bytes.substr(0, bytes.size() - 1),
                                 bytes.substr(0, 8), std::string("LSTE\x02\0\0\0", 8) + bytes.substr(8)}) {
    WriteFile(est, bad);
    std::strcpy(user, "unchanged");
    EXPECT_NE(read_(spare, user, pwd, domain, &mode, est.c_str()), 0);
    EXPECT_STREQ(user, "unchanged");
  }
  std::string flipped = bytes;
  flipped[flipped.size() - 3] ^= 1;
  WriteFile(est, flipped);
  EXPECT_NE(read_(spare, user, pwd, domain, &mode, est.c_str()), 0);
  EXPECT_NE(read_(spare, user, pwd, domain, &mode, (profile_ + "/none.est").c_str()), 0);
}

TEST(EstPayload, RefusesDamage) {
  lst::userauth::EstCredentials c;
  struct Case {
    const char* name;
    std::string payload;
    bool ok;
  } cases[] = {
      {"whole", std::string("\x02\0\0\0\x01\0u\x01\0p\0\0", 12), true},
      {"short", std::string("\x02\0\0", 3), false},
      {"text past the end", std::string("\x02\0\0\0\x09\0u", 7), false},
      {"zero inside a text", std::string("\x02\0\0\0\x01\0\0\x01\0p\0\0", 12), false},
      {"trailing bytes", std::string("\x02\0\0\0\x01\0u\x01\0p\0\0x", 13), false},
      {"user too long", std::string("\x02\0\0\0\x00\x02", 6) + std::string(512, 'u') +
                            std::string("\0\0\0\0", 4), false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(lst::userauth::ParseEstPayload(reinterpret_cast<const uint8_t*>(k.payload.data()),
                                             k.payload.size(), c),
              k.ok);
  }
  EXPECT_EQ(c.user, "u");
  EXPECT_EQ(c.mode, 2);
}

// Entry_AES_Encrypt: nothing without the device key; with it, AES-256-GCM that
// the device opens with the same key.
TEST_F(UserAuthModule, BoxPasswordEncryption) {
  HMODULE crypto = LoadLibrary((common_ + "/lstcrypt.so").c_str());
  ASSERT_NE(crypto, nullptr);
  auto encrypt = GetProc<EntryAesEncryptFn>(crypto, "Entry_AES_Encrypt");
  ASSERT_TRUE(encrypt);
  char plain[512] = "secret password", out[512] = {};
  int len = static_cast<int>(std::strlen(plain));
  EXPECT_EQ(encrypt(plain, out, &len), 0);

  unsigned char key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<unsigned char>(i * 7);
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\KANDRELDATA\\VQ\\Listara\\Info", 0,
                           nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            (LONG)ERROR_SUCCESS);
  RegSetValueEx(k, "BoxPasswordKey", 0, REG_BINARY, key, sizeof key);
  RegCloseKey(k);
  len = static_cast<int>(std::strlen(plain));
  ASSERT_NE(encrypt(plain, out, &len), 0);
  ASSERT_EQ(len, 12 + 15 + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  unsigned char back[64];
  int n = 0, fin = 0;
  auto* o = reinterpret_cast<unsigned char*>(out);
  EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, o);
  EVP_DecryptUpdate(ctx, back, &n, o + 12, 15);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, o + 27);
  EXPECT_EQ(EVP_DecryptFinal_ex(ctx, back + n, &fin), 1);
  EVP_CIPHER_CTX_free(ctx);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 15), "secret password");

  // 484 bytes fit the 512-byte block with nonce and tag; 485 do not.
  std::memset(plain, 'x', 485);
  len = 484;
  EXPECT_NE(encrypt(plain, out, &len), 0);
  EXPECT_EQ(len, 512);
  len = 485;
  EXPECT_EQ(encrypt(plain, out, &len), 0);
  FreeLibrary(crypto);
}

}  // namespace
}  // namespace lst::test
