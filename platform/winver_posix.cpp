#include <cstdio>
#include <cstdlib>

#include "platform/winver.h"

namespace lst {

OsVersion GetOsVersion() {
  OsVersion v{6, 1, true};
  // "major.minor" override; anything malformed keeps the default.
  if (const char* s = std::getenv("LISTARA_WINVER"); s && *s) {
    unsigned major = 0, minor = 0;
    char extra = 0;
    if (std::sscanf(s, "%u.%u%c", &major, &minor, &extra) == 2) {
      v.major = major;
      v.minor = minor;
    }
  }
  return v;
}

}  // namespace lst
