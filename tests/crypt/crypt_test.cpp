#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/crypt/freed_watch.h"
#include "tests/harness/harness.h"
#include "modules/lstcrypt/lstcrypt.h"
#include "platform/dynlib.h"

namespace {

// Four text buffers of one size with a guard area after each.
struct Texts {
  static constexpr size_t kGuard = 16;
  explicit Texts(size_t size) : size(size) {
    for (auto& b : buf) b.assign(size + kGuard, '\x5A');
    for (auto& b : buf) std::memset(b.data(), 0, size);
  }
  std::string Get(int i) const { return std::string(buf[i].data(), strnlen(buf[i].data(), size)); }
  bool GuardsIntact() const {
    for (const auto& b : buf)
      for (size_t i = size; i < b.size(); ++i)
        if (b[i] != '\x5A') return false;
    return true;
  }
  bool AllEmpty() const {
    for (const auto& b : buf)
      for (size_t i = 0; i < size; ++i)
        if (b[i]) return false;
    return true;
  }
  size_t size;
  std::string buf[4];
};

class IdFileCryptTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    module_ = LoadLibrary((common_ + "/lstcrypt.so").c_str());
    ASSERT_NE(module_, nullptr);
    decrypt_ = GetProc<DecryptIDFileFn>(module_, "DecryptIDFile");
    decryptSized_ = GetProc<DecryptIDFileSizedFn>(module_, "DecryptIDFileSized");
    encrypt_ = GetProc<EncryptIDFileFn>(module_, "EncryptIDFile");
    encryptSized_ = GetProc<EncryptIDFileSizedFn>(module_, "EncryptIDFileSized");
    ASSERT_TRUE(decrypt_ && decryptSized_ && encrypt_ && encryptSized_);
    path_ = profile_ + "/Listara.id";
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    ListaraTest::TearDown();
  }

  int Write(const std::string& t1, const std::string& user, const std::string& auth,
            const std::string& priv, int authCode, int privCode) {
    int reserved = 0;
    return encrypt_(path_.c_str(), t1.c_str(), user.c_str(), auth.c_str(), priv.c_str(),
                    &authCode, &privCode, &reserved);
  }
  int Read(Texts& t, int& authCode, int& privCode) {
    auto& b = t.buf;
    if (t.size == kIdFileTextSize)
      return decrypt_(path_.c_str(), b[0].data(), b[1].data(), b[2].data(), b[3].data(),
                      &authCode, &privCode);
    return decryptSized_(path_.c_str(), b[0].data(), b[1].data(), b[2].data(), b[3].data(),
                         t.size, &authCode, &privCode);
  }
  // Reading fails and leaves the buffers and codes as they were.
  void ExpectRejected() {
    Texts t(kIdFileTextSize);
    int a = -7, p = -7;
    EXPECT_EQ(Read(t, a, p), 0);
    EXPECT_TRUE(t.AllEmpty());
    EXPECT_TRUE(t.GuardsIntact());
    EXPECT_EQ(a, -7);
    EXPECT_EQ(p, -7);
  }

  HMODULE module_ = nullptr;
  DecryptIDFileFn decrypt_ = nullptr;
  DecryptIDFileSizedFn decryptSized_ = nullptr;
  EncryptIDFileFn encrypt_ = nullptr;
  EncryptIDFileSizedFn encryptSized_ = nullptr;
  std::string path_;
};

TEST_F(IdFileCryptTest, RoundTrip) {
  struct Case {
    std::string t1, user, auth, priv;
    int authCode, privCode;
  } cases[] = {
      {"LST", "operator", "auth pass!", "priv/*/pass", 2, 4},
      {"LST", "md5user", "authonly", "", 1, 1},
      {"", "u", "a\nb", "p", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    ASSERT_EQ(Write(c.t1, c.user, c.auth, c.priv, c.authCode, c.privCode), 1);
    Texts t(kIdFileTextSize);
    int a = 0, p = 0;
    ASSERT_NE(Read(t, a, p), 0);
    EXPECT_EQ(t.Get(0), c.t1);
    EXPECT_EQ(t.Get(1), c.user);
    EXPECT_EQ(t.Get(2), c.auth);
    EXPECT_EQ(t.Get(3), c.priv);
    EXPECT_EQ(a, c.authCode);
    EXPECT_EQ(p, c.privCode);
    EXPECT_TRUE(t.GuardsIntact());
  }
}

TEST_F(IdFileCryptTest, SecretsAreWipedBeforeTheirMemoryIsFreed) {
  // Texts long enough to live on the heap wherever they are copied.
  const char* text1 = "Marker-Secret-4c1d9e text one";
  const char* user = "Marker-Secret-4c1d9e user";
  const char* auth = "Marker-Secret-4c1d9e authentication";
  const char* priv = "Marker-Secret-4c1d9e privacy";
  int a = 2, p = 4, reserved = 0;
  lst::test::ArmFreedWatch();
  int written = encrypt_(path_.c_str(), text1, user, auth, priv, &a, &p, &reserved);
  EXPECT_EQ(lst::test::DisarmFreedWatch(), 0) << "writing";
  ASSERT_EQ(written, 1);

  char t[4][kIdFileTextSize] = {};
  lst::test::ArmFreedWatch();
  int read = decrypt_(path_.c_str(), t[0], t[1], t[2], t[3], &a, &p);
  EXPECT_EQ(lst::test::DisarmFreedWatch(), 0) << "reading";
  ASSERT_EQ(read, 1);
  EXPECT_STREQ(t[2], auth);
}

TEST_F(IdFileCryptTest, FileIsPrivateAndHoldsNoPlainText) {
  ASSERT_EQ(Write("LST", "someuser", "VerySecretAuth", "VerySecretPriv", 2, 4), 1);
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string bytes = lst::test::ReadFile(path_);
  EXPECT_EQ(bytes.substr(0, 4), "LSID");
  for (const char* secret : {"someuser", "VerySecretAuth", "VerySecretPriv"})
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  // Rewriting replaces the file whole and leaves nothing beside it.
  ASSERT_EQ(Write("LST", "other", "a2", "p2", 1, 1), 1);
  Texts t(kIdFileTextSize);
  int a = 0, p = 0;
  ASSERT_NE(Read(t, a, p), 0);
  EXPECT_EQ(t.Get(1), "other");
  EXPECT_EQ(p, 1);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(profile_))
    if (e.path().filename().string().rfind("Listara.id", 0) == 0) ++files;
  EXPECT_EQ(files, 1u);
}

TEST_F(IdFileCryptTest, TamperedFilesAreRejected) {
  ASSERT_EQ(Write("LST", "user", "authpass", "privpass", 2, 4), 1);
  const std::string good = lst::test::ReadFile(path_);
  struct Damage {
    const char* what;
    std::string bytes;
  } damages[] = {
      {"magic", "X" + good.substr(1)},
      {"outer version", good.substr(0, 4) + '\x02' + good.substr(5)},
      {"blob header", good.substr(0, 9) + char(good[9] ^ 1) + good.substr(10)},
      {"ciphertext", good.substr(0, 30) + char(good[30] ^ 0x40) + good.substr(31)},
      {"tag", good.substr(0, good.size() - 1) + char(good.back() ^ 1)},
      {"truncated", good.substr(0, good.size() - 5)},
      {"appended", good + "x"},
      {"header only", good.substr(0, 8)},
      {"empty", ""},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    lst::test::WriteFile(path_, d.bytes);
    ExpectRejected();
  }
}

TEST_F(IdFileCryptTest, AnotherUsersKeyCannotRead) {
  ASSERT_EQ(Write("LST", "user", "authpass", "privpass", 2, 4), 1);
  std::string other = root_ + "/other-profile";
  std::filesystem::create_directories(other);
  setenv("USERPROFILE", other.c_str(), 1);
  ExpectRejected();
  setenv("USERPROFILE", profile_.c_str(), 1);
  Texts t(kIdFileTextSize);
  int a = 0, p = 0;
  EXPECT_NE(Read(t, a, p), 0);
}

TEST_F(IdFileCryptTest, MissingOrUnreadableFile) {
  ExpectRejected();  // no file
  path_ = profile_;  // a folder
  ExpectRejected();
  path_ = profile_ + "/no-such-folder/x.id";
  EXPECT_EQ(Write("LST", "u", "a", "p", 1, 1), 0);
}

TEST_F(IdFileCryptTest, RefusesBadArguments) {
  EXPECT_EQ(Write("LST", "u", "a", "p", 3, 1), 0);
  EXPECT_EQ(Write("LST", "u", "a", "p", 1, 3), 0);
  EXPECT_EQ(Write("LST", "u", "a", "p", 0, 0), 0);
  int a = 1, p = 1;
  EXPECT_EQ(encrypt_(path_.c_str(), "LST", nullptr, "a", "p", &a, &p, nullptr), 0);
  EXPECT_EQ(encrypt_(path_.c_str(), "LST", "u", "a", "p", nullptr, &p, nullptr), 0);
  EXPECT_FALSE(std::filesystem::exists(path_));
  ASSERT_EQ(Write("LST", "u", "a", "p", 1, 1), 1);
  char b[4][64] = {};
  EXPECT_EQ(decrypt_(path_.c_str(), b[0], nullptr, b[2], b[3], &a, &p), 0);
  EXPECT_EQ(decrypt_(path_.c_str(), b[0], b[1], b[2], b[3], &a, nullptr), 0);
  EXPECT_EQ(decryptSized_(path_.c_str(), b[0], b[1], b[2], b[3], 0, &a, &p), 0);
}

TEST_F(IdFileCryptTest, TextSizes) {
  const std::string t63(63, 'x'), t64(64, 'y'), t200(200, 'z'), t254(254, 'w');
  // The unsized forms work with 64-byte buffers.
  ASSERT_EQ(Write(t63, t63, t63, t63, 2, 2), 1);
  {
    Texts t(64);
    int a = 0, p = 0;
    ASSERT_NE(Read(t, a, p), 0);
    EXPECT_EQ(t.Get(3), t63);
    EXPECT_TRUE(t.GuardsIntact());
  }
  EXPECT_EQ(Write("LST", t64, "a", "p", 1, 1), 0);

  // Discovery's 255-byte buffers through the sized forms.
  int a = 2, p = 4;
  ASSERT_EQ(encryptSized_(path_.c_str(), "LST", t200.c_str(), t254.c_str(), "p", &a, &p, 255), 1);
  EXPECT_EQ(encryptSized_(path_.c_str(), "LST", std::string(255, 'v').c_str(), "a", "p", &a, &p,
                          255),
            0);
  {
    Texts t(255);
    int ra = 0, rp = 0;
    ASSERT_NE(Read(t, ra, rp), 0);
    EXPECT_EQ(t.Get(1), t200);
    EXPECT_EQ(t.Get(2), t254);
    EXPECT_TRUE(t.GuardsIntact());
  }
  // A file whose texts do not fit the reader's buffers is refused, untouched.
  ExpectRejected();
  {
    Texts t(200);
    int ra = -7, rp = -7;
    EXPECT_EQ(Read(t, ra, rp), 0);
    EXPECT_TRUE(t.AllEmpty());
    EXPECT_TRUE(t.GuardsIntact());
  }
}

}  // namespace
