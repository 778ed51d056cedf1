// The LDAP server list in the registry: append, read, the 16-server limit and
// deleting with renumbering.
#include "manager/editors/ldap_settings.h"

#include <gtest/gtest.h>

#include "common/langmodule.h"
#include "common/ldap_password.h"
#include "common/password_scramble.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/harness/harness.h"
#include "tests/manager/ldap_fixture.h"

namespace {

using lst::mngr::LdapServer;
using lst::mngr::LdapServerSettings;
using lst::mngr::LdapSettingsResult;

class LdapSettingsTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    HMODULE lang = lst::LoadLanguageModule(common_);
    ASSERT_NE(lang, nullptr);
    list_ = lst::ReadLangString(lang, 513);
    parent_ = lst::ReadLangString(lang, 502);
    prefix_ = lst::ReadLangString(lang, 512);
    FreeLibrary(lang);
    settings_ = std::make_unique<LdapServerSettings>(list_, parent_, prefix_);
    ASSERT_TRUE(settings_->EnsureList());
  }
  static LdapServer Server(int n) {
    LdapServer s;
    s.server = "host" + std::to_string(n);
    s.account = "user" + std::to_string(n);
    s.password = "pw" + std::to_string(n);
    s.searchBase = "dc=n" + std::to_string(n);
    s.logon = 1;
    s.secure = n % 2;
    s.ssl = 1;
    s.timeout = 3;
    s.matches = 500 + n;
    s.port = "636";
    s.charset = "UTF-8";
    return s;
  }
  lst::StoredPassword FormOf(int n) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, settings_->ServerKey(n).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
      return lst::StoredPassword::Missing;
    lst::StoredPassword form = lst::PasswordForm(key);
    RegCloseKey(key);
    return form;
  }
  std::string list_, parent_, prefix_;
  std::unique_ptr<LdapServerSettings> settings_;
};

TEST_F(LdapSettingsTest, ServerKeysLieUnderTheParentKey) {
  EXPECT_EQ(prefix_, parent_ + "\\LDAPServer");
}

TEST_F(LdapSettingsTest, AppendsAndReadsBackUpToSixteen) {
  int count = -1;
  ASSERT_TRUE(settings_->Count(count));
  EXPECT_EQ(count, 0);
  LdapServer off = Server(1);
  off.logon = 0;  // no logon: account, password and secure are not kept
  off.secure = 1;
  ASSERT_EQ(settings_->Append(off), LdapSettingsResult::Ok);
  LdapServer read;
  ASSERT_TRUE(settings_->Read(1, read));
  EXPECT_EQ(read.server, "host1");
  EXPECT_EQ(read.account, "");
  EXPECT_EQ(read.password, "");
  EXPECT_EQ(read.secure, 0u);
  EXPECT_EQ(read.matches, 501u);

  for (int n = 2; n <= 16; ++n) ASSERT_EQ(settings_->Append(Server(n)), LdapSettingsResult::Ok);
  EXPECT_EQ(settings_->Append(Server(17)), LdapSettingsResult::Full);
  ASSERT_TRUE(settings_->Count(count));
  EXPECT_EQ(count, 16);
  ASSERT_TRUE(settings_->Read(16, read));
  EXPECT_EQ(read.password, "pw16");
  EXPECT_EQ(read.port, "636");
  EXPECT_EQ(read.secure, 0u);
  EXPECT_EQ(read.timeout, 3u);
  EXPECT_EQ(FormOf(16), lst::StoredPassword::Protected);
}

TEST_F(LdapSettingsTest, DeleteRenumbersWithEveryValue) {
  for (int n = 1; n <= 4; ++n) ASSERT_EQ(settings_->Append(Server(n)), LdapSettingsResult::Ok);
  // Server 4 still holds an old scrambled password: it moves protected.
  HKEY key = nullptr;
  ASSERT_EQ(
      RegOpenKeyEx(HKEY_CURRENT_USER, settings_->ServerKey(4).c_str(), 0, KEY_ALL_ACCESS, &key),
      ERROR_SUCCESS);
  unsigned char old[] = "legacy";
  ScramblePassword(old, 1);
  RegSetValueEx(key, "Password", 0, REG_BINARY, old, 6);
  RegCloseKey(key);

  ASSERT_EQ(settings_->Delete(2), LdapSettingsResult::Ok);
  int count = 0;
  ASSERT_TRUE(settings_->Count(count));
  EXPECT_EQ(count, 3);
  LdapServer s;
  ASSERT_TRUE(settings_->Read(1, s));
  EXPECT_EQ(s.server, "host1");
  ASSERT_TRUE(settings_->Read(2, s));
  EXPECT_EQ(s.server, "host3");
  EXPECT_EQ(s.account, "user3");
  EXPECT_EQ(s.password, "pw3");
  EXPECT_EQ(s.secure, 1u);
  EXPECT_EQ(s.matches, 503u);
  ASSERT_TRUE(settings_->Read(3, s));
  EXPECT_EQ(s.server, "host4");
  EXPECT_EQ(s.password, "legacy");
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(FormOf(n), lst::StoredPassword::Protected) << n;
  EXPECT_EQ(FormOf(4), lst::StoredPassword::Missing);  // the old key is gone

  ASSERT_EQ(settings_->Delete(3), LdapSettingsResult::Ok);  // the last one
  ASSERT_TRUE(settings_->Count(count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(settings_->Delete(7), LdapSettingsResult::Registry);
}

TEST_F(LdapSettingsTest, ServerWithAMissingValueCannotBeRead) {
  ASSERT_EQ(settings_->Append(Server(1)), LdapSettingsResult::Ok);
  ASSERT_TRUE(lst::test::DeleteServerValue(*settings_, 1, "SSL"));
  LdapServer s;
  EXPECT_FALSE(settings_->Read(1, s));
  std::string name;
  EXPECT_TRUE(settings_->ReadName(1, name));
  EXPECT_EQ(name, "host1");
  // An existing count is kept.
  EXPECT_TRUE(settings_->EnsureList());
  int count = 0;
  ASSERT_TRUE(settings_->Count(count));
  EXPECT_EQ(count, 1);
}

}  // namespace
