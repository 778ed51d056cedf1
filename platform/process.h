// Starting another program: argv only (no shell), found on PATH.
#pragma once
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace lst {

struct ProcessResult {
  bool started = false;   // false: the program could not be started (error in startError)
  bool timedOut = false;  // the wait ran out; the process was killed
  bool exited = false;    // ended normally with exitCode
  int exitCode = -1;
  int startError = 0;     // errno of the start
  std::string output;     // stdout and stderr when captured
};

// Runs argv[0] (PATH lookup) in the current folder and environment, stdin from
// /dev/null and no descriptor beyond 0-2.  capture: stdout and stderr go to
// output, else they are the caller's.  timeoutMs < 0 waits without a limit.
LST_API ProcessResult RunProcess(const std::vector<std::string>& argv, bool capture,
                                 int timeoutMs);

}  // namespace lst
