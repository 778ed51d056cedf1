// The system version the program reports: Windows NT 6.1, or $LISTARA_WINVER
// ("major.minor", for tests).
#pragma once
#include "platform/wintypes.h"

namespace lst {
struct OsVersion {
  DWORD major;
  DWORD minor;
  bool nt;  // always true
};
LST_API OsVersion GetOsVersion();
inline bool IsVistaOrLater() { return GetOsVersion().major >= 6; }
inline bool IsXp() {
  auto v = GetOsVersion();
  return v.major == 5 && v.minor >= 1;
}
}  // namespace lst
