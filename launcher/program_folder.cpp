// The program's own folder; needs nothing of "Common".
#include <unistd.h>

#include "launcher/launcher.h"

namespace lst::launch {
bool GetExeCommonFolder(const std::string& programPath, std::string& out) {
  size_t slash = programPath.rfind('/');
  if (slash == std::string::npos) return false;
  // The slash is kept, so "/opt/lst/lstlaunch" gives "/opt/lst/Common/".
  out = programPath.substr(0, slash + 1) + "Common/";
  return true;
}

std::string ProgramPath() {
  char buf[4096];
  // readlink writes no terminator, so the length n builds the string; a failure gives "", which
  // holds no "/".
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}
}  // namespace lst::launch
