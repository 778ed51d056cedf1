// Another program's top-level X window: find it by title, hide it, show it,
// message it and bring it to the front (Xlib with EWMH).  No wx here.
//
// A "window message" to another process is a ClientMessage of type
// kWindowMessageAtom, format 32, data.l = {message, wParam, lParam}, sent to the
// target window with no event mask and flushed to the server.
#pragma once
#include <string>

typedef struct _XDisplay Display;

namespace lst::x11 {
using WindowId = unsigned long;  // an X Window id; 0 = none
constexpr const char* kWindowMessageAtom = "_LISTARA_WINDOW_MESSAGE";

// While it lives, X errors of the display's requests are recorded, not fatal (a
// window may vanish between two requests); errors of other connections go to the
// handler that was there before.  Traps nest.  The thread that talks to the display.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // True when a request made since the trap was set failed (the display is synced).
  bool Failed();

 private:
  using AnyHandler = void (*)();
  Display* display_;
  Display* savedDisplay_ = nullptr;
  AnyHandler saved_ = nullptr;
  bool installed_ = false;
  int start_ = 0;
};

class X11Session {
 public:
  // Opens its own connection to $DISPLAY (or the given display name).
  explicit X11Session(const char* displayName = nullptr);
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  bool ok() const { return display_ != nullptr; }
  Display* display() const { return display_; }

  // The top-level window (mapped or not) whose title (_NET_WM_NAME, else WM_NAME)
  // is exactly this UTF-8 text; 0 when there is none.  Below a window manager's
  // frame the client window is returned.
  WindowId FindTopLevelByTitle(const std::string& utf8Title);
  // The window's title as UTF-8 ("" when it has none).
  std::string Title(WindowId window);
  // Withdraws the window (ShowWindow SW_HIDE).
  bool Hide(WindowId window);
  // Maps it again in its normal state (SW_SHOWNORMAL).
  bool Show(WindowId window);
  // The first child in stacking order (topmost, as Windows' GW_CHILD); 0 when none.
  WindowId FirstChild(WindowId window);
  // Sends the window message and flushes it to the server.
  bool SendMessage(WindowId window, unsigned long message, long wParam = 0, long lParam = 0);
  // Raises the window's top-level and asks the window manager to activate it.
  bool BringToFront(WindowId window);
  // True when the id names an existing window.
  bool IsWindow(WindowId window);
  // The top-level client window holding the window (the window itself when top-level).
  WindowId TopLevelOf(WindowId window);
  // WM_TRANSIENT_FOR of the window: set to owner, or read (0 when none).
  bool SetTransientFor(WindowId window, WindowId owner);
  WindowId TransientFor(WindowId window);
  // WM_CLASS: the instance name set (the class kept), or read ("" when none).
  bool SetInstanceName(WindowId window, const char* resName);
  std::string InstanceName(WindowId window);

 private:

  Display* display_ = nullptr;
};
}  // namespace lst::x11
