#include "common/ui/x11window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <vector>

namespace lst::x11 {
namespace {
// X errors on our own connection are recorded, not fatal (a window may vanish
// between two requests); errors on other connections go to the previous handler.
std::atomic<int> g_errors{0};
Display* g_trapDisplay = nullptr;
XErrorHandler g_previous = nullptr;

int TrapError(Display* display, XErrorEvent* event) {
  if (display == g_trapDisplay) {
    ++g_errors;
    return 0;
  }
  return g_previous ? g_previous(display, event) : 0;
}

std::vector<Window> Children(Display* d, Window w, Window* parent = nullptr) {
  Window root = 0, par = 0, *kids = nullptr;
  unsigned int n = 0;
  std::vector<Window> out;
  if (XQueryTree(d, w, &root, &par, &kids, &n)) {
    out.assign(kids, kids + n);  // bottom to top
    if (kids) XFree(kids);
  }
  if (parent) *parent = par;
  return out;
}

bool HasWmState(Display* d, Window w) {
  Atom wmState = XInternAtom(d, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool has = XGetWindowProperty(d, w, wmState, 0, 0, False, AnyPropertyType, &type, &format, &items,
                                &after, &data) == Success &&
             type != None;
  if (data) XFree(data);
  return has;
}
}  // namespace

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
  XSync(display_, False);
  savedDisplay_ = g_trapDisplay;
  g_trapDisplay = display_;
  XErrorHandler old = XSetErrorHandler(TrapError);
  if (old != TrapError) {
    saved_ = reinterpret_cast<AnyHandler>(old);
    g_previous = old;
    installed_ = true;
  }
  start_ = g_errors;
}

ErrorTrap::~ErrorTrap() {
  XSync(display_, False);
  if (installed_) {
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(saved_));
    g_previous = nullptr;
  }
  g_trapDisplay = savedDisplay_;
}

bool ErrorTrap::Failed() {
  XSync(display_, False);
  return g_errors != start_;
}

X11Session::X11Session(const char* displayName) { display_ = XOpenDisplay(displayName); }

X11Session::~X11Session() {
  if (display_) XCloseDisplay(display_);
}

std::string X11Session::Title(WindowId window) {
  if (!display_ || !window) return "";
  ErrorTrap trap(display_);
  Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, netName, 0, 4096, False, utf8, &type, &format, &items,
                         &after, &data) == Success &&
      type == utf8 && format == 8 && data) {
    std::string title(reinterpret_cast<char*>(data), items);
    XFree(data);
    return title;
  }
  if (data) XFree(data);
  XTextProperty prop{};
  std::string title;
  if (XGetWMName(display_, window, &prop) && prop.value) {
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display_, &prop, &list, &count) >= Success && list) {
      if (count > 0 && list[0]) title = list[0];
      XFreeStringList(list);
    }
    XFree(prop.value);
  }
  return title;
}

WindowId X11Session::FindTopLevelByTitle(const std::string& utf8Title) {
  if (!display_) return 0;
  ErrorTrap trap(display_);
  Window root = DefaultRootWindow(display_);
  // Top of the stacking order first; a frame of the window manager is searched
  // for the client window it holds, a client window is not searched further.
  auto search = [&](auto& self, Window w, int depth) -> WindowId {
    bool client = HasWmState(display_, w);
    if ((depth == 0 || client) && Title(w) == utf8Title) return w;
    if (client || depth >= 3) return 0;
    auto kids = Children(display_, w);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (WindowId found = self(self, *it, depth + 1)) return found;
    return 0;
  };
  auto tops = Children(display_, root);
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (WindowId found = search(search, *it, 0)) return found;
  return 0;
}

bool X11Session::Hide(WindowId window) {
  if (!display_ || !window) return false;
  ErrorTrap trap(display_);
  XWithdrawWindow(display_, window, DefaultScreen(display_));
  return !trap.Failed();
}

bool X11Session::Show(WindowId window) {
  if (!display_ || !window) return false;
  ErrorTrap trap(display_);
  XMapRaised(display_, window);
  return !trap.Failed();
}

WindowId X11Session::FirstChild(WindowId window) {
  if (!display_ || !window) return 0;
  ErrorTrap trap(display_);
  auto kids = Children(display_, window);
  return kids.empty() ? 0 : kids.back();
}

bool X11Session::SendMessage(WindowId window, unsigned long message, long wParam, long lParam) {
  if (!display_ || !window) return false;
  ErrorTrap trap(display_);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(display_, kWindowMessageAtom, False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(message);
  ev.xclient.data.l[1] = wParam;
  ev.xclient.data.l[2] = lParam;
  bool sent = XSendEvent(display_, window, False, NoEventMask, &ev) != 0;
  return sent && !trap.Failed();
}

WindowId X11Session::TopLevelOf(WindowId window) {
  if (!display_ || !window) return 0;
  ErrorTrap trap(display_);
  Window root = DefaultRootWindow(display_);
  Window w = window, parent = 0;
  Window client = 0;
  while (w && w != root) {
    if (!client && HasWmState(display_, w)) client = w;
    Children(display_, w, &parent);
    if (parent == root || parent == 0) break;
    w = parent;
  }
  return client ? client : w;
}

bool X11Session::BringToFront(WindowId window) {
  if (!display_ || !window) return false;
  ErrorTrap trap(display_);
  Window root = DefaultRootWindow(display_);
  Window client = TopLevelOf(window);
  Window frame = client;
  for (Window parent = 0;;) {
    Children(display_, frame, &parent);
    if (parent == root || parent == 0) break;
    frame = parent;
  }
  XRaiseWindow(display_, frame);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = client;
  ev.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 2;  // from a pager-like tool: window managers honour it
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  return !trap.Failed();
}

bool X11Session::IsWindow(WindowId window) {
  if (!display_ || !window) return false;
  ErrorTrap trap(display_);
  XWindowAttributes attrs{};
  return XGetWindowAttributes(display_, window, &attrs) != 0 && !trap.Failed();
}

bool X11Session::SetTransientFor(WindowId window, WindowId owner) {
  if (!display_ || !window) return false;
  ErrorTrap trap(display_);
  XSetTransientForHint(display_, window, owner);
  return !trap.Failed();
}

WindowId X11Session::TransientFor(WindowId window) {
  if (!display_ || !window) return 0;
  ErrorTrap trap(display_);
  Window owner = 0;
  if (!XGetTransientForHint(display_, window, &owner) || trap.Failed()) return 0;
  return owner;
}

bool X11Session::SetInstanceName(WindowId window, const char* resName) {
  if (!display_ || !window) return false;
  ErrorTrap trap(display_);
  XClassHint old{};
  bool had = XGetClassHint(display_, window, &old) != 0;
  std::string cls = had && old.res_class ? old.res_class : resName;
  if (old.res_name) XFree(old.res_name);
  if (old.res_class) XFree(old.res_class);
  XClassHint hint{};
  std::string name = resName;
  hint.res_name = name.data();
  hint.res_class = cls.data();
  XSetClassHint(display_, window, &hint);
  return !trap.Failed();
}

std::string X11Session::InstanceName(WindowId window) {
  if (!display_ || !window) return "";
  ErrorTrap trap(display_);
  XClassHint hint{};
  if (!XGetClassHint(display_, window, &hint)) return "";
  std::string name = hint.res_name ? hint.res_name : "";
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return name;
}
}  // namespace lst::x11
