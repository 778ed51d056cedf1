// What the viewer decides around a conversion: whether the Java runtime will do,
// and what the converter's log says about the run.
#pragma once
#include <ctime>
#include <optional>
#include <string>

#include "platform/java_runtime.h"

namespace lst::core {

// 0 when the runtime will do; else the message: 449 missing or too old, 342
// version values missing.  Versions compare as text.
int JavaCheckMessage(const lst::JavaRuntime& runtime);

// The log's state after the run.  modifiedBefore is the log's modification time
// noted before the run (nullopt when there was no log).
struct ConverterLog {
  bool opened = false;
  std::optional<struct timespec> modifiedBefore;
  struct timespec modifiedAfter {};
  std::string firstLine;  // at most 4000 bytes
};
// 0 (nothing to show: an empty log), 439, 440 or 344.
int ConverterLogMessage(const ConverterLog& log);

// Reads the log at path: opened, modification time and first line.
ConverterLog ReadConverterLog(const std::string& path,
                              const std::optional<struct timespec>& modifiedBefore);
// The log's modification time, nullopt when it does not exist.
std::optional<struct timespec> LogModified(const std::string& path);

}  // namespace lst::core
