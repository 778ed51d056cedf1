// CreateEngineAB of a fax book engine that only returns a code: the value of
// $LISTARA_FAKE_ENGINE_RESULT (100 when unset).  The address it was given is
// written to $USERPROFILE/fake_engine_address.txt.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/wintypes.h"

extern "C" LST_API int CreateEngineAB(const char* address, HWND) {
  if (const char* profile = std::getenv("USERPROFILE")) {
    std::string path = std::string(profile) + "/fake_engine_address.txt";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
      std::fputs(address ? address : "", f);
      std::fclose(f);
    }
  }
  const char* code = std::getenv("LISTARA_FAKE_ENGINE_RESULT");
  return code ? std::atoi(code) : 100;
}
