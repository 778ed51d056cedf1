// The keyboard focus as the commands of a context menu should see it.  While
// a popup menu runs, GTK reports its owner as the focused window, so a command
// that acts on "the focused list" would find none.
#pragma once
#include <wx/gdicmn.h>

class wxMenu;
class wxWindow;

namespace lst::ui {

// The window with the keyboard focus; while a menu shown by PopupMenuKeepingFocus
// is up, the window that had it when the menu opened.
wxWindow* FocusedWindow();

// Whether FocusedWindow is window or one of its children (a list's row window).
bool FocusIn(const wxWindow* window);

// owner->PopupMenu(menu, at), keeping the focus for FocusedWindow meanwhile.
bool PopupMenuKeepingFocus(wxWindow* owner, wxMenu* menu, const wxPoint& at = wxDefaultPosition);

}  // namespace lst::ui
