// The per-user device key as discovery leaves it, written and read by the
// device tests.
#pragma once
#include <string>

#include "platform/registry.h"

namespace lst::test {

constexpr const char* kDeviceKey = "Software\\KANDRELDATA\\Discovery\\Listara";

inline void PutDeviceValue(const std::string& name, const std::string& value) {
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, kDeviceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

inline std::string GetDeviceValue(const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kDeviceKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char buf[260] = {};
  DWORD size = sizeof buf - 1, type = 0;
  LONG rc = RegQueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::string(buf) : "<none>";
}

}  // namespace lst::test
