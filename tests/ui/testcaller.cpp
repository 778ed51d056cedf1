// A calling program's window for tests: a top-level X window with the title given
// in argv[1] and one child window.  Appends to the log file argv[2]:
//   "ready"                      once the window is mapped the first time
//   "map" / "unmap"              each time the top-level is mapped / unmapped
//   "message <n> <wParam> <lParam>" for each window message its child gets
// Runs until killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 3;
  FILE* log = std::fopen(argv[2], "a");
  if (!log) return 4;
  setvbuf(log, nullptr, _IOLBF, 0);

  Window root = DefaultRootWindow(d);
  Window top = XCreateSimpleWindow(d, root, 10, 10, 300, 200, 1, 0, 0xffffff);
  Window child = XCreateSimpleWindow(d, top, 10, 10, 100, 50, 1, 0, 0xdddddd);
  XStoreName(d, top, argv[1]);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  XChangeProperty(d, top, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(argv[1]),
                  static_cast<int>(std::strlen(argv[1])));
  XSelectInput(d, top, StructureNotifyMask);
  Atom messageType = XInternAtom(d, "_LISTARA_WINDOW_MESSAGE", False);
  XMapWindow(d, child);
  XMapWindow(d, top);
  XFlush(d);

  bool ready = false;
  for (;;) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == MapNotify && ev.xmap.window == top) {
      std::fprintf(log, ready ? "map\n" : "ready\n");
      ready = true;
    } else if (ev.type == UnmapNotify && ev.xunmap.window == top) {
      std::fprintf(log, "unmap\n");
    } else if (ev.type == ClientMessage && ev.xclient.message_type == messageType) {
      std::fprintf(log, "message %ld %ld %ld%s\n", ev.xclient.data.l[0], ev.xclient.data.l[1],
                   ev.xclient.data.l[2], ev.xclient.window == child ? "" : " (not the child)");
    }
  }
}
