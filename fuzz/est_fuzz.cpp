// The user-authentication module's credential file: the payload inside the
// protection, and whole files (header and protection) as they lie on disk.  What
// is read is written back the same.
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "modules/lstuserauth/est_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (lst::fuzz::ScratchDir(), true);
  (void)ready;
  lst::userauth::EstCredentials c;
  if (lst::userauth::ParseEstPayload(data, size, c)) {
    FUZZ_CHECK(c.user.size() <= 511 && c.password.size() <= 511 && c.domain.size() <= 1023);
    std::vector<uint8_t> file;
    FUZZ_CHECK(lst::userauth::EncodeEst(c, file));
    lst::userauth::EstCredentials back;
    FUZZ_CHECK(lst::userauth::DecodeEst(file.data(), file.size(), back));
    FUZZ_CHECK(back.user == c.user && back.password == c.password && back.domain == c.domain &&
               back.mode == c.mode);
  }
  lst::userauth::EstCredentials whole;
  lst::userauth::DecodeEst(data, size, whole);
  return 0;
}
