#include "common/ui/popup_focus.h"

#include <wx/window.h>

namespace lst::ui {
namespace {
// Set while a popup menu is up (UI thread only).
wxWindow* g_focusAtPopup = nullptr;
bool g_popupUp = false;
}  // namespace

wxWindow* FocusedWindow() { return g_popupUp ? g_focusAtPopup : wxWindow::FindFocus(); }

bool FocusIn(const wxWindow* window) {
  wxWindow* focus = FocusedWindow();
  return window != nullptr && focus != nullptr &&
         (focus == window || window->IsDescendant(focus));
}

bool PopupMenuKeepingFocus(wxWindow* owner, wxMenu* menu, const wxPoint& at) {
  wxWindow* savedFocus = g_focusAtPopup;
  bool savedUp = g_popupUp;
  g_focusAtPopup = FocusedWindow();
  g_popupUp = true;
  bool shown = owner->PopupMenu(menu, at);
  g_focusAtPopup = savedFocus;
  g_popupUp = savedUp;
  return shown;
}

}  // namespace lst::ui
