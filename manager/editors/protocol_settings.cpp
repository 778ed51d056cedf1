#include "manager/editors/protocol_settings.h"

#include <cstring>
#include <vector>

#include "common/blank_text.h"
#include "platform/protect.h"
#include "platform/registry.h"

namespace lst::mngr {
namespace {

constexpr DWORD kTextBuffer = 256;

struct KeyCloser {
  HKEY key = nullptr;
  ~KeyCloser() {
    if (key) RegCloseKey(key);
  }
};

// A REG_SZ value into a zero-filled 256-byte buffer; false when missing.
bool ReadText(HKEY key, const char* name, std::string& out) {
  char buf[kTextBuffer + 1] = {};
  DWORD size = kTextBuffer, type = 0;
  LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  if ((rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) || type != REG_SZ) return false;
  buf[kTextBuffer - 1] = '\0';
  out = buf;
  return true;
}

// A protected REG_BINARY password, or the plain REG_SZ of an earlier version.
bool ReadPassword(HKEY key, const char* name, std::string& out) {
  DWORD size = 0, type = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type == REG_SZ) return ReadText(key, name, out);
  if (type != REG_BINARY) return false;
  if (size == 0) {
    out.clear();
    return true;
  }
  std::vector<uint8_t> blob(size);
  if (RegQueryValueEx(key, name, nullptr, &type, blob.data(), &size) != ERROR_SUCCESS) return false;
  std::vector<uint8_t> plain;
  if (!lst::UnprotectData(blob.data(), size, plain)) return false;
  size_t len = 0;
  while (len < plain.size() && len < kTextBuffer - 1 && plain[len]) ++len;
  out.assign(reinterpret_cast<const char*>(plain.data()), len);
  lst::SecureZero(plain.data(), plain.size());
  return true;
}

bool WriteText(HKEY key, const char* name, const std::string& text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                       static_cast<DWORD>(text.size())) == ERROR_SUCCESS;
}

bool WritePassword(HKEY key, const char* name, const std::string& text) {
  std::vector<uint8_t> blob;
  if (!text.empty() &&
      !lst::ProtectData(reinterpret_cast<const uint8_t*>(text.data()), text.size(), blob))
    return false;
  return RegSetValueEx(key, name, 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size())) ==
         ERROR_SUCCESS;
}

bool Blank(const std::string& text) { return lst::IsBlankField(text.c_str()); }

}  // namespace

ProtocolCheck CheckFtpAccounts(const ProtocolAccounts& a) {
  if (a.primaryUser.empty() && a.secondaryUser.empty()) return {399, kIdPrimaryUser, false};
  if (Blank(a.primaryUser)) return {400, kIdPrimaryUser, true};
  if (!a.primaryPassword.empty() && a.primaryUser.empty()) return {430, kIdPrimaryUser, false};
  if (Blank(a.primaryPassword)) return {401, kIdPrimaryPassword, true};
  if (Blank(a.secondaryUser)) return {402, kIdSecondaryUser, true};
  if (!a.secondaryPassword.empty() && a.secondaryUser.empty())
    return {431, kIdSecondaryUser, false};
  if (Blank(a.secondaryPassword)) return {403, kIdSecondaryPassword, true};
  return {};
}

ProtocolSettingsRead ReadProtocolSettings(const std::string& keyPath) {
  ProtocolSettingsRead r;
  KeyCloser k;
  LONG rc = RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &k.key);
  if (rc == ERROR_FILE_NOT_FOUND) return r;
  if (rc != ERROR_SUCCESS) {
    r.unreadable = true;
    return r;
  }
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueEx(k.key, "Is IPX", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD && value == 1) {
    r.ipx = true;
    return r;
  }
  value = 0;
  size = sizeof value;
  if (RegQueryValueEx(k.key, "Protocol Selected", nullptr, &type,
                      reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || value == 0)
    return r;
  ProtocolAccounts a;
  if (ReadText(k.key, "Primary UserName", a.primaryUser) &&
      ReadPassword(k.key, "Primary Password", a.primaryPassword) &&
      ReadText(k.key, "Secondary UserName", a.secondaryUser) &&
      ReadPassword(k.key, "Secondary Password", a.secondaryPassword)) {
    r.ftp = true;
    r.accounts = std::move(a);
  }
  return r;
}

bool WriteProtocolSettings(const std::string& keyPath, bool ftp, const ProtocolAccounts& given) {
  ProtocolAccounts a = ftp ? given : ProtocolAccounts{};
  KeyCloser k;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_WRITE, nullptr, &k.key, nullptr) != ERROR_SUCCESS)
    return false;
  DWORD selected = ftp ? 1 : 0;
  return RegSetValueEx(k.key, "Protocol Selected", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&selected), sizeof selected) ==
             ERROR_SUCCESS &&
         WriteText(k.key, "Primary UserName", a.primaryUser) &&
         WritePassword(k.key, "Primary Password", a.primaryPassword) &&
         WriteText(k.key, "Secondary UserName", a.secondaryUser) &&
         WritePassword(k.key, "Secondary Password", a.secondaryPassword);
}

}  // namespace lst::mngr
