// The stored forms of LDAP server passwords and the scramble they replace.
#include "common/ldap_password.h"

#include <gtest/gtest.h>

#include <string>

#include "common/password_scramble.h"
#include "platform/protect.h"
#include "tests/harness/harness.h"

namespace {

using lst::StoredPassword;

// Fixture with two open registry keys, Software\T\A and Software\T\B under HKEY_CURRENT_USER, so
// that a password stored in one can be copied to the other.
class LdapPasswordTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\T\\A", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &a_, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\T\\B", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &b_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    // The keys are closed before the base fixture tears down.
    RegCloseKey(a_);
    RegCloseKey(b_);
    ListaraTest::TearDown();
  }
  // Writes the Password value with any type and bytes, including forms the library itself does not
  // write.
  void Put(HKEY key, DWORD type, const std::string& bytes) {
    RegSetValueEx(key, "Password", 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                  static_cast<DWORD>(bytes.size()));
  }
  std::string Raw(HKEY key, DWORD* type = nullptr) {
    BYTE buf[512];
    DWORD size = sizeof buf, t = 0;
    if (RegQueryValueEx(key, "Password", nullptr, &t, buf, &size) != ERROR_SUCCESS) return "<none>";
    if (type) *type = t;
    return std::string(reinterpret_cast<char*>(buf), size);
  }
  // ScramblePassword works on a zero-ended buffer, so a zero is added for the call and removed
  // afterwards. Mode 1 scrambles, and the test below shows mode 0 undoing it.
  static std::string Scrambled(std::string plain) {
    plain.push_back(0);
    ScramblePassword(reinterpret_cast<unsigned char*>(plain.data()), 1);
    plain.pop_back();
    return plain;
  }
  HKEY a_ = nullptr, b_ = nullptr;
};

TEST(PasswordScramble, ByteTransformAndItsAmbiguousByte) {
  unsigned char abc[] = "abc";
  ScramblePassword(abc, 1);
  // Three bytes in give three bytes out, so the scramble keeps the length.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(abc)), "\xE9\xD9\xC9");
  // 0xCD and 0xFF both scramble to "#", which reads back as 0xFF: the reason
  // new passwords are stored protected instead.
  unsigned char cd[] = "\xCD";
  ScramblePassword(cd, 1);
  EXPECT_EQ(cd[0], '#');
  ScramblePassword(cd, 0);
  EXPECT_EQ(cd[0], 0xFF);
}

TEST_F(LdapPasswordTest, ReadsEveryStoredForm) {
  // 45 bytes whose scrambled form begins with the same five bytes checked next. The case below
  // uses it to check that such a value is still read as scrambled.
  const std::string kLookAlike = ";\xCA\xBA\xFA\xEF" + std::string(40, 'a');
  ASSERT_EQ(Scrambled(kLookAlike).substr(0, 5), "LSTP\x01");
  std::vector<uint8_t> blob;
  ASSERT_TRUE(lst::ProtectData(reinterpret_cast<const uint8_t*>("pr\xCDt"), 4, blob));
  // Each case overwrites the same Password value, then checks the reported form and whether, and
  // to what, the password reads back. A REG_SZ trailing zero is not part of the password. Empty
  // reads back as an empty password, while Damaged data and a REG_DWORD value cannot be read.
  struct Case {
    DWORD type;
    std::string bytes;
    StoredPassword form;
    bool readable;
    std::string plain;
  } cases[] = {
      {REG_BINARY, std::string(blob.begin(), blob.end()), StoredPassword::Protected, true,
       "pr\xCDt"},
      {REG_BINARY, Scrambled("abc\xFF"), StoredPassword::Scrambled, true, "abc\xFF"},
      // Scrambles to the letters of the protection header: still the old form.
      {REG_BINARY, Scrambled(kLookAlike), StoredPassword::Scrambled, true, kLookAlike},
      {REG_SZ, "plain", StoredPassword::Plain, true, "plain"},
      {REG_SZ, std::string("plain\0", 6), StoredPassword::Plain, true, "plain"},
      {REG_BINARY, "", StoredPassword::Empty, true, ""},
      {REG_BINARY, std::string("\0garbage", 8), StoredPassword::Damaged, false, ""},
      {REG_DWORD, "1234", StoredPassword::Damaged, false, ""},
  };
  for (const Case& c : cases) {
    Put(a_, c.type, c.bytes);
    EXPECT_EQ(lst::PasswordForm(a_), c.form) << c.plain;
    std::string plain;
    EXPECT_EQ(lst::ReadLdapPassword(a_, plain), c.readable) << c.plain;
    if (c.readable) {
      EXPECT_EQ(plain, c.plain);
    }
  }
  RegDeleteValue(a_, "Password");
  EXPECT_EQ(lst::PasswordForm(a_), StoredPassword::Missing);
}

TEST_F(LdapPasswordTest, WritesProtectedAndCopiesWithoutDowngrade) {
  // The literal is split so that the hex escape \xCD does not take the following c as another hex
  // digit.
  ASSERT_TRUE(lst::WriteLdapPassword(a_,
                                     "s\xCD"
                                     "cret"));
  DWORD type = 0;
  std::string stored = Raw(a_, &type);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(stored[0], '\0');  // the header's first byte: never a scrambled byte
  // The plain text does not appear in the stored bytes.
  EXPECT_EQ(stored.find("cret"), std::string::npos);
  // Copying a protected value moves its bytes unchanged.
  ASSERT_TRUE(lst::CopyLdapPassword(a_, b_));
  EXPECT_EQ(Raw(b_), stored);  // copied as it is

  // An empty password is still written, as a zero-length REG_BINARY value.
  ASSERT_TRUE(lst::WriteLdapPassword(a_, ""));
  EXPECT_EQ(Raw(a_, &type), "");
  EXPECT_EQ(type, REG_BINARY);

  // Older forms are stored protected on the way.
  for (auto [t, bytes] :
       {std::pair<DWORD, std::string>{REG_SZ, "old"}, {REG_BINARY, Scrambled("old")}}) {
    // Each older form, plain REG_SZ or scrambled binary, is written to A. The copy in B comes out
    // protected and still reads back as old.
    Put(a_, t, bytes);
    ASSERT_TRUE(lst::CopyLdapPassword(a_, b_));
    EXPECT_EQ(lst::PasswordForm(b_), StoredPassword::Protected);
    std::string plain;
    ASSERT_TRUE(lst::ReadLdapPassword(b_, plain));
    EXPECT_EQ(plain, "old");
  }
  RegDeleteValue(a_, "Password");
  // With no value in A there is nothing to copy, and the copy reports failure.
  EXPECT_FALSE(lst::CopyLdapPassword(a_, b_));
}

}  // namespace
