// What the dialog tests of the discovery library share.
#pragma once
#include <wx/event.h>
#include <wx/window.h>

namespace lst::test {

// Sends a command event of the type as the control would.
void SendCommand(wxWindow* control, wxEventType type);
// Saves the window's screen image as <$LISTARA_SCREENSHOTS>/<name> (nothing when unset).
void SaveScreenshot(wxWindow* window, const char* name);

}  // namespace lst::test
