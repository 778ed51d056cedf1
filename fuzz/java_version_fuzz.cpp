// What `java -version` prints: a parsed version is digits in the promised forms.
#include <string>

#include "fuzz/fuzz_util.h"
#include "platform/java_runtime.h"

namespace {

bool AllDigits(const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string output(reinterpret_cast<const char*>(data), size);
  lst::JavaRuntime r;
  if (!lst::ParseJavaVersion(output, r)) return 0;
  FUZZ_CHECK(!r.currentVersion.empty());
  if (r.currentVersion.rfind("1.", 0) == 0) {
    FUZZ_CHECK(r.currentVersion.size() > 2 && AllDigits(r.currentVersion.substr(2)));
    FUZZ_CHECK(AllDigits(r.microVersion));
  } else {
    FUZZ_CHECK(AllDigits(r.currentVersion));
    FUZZ_CHECK(r.microVersion.empty());
  }
  return 0;
}
