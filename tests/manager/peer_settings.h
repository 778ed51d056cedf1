// Device settings that the peer tests write: the chosen device, SNMPv3 and the
// viewer's settings key.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "modules/lstcrypt/lstcrypt.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/manager/store_view.h"
#include "tests/peers/device/device_sim.h"

namespace lst::test {

constexpr const char* kDeviceKey = "Software\\KANDRELDATA\\Discovery\\Listara";
constexpr const char* kSettingsKey = "Software\\KANDRELDATA\\Listara\\Settings";

inline void SetText(const char* path, const char* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

inline std::string GetText(const char* path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char buf[300] = {};
  DWORD type = 0, size = sizeof buf - 1;
  LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buf) : "<missing>";
}

// Selects SNMPv3 with a credentials file (at idFile) for the simulator's SHA user.
inline void UseV3(const std::string& cryptoModule, const std::string& idFile) {
  HMODULE crypto = LoadLibrary(cryptoModule.c_str());
  ASSERT_NE(crypto, nullptr);
  auto encrypt = GetProc<EncryptIDFileSizedFn>(crypto, "EncryptIDFileSized");
  ASSERT_NE(encrypt, nullptr);
  int auth = 2, priv = 4;
  ASSERT_NE(encrypt(idFile.c_str(), "TAG", DeviceSim::kUserSha, DeviceSim::kAuthPassword,
                    DeviceSim::kPrivPassword, &auth, &priv, kIdFileTextSize),
            0);
  FreeLibrary(crypto);
  SetText(kDeviceKey, "Last Selected SNMP Version", "V3");
  SetText(kDeviceKey, "IDFilePath", idFile);
}

// The device book that the peer tests fill: "Sales" (reading "SALES", extra text
// salesNumber) with Ann Lee by fax and e-mail, "Music" (musicNumber) with Bob
// Roe by fax, and contactCount contacts in all.  Ann's record goes to ann.
inline void ExpectSalesAndMusicBook(const std::string& commonFolder, const char* salesNumber,
                                    const char* musicNumber, size_t contactCount,
                                    ContactRecord* ann) {
  StoreView store(commonFolder);
  auto groups = store.Groups("PublicGrpDB");
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].name, "Sales");
  EXPECT_EQ(groups[0].reading, "SALES");
  EXPECT_EQ(groups[0].extra, salesNumber);
  EXPECT_EQ(groups[1].name, "Music");
  EXPECT_EQ(groups[1].extra, musicNumber);
  auto contacts = store.Contacts("PublicConDB", true);
  ASSERT_EQ(contacts.size(), contactCount);
  const ContactRecord* a = ByDisplayName(contacts, "Ann Lee");
  const ContactRecord* bob = ByDisplayName(contacts, "Bob Roe");
  ASSERT_TRUE(a && bob);
  EXPECT_EQ(a->GroupDestinationKinds[0], 5);
  EXPECT_EQ(bob->GroupDestinationKinds[1], 1);
  EXPECT_EQ(groups[0].members, (std::vector<int>{a->ContactKey}));
  EXPECT_EQ(groups[1].members, (std::vector<int>{bob->ContactKey}));
  *ann = *a;
}

}  // namespace lst::test
