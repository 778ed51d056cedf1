// A stand-in for the viewer library: records each entry-point call as one line in
// the file named by $LISTARA_FAKE_CORE_LOG, with whether the caller's window (the
// top-level titled like the tag) is mapped during the call.
// Built twice: with all entry points, and with only OpenAddressViewerNew
// (FAKE_CORE_ONLY_NEW).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/ui/x11window.h"
#include "platform/wintypes.h"

// Last: Xlib macros clash with other headers.
#include <X11/Xlib.h>

namespace {
std::string CallerState(const char* tag) {
  lst::x11::X11Session x;
  lst::x11::WindowId w = x.ok() ? x.FindTopLevelByTitle(tag) : 0;
  if (!w) return "no-caller";
  lst::x11::ErrorTrap trap(x.display());
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(x.display(), w, &attrs)) return "no-caller";
  return attrs.map_state == IsUnmapped ? "caller-hidden" : "caller-shown";
}

void Record(const std::string& line) {
  const char* path = std::getenv("LISTARA_FAKE_CORE_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}
}  // namespace

#ifndef FAKE_CORE_ONLY_NEW
extern "C" LST_API int OpenAddressViewer(const char* tag, unsigned maximum, const char* path) {
  Record("OpenAddressViewer|" + std::string(tag) + "|" + std::to_string(maximum) + "|" + path);
  return 1;
}
#endif

extern "C" LST_API int OpenAddressViewerNew(const char* tag, int maximum, const char* path, int fax,
                                            int mail) {
  Record("OpenAddressViewerNew|" + std::string(tag) + "|" + std::to_string(maximum) + "|" + path +
         "|" + std::to_string(fax) + "|" + std::to_string(mail) + "|" + CallerState(tag));
  return 1;
}
