// The one message-box entry point of the program.
//
// The UI layer installs a handler (wx); without one, the box is written to
// standard error and the default answer is returned (IDOK, or IDYES/IDRETRY/
// the first button of the flags' button set).  Tests install a recording handler.
#pragma once
#include <functional>
#include "platform/wintypes.h"

namespace lst {
using MessageBoxHandler =
    std::function<int(HWND owner, const char* text, const char* caption, UINT flags)>;
// Returns the previous handler.
LST_API MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
}  // namespace lst

// Texts are in the process's ANSI code page.
LST_API int MessageBox(HWND owner, const char* text, const char* caption, UINT flags);
