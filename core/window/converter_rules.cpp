/*
 * Decides the messages around a converter run from plain data: JavaCheckMessage judges a probed
 * Java runtime, LogModified notes the log's time before the run, ReadConverterLog gathers the
 * log's state afterwards, and ConverterLogMessage maps that state to a message number. The caller
 * must take the time with LogModified before starting the run and pass it to ReadConverterLog,
 * since comparing the two times shows whether the run wrote the log.
 */
#include "core/window/converter_rules.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace lst::core {

int JavaCheckMessage(const lst::JavaRuntime& runtime) {
  if (runtime.status == lst::JavaRuntime::kMissing) return 449;
  if (runtime.status != lst::JavaRuntime::kFound || runtime.currentVersion.empty()) return 342;
  const std::string& v = runtime.currentVersion;
  // Example: "1.3" sorts below "1.4" and gives 449, "1.5" gives 0; for "1.4", micro "1" gives 449
  // and "2" gives 0.
  if (std::strcmp(v.c_str(), "1.4") < 0) return 449;
  if (v == "1.4") {
    if (runtime.microVersion.empty()) return 342;
    if (std::strcmp(runtime.microVersion.c_str(), "2") < 0) return 449;
  }
  return 0;
}

int ConverterLogMessage(const ConverterLog& log) {
  if (!log.opened) return 344;
  // With no earlier time any log that opens counts as written; otherwise both seconds and
  // nanoseconds must match to count as untouched.
  const bool written =
      !log.modifiedBefore ||
      log.modifiedBefore->tv_sec != log.modifiedAfter.tv_sec ||
      log.modifiedBefore->tv_nsec != log.modifiedAfter.tv_nsec;
  if (!written) return 440;
  // An empty first line yields 0, so nothing is shown.
  if (log.firstLine.empty()) return 0;
  return log.firstLine.find("CONVERSION SUCCESSFUL") != std::string::npos ? 439 : 440;
}

std::optional<struct timespec> LogModified(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtim;
}

ConverterLog ReadConverterLog(const std::string& path,
                              const std::optional<struct timespec>& modifiedBefore) {
  ConverterLog log;
  log.modifiedBefore = modifiedBefore;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return log;
  log.opened = true;
  struct stat st {};
  // If fstat fails, modifiedAfter stays zero and therefore differs from any real earlier time.
  if (fstat(fileno(f), &st) == 0) log.modifiedAfter = st.st_mtim;
  char buf[4001] = {};
  // fgets stops at 4000 bytes or the first newline, and the trailing CR and LF are stripped
  // afterwards.
  if (std::fgets(buf, sizeof buf, f)) {
    log.firstLine = buf;
    while (!log.firstLine.empty() &&
           (log.firstLine.back() == '\n' || log.firstLine.back() == '\r'))
      log.firstLine.pop_back();
  }
  std::fclose(f);
  return log;
}

}  // namespace lst::core
