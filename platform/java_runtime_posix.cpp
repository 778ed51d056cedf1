/*
 * Finds the version of the Java runtime on PATH. ProbeJavaRuntime runs `java -version`, then hands
 * what it prints to ParseJavaVersion, which fills the version fields.
 */
#include "platform/java_runtime.h"

#include <cerrno>
#include <cstdlib>

#include "platform/process.h"

namespace lst {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Leading digits of text from pos; pos moves past them.
std::string Digits(const std::string& text, size_t& pos) {
  size_t start = pos;
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

}  // namespace

// Reads only the quoted text after the first `version "`. It fails when the closing quote is
// missing or comes after a newline.
bool ParseJavaVersion(const std::string& output, JavaRuntime& out) {
  static const std::string kMark = "version \"";
  size_t at = output.find(kMark);
  if (at == std::string::npos) return false;
  size_t begin = at + kMark.size();
  size_t end = output.find('"', begin);
  size_t eol = output.find('\n', begin);
  if (end == std::string::npos || (eol != std::string::npos && eol < end)) return false;
  std::string v = output.substr(begin, end - begin);

  size_t pos = 0;
  std::string major = Digits(v, pos);
  // Majors of more than nine digits are refused, so the atoi below stays within int.
  if (major.empty() || major.size() > 9) return false;
  // "1.8.0_292" gives "1.8" and micro "0". "1.8" gives an empty micro. "1" or "1.x" fails.
  if (major == "1") {
    if (pos >= v.size() || v[pos] != '.') return false;
    ++pos;
    std::string minor = Digits(v, pos);
    if (minor.empty()) return false;
    out.currentVersion = "1." + minor;
    out.microVersion.clear();
    if (pos < v.size() && v[pos] == '.') {
      ++pos;
      out.microVersion = Digits(v, pos);
    }
    return true;
  }
  // Majors 0 to 8 are not versions of either form. "17.0.2" gives "17".
  if (std::atoi(major.c_str()) < 9) return false;
  out.currentVersion = major;
  out.microVersion.clear();
  return true;
}

JavaRuntime ProbeJavaRuntime(int timeoutMs) {
  JavaRuntime runtime;
  ProcessResult r = RunProcess({"java", "-version"}, true, timeoutMs);
  if (!r.started) {
    runtime.status = JavaRuntime::kMissing;
    return runtime;
  }
  // A timeout counts as no version, and ParseJavaVersion is not even called then.
  runtime.status = !r.timedOut && ParseJavaVersion(r.output, runtime) ? JavaRuntime::kFound
                                                                      : JavaRuntime::kNoVersion;
  if (runtime.status != JavaRuntime::kFound) runtime.currentVersion.clear();
  return runtime;
}

}  // namespace lst
