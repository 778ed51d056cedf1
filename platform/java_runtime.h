// The Java runtime that PATH finds, as the installed runtime's version values:
// "CurrentVersion" and, for a 1.x runtime, "MicroVersion".
#pragma once
#include <string>

#include "platform/wintypes.h"

namespace lst {

struct JavaRuntime {
  enum Status { kFound, kMissing, kNoVersion } status = kMissing;
  std::string currentVersion;  // "1.4", "17"
  std::string microVersion;    // "2" of 1.4.2; empty when the runtime has none
};

// The version text of `java -version` output: "1.M.m…" gives "1.M" and "m",
// "N…" with N >= 9 gives "N".  False when there is no such version.
LST_API bool ParseJavaVersion(const std::string& output, JavaRuntime& out);

// Runs `java -version` (waiting at most timeoutMs) and parses what it prints.
LST_API JavaRuntime ProbeJavaRuntime(int timeoutMs = 15000);

}  // namespace lst
