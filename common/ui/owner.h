// Window handles across programs.
//
// A window handle at our exports is an X window id (a 32-bit value), whatever the
// caller's toolkit.  A handle naming a top-level wx window of this process gives
// that window as the wx parent; a handle naming another program's window makes
// ours transient for it (WM_TRANSIENT_FOR, set once our window is realised).  A
// null handle, or one that names no window, is no owner.  Our libraries pass each
// other the handle of their own window (HandleOf).  wx thread only, except
// HandleOf.
#pragma once
#include "common/ui/x11window.h"
#include "platform/wintypes.h"

class wxWindow;

namespace lst::ui {

struct Owner {
  wxWindow* window = nullptr;  // a window of this process: the wx parent
  x11::WindowId foreign = 0;   // another program's top-level window
};

Owner ResolveOwner(HWND handle);

// The handle value of an X window id and back.
HWND ToHandle(x11::WindowId id);
x11::WindowId WindowIdOf(HWND handle);

// The handle of the top-level window holding this wx window (realised for it);
// null when there is none.  From any thread.
HWND HandleOf(wxWindow* window);

// The X id of a wx top-level window, realising it first; 0 when it has none.
x11::WindowId XWindowOf(wxWindow* topLevel);

// Makes our top-level window transient for the foreign window.  A window not yet
// realised is realised first.
bool SetTransientFor(wxWindow* topLevel, x11::WindowId foreign);

// The owner applied to a top-level window created with owner.window as its parent.
void ApplyOwner(wxWindow* topLevel, const Owner& owner);

// Gives the top-level window this WM_CLASS instance name (the class is kept).
bool SetInstanceName(wxWindow* topLevel, const char* resName);

// The connection the helpers use (this process's own, opened on first use and
// left open to the end of the process).
x11::X11Session& OwnerSession();

}  // namespace lst::ui
