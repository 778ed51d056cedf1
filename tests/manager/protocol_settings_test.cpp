// The protocol settings in the registry: reading them back as the dialog opens,
// the checks of OK, and the passwords stored protected.
#include "manager/editors/protocol_settings.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/protect.h"
#include "platform/registry.h"
#include "tests/harness/harness.h"

namespace {

using lst::mngr::ProtocolAccounts;

constexpr const char* kKey = "Software\\KANDRELDATA\\Listara\\Protocol";

class ProtocolSettingsTest : public lst::test::ListaraTest {
 protected:
  void SetDword(const char* name, DWORD v) { Set(name, REG_DWORD, &v, sizeof v); }
  void SetText(const char* name, const std::string& v) { Set(name, REG_SZ, v.data(), v.size()); }
  void Set(const char* name, DWORD type, const void* data, size_t size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data),
                            static_cast<DWORD>(size)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void Delete(const char* name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegDeleteValue(key, name);
    RegCloseKey(key);
  }
  // Type and raw bytes of a stored value.
  std::pair<DWORD, std::string> Raw(const char* name) {
    HKEY key = nullptr;
    std::pair<DWORD, std::string> r{REG_NONE, ""};
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return r;
    char buf[1024];
    DWORD size = sizeof buf;
    if (RegQueryValueEx(key, name, nullptr, &r.first, reinterpret_cast<BYTE*>(buf), &size) ==
        ERROR_SUCCESS)
      r.second.assign(buf, size);
    RegCloseKey(key);
    return r;
  }
  static ProtocolAccounts Accounts() { return {"alice", "pa55", "bob", "secret"}; }
};

TEST_F(ProtocolSettingsTest, ChecksOfOk) {
  const std::string blank = " \x81\x40";  // ASCII and double-byte space under 932
  struct Case {
    ProtocolAccounts a;
    int message, focus;
    bool empty;
  } cases[] = {
      {{"", "", "", ""}, 399, 1171, false},
      {{"", "pw", "", ""}, 399, 1171, false},
      {{"  ", "", "bob", ""}, 400, 1171, true},
      {{blank, "", "", ""}, 400, 1171, true},
      {{"", "pw", "bob", ""}, 430, 1171, false},
      {{"alice", " ", "", ""}, 401, 1173, true},
      {{"alice", "", " ", ""}, 402, 1172, true},
      {{"alice", "", "", "pw"}, 431, 1172, false},
      {{"alice", "", "bob", blank}, 403, 1174, true},
      {{"", "", "bob", "pw"}, 0, 0, false},  // only the secondary account
      {{"alice", "pw", "", ""}, 0, 0, false},
      {{" alice", "p w", "bob ", "x"}, 0, 0, false},
  };
  lst::test::CodePageScope cp(932);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.primaryUser + "|" + c.a.primaryPassword + "|" + c.a.secondaryUser + "|" +
                 c.a.secondaryPassword);
    lst::mngr::ProtocolCheck r = lst::mngr::CheckFtpAccounts(c.a);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.focus, c.focus);
    EXPECT_EQ(r.empty, c.empty);
  }
  // U+3000 is the wide space only under its own code page's encoding.
  lst::test::CodePageScope utf8(65001);
  EXPECT_EQ(lst::mngr::CheckFtpAccounts({"\xE3\x80\x80", "", "", ""}).message, 400);
}

TEST_F(ProtocolSettingsTest, ReadsAsTheDialogOpens) {
  // No key at all: SNMP, no message.
  auto r = lst::mngr::ReadProtocolSettings(kKey);
  EXPECT_FALSE(r.unreadable);
  EXPECT_FALSE(r.ipx);
  EXPECT_FALSE(r.ftp);

  ASSERT_TRUE(lst::mngr::WriteProtocolSettings(kKey, true, Accounts()));
  r = lst::mngr::ReadProtocolSettings(kKey);
  EXPECT_FALSE(r.ipx);
  ASSERT_TRUE(r.ftp);
  EXPECT_EQ(r.accounts.primaryUser, "alice");
  EXPECT_EQ(r.accounts.primaryPassword, "pa55");
  EXPECT_EQ(r.accounts.secondaryUser, "bob");
  EXPECT_EQ(r.accounts.secondaryPassword, "secret");

  SetDword("Is IPX", 1);
  r = lst::mngr::ReadProtocolSettings(kKey);
  EXPECT_TRUE(r.ipx);
  EXPECT_FALSE(r.ftp);
  SetDword("Is IPX", 0);
  EXPECT_TRUE(lst::mngr::ReadProtocolSettings(kKey).ftp);

  // Any value missing, or a password that does not decrypt: SNMP.
  for (const char* name : {"Primary UserName", "Secondary Password"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(lst::mngr::WriteProtocolSettings(kKey, true, Accounts()));
    Delete(name);
    r = lst::mngr::ReadProtocolSettings(kKey);
    EXPECT_FALSE(r.ftp);
    EXPECT_FALSE(r.unreadable);
  }
  ASSERT_TRUE(lst::mngr::WriteProtocolSettings(kKey, true, Accounts()));
  std::string damaged = Raw("Primary Password").second;
  damaged.back() ^= 1;
  Set("Primary Password", REG_BINARY, damaged.data(), damaged.size());
  EXPECT_FALSE(lst::mngr::ReadProtocolSettings(kKey).ftp);

  SetDword("Protocol Selected", 0);
  EXPECT_FALSE(lst::mngr::ReadProtocolSettings(kKey).ftp);
}

TEST_F(ProtocolSettingsTest, PasswordsStoredProtected) {
  ASSERT_TRUE(lst::mngr::WriteProtocolSettings(kKey, true, Accounts()));
  auto [type, bytes] = Raw("Primary Password");
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_TRUE(lst::IsProtectedBlob(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_EQ(bytes.find("pa55"), std::string::npos);
  EXPECT_EQ(Raw("Primary UserName"), std::make_pair(DWORD(REG_SZ), std::string("alice")));
}

TEST_F(ProtocolSettingsTest, PlainPasswordOfEarlierVersion) {
  SetDword("Protocol Selected", 1);
  SetText("Primary UserName", "alice");
  SetText("Primary Password", "old-plain");
  SetText("Secondary UserName", "");
  SetText("Secondary Password", "");
  auto r = lst::mngr::ReadProtocolSettings(kKey);
  ASSERT_TRUE(r.ftp);
  EXPECT_EQ(r.accounts.primaryPassword, "old-plain");
  // OK stores what the dialog shows, now protected.
  ASSERT_TRUE(lst::mngr::WriteProtocolSettings(kKey, true, r.accounts));
  auto [type, bytes] = Raw("Primary Password");
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(bytes.find("old-plain"), std::string::npos);
  EXPECT_EQ(lst::mngr::ReadProtocolSettings(kKey).accounts.primaryPassword, "old-plain");
}

TEST_F(ProtocolSettingsTest, SnmpErasesAccounts) {
  ASSERT_TRUE(lst::mngr::WriteProtocolSettings(kKey, true, Accounts()));
  ASSERT_TRUE(lst::mngr::WriteProtocolSettings(kKey, false, Accounts()));
  EXPECT_EQ(Raw("Protocol Selected").second, std::string("\0\0\0\0", 4));
  for (const char* name :
       {"Primary UserName", "Primary Password", "Secondary UserName", "Secondary Password"})
    EXPECT_EQ(Raw(name).second, "") << name;
}

TEST_F(ProtocolSettingsTest, LockedHiveFailsTheWrite) {
  lst::test::HiveWriteLock lock;
  ASSERT_TRUE(lock.held());
  EXPECT_FALSE(lst::mngr::WriteProtocolSettings(kKey, true, Accounts()));
}

}  // namespace
