/*
 * Checks the byte-protection layer end to end: ProtectData wraps the input in a fixed five-byte
 * header, a nonce and a tag, and UnprotectData gives the input back only from an intact blob read
 * under the same key. The key is a 32-byte file under the profile folder named by USERPROFILE, and
 * it has mode 0600 once a blob has been made. Child processes started at the same moment must end
 * up with one key, and a damaged key file stops both directions.
 */
#include "platform/protect.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/harness/harness.h"
#include "tests/platform/child_process.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

class ProtectTest : public lst::test::ListaraTest {
 protected:
  // Records a failed ProtectData as a test failure but carries on, so one bad case does not hide
  // the checks after it.
  Bytes Protect(const Bytes& plain) {
    Bytes blob;
    EXPECT_TRUE(lst::ProtectData(plain.data(), plain.size(), blob));
    return blob;
  }
  // The key follows USERPROFILE, which the tests keep equal to profile_; pointing that variable
  // elsewhere selects another key, as the foreign-key check below does.
  std::string keyFile() const { return profile_ + "/.listara/protect.key"; }
};

TEST_F(ProtectTest, RoundTripsUnderAPrivateKey) {
  for (const std::string& text : {std::string("secret password"), std::string(),
                                  std::string("\0binary\xff", 8), std::string(5000, 'x')}) {
    Bytes blob = Protect(Of(text));
    // The overhead is fixed: "secret password" (15 bytes) gives a 48-byte blob, and the empty text
    // still gives 33 bytes that must round-trip.
    ASSERT_EQ(blob.size(), text.size() + 33);  // header 5, nonce 12, tag 16
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 5), std::string("\0LSP\x01", 5));
    EXPECT_TRUE(lst::IsProtectedBlob(blob.data(), blob.size()));
    if (!text.empty()) {  // the text does not show
      EXPECT_EQ(std::search(blob.begin(), blob.end(), text.begin(), text.end()), blob.end());
    }
    Bytes back;
    ASSERT_TRUE(lst::UnprotectData(blob.data(), blob.size(), back));
    EXPECT_EQ(back, Of(text));
  }
  // A new nonce each time.
  EXPECT_NE(Protect(Of("same")), Protect(Of("same")));

  struct stat st;
  ASSERT_EQ(stat(keyFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
}

TEST_F(ProtectTest, DamagedOrForeignBlobsAreRefused) {
  const Bytes blob = Protect(Of("the secret"));
  const Bytes marker = Of("untouched");
  // Every part is covered: header, nonce, ciphertext, tag.
  for (size_t at : {size_t(4), size_t(5), size_t(17), blob.size() - 1}) {
    Bytes bad = blob;
    bad[at] ^= 0x01;
    Bytes out = marker;
    EXPECT_FALSE(lst::UnprotectData(bad.data(), bad.size(), out)) << at;
    // A refused blob must leave the output exactly as it was, with no partly decrypted bytes.
    EXPECT_EQ(out, marker);
  }
  Bytes out = marker;
  EXPECT_FALSE(lst::UnprotectData(blob.data(), blob.size() - 1, out));
  // Twenty bytes is below the 33-byte minimum, so neither the check nor the decryption may accept
  // it.
  EXPECT_FALSE(lst::UnprotectData(blob.data(), 20, out));
  EXPECT_FALSE(lst::IsProtectedBlob(blob.data(), 20));
  Bytes plainText = Of("plain text that is long enough to pass for a blob");
  EXPECT_FALSE(lst::IsProtectedBlob(plainText.data(), plainText.size()));
  EXPECT_EQ(out, marker);

  // Another user's key cannot open it.
  std::string other = root_ + "/other";
  setenv("USERPROFILE", other.c_str(), 1);
  EXPECT_FALSE(lst::UnprotectData(blob.data(), blob.size(), out));
  setenv("USERPROFILE", profile_.c_str(), 1);
  // Nor can a damaged key file: it is not silently replaced.
  lst::test::WriteFile(keyFile(), "short");
  // A key file that is not 32 bytes must make both calls fail.
  EXPECT_FALSE(lst::UnprotectData(blob.data(), blob.size(), out));
  Bytes again;
  EXPECT_FALSE(lst::ProtectData(marker.data(), marker.size(), again));
}

TEST_F(ProtectTest, ProcessesStartingTogetherShareOneKey) {
  std::vector<pid_t> children;
  for (int i = 0; i < 4; ++i) {
    // Each child writes its blob to its own file, so the parent can open every blob afterwards
    // with the one key it reads now.
    children.push_back(lst::test::StartChild([this, i] {
      Bytes plain = Of("from child " + std::to_string(i));
      Bytes blob;
      if (!lst::ProtectData(plain.data(), plain.size(), blob)) return 1;
      lst::test::WriteFile(root_ + "/blob" + std::to_string(i),
                           std::string(blob.begin(), blob.end()));
      return 0;
    }));
  }
  for (pid_t pid : children) ASSERT_EQ(lst::test::WaitChild(pid), 0);
  for (int i = 0; i < 4; ++i) {
    std::string blob = lst::test::ReadFile(root_ + "/blob" + std::to_string(i));
    Bytes out;
    ASSERT_TRUE(
        lst::UnprotectData(reinterpret_cast<const uint8_t*>(blob.data()), blob.size(), out));
    EXPECT_EQ(out, Of("from child " + std::to_string(i)));
  }
}

TEST_F(ProtectTest, SecureZeroClears) {
  char buf[16];
  std::memset(buf, 'x', sizeof buf);
  lst::SecureZero(buf, sizeof buf);
  for (char c : buf) EXPECT_EQ(c, 0);
}

}  // namespace
