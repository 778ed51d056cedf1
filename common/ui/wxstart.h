// Starting wx inside a library call.
//
// A library entry point (or a program of ours) calls EnsureWx() before it creates
// a window.  When no wxApp runs in the process yet, wx is started with an
// application object of our own and kept for the life of the process; when one
// runs already (started by another library of ours or by the caller), it is used.
// "Started?" is decided by wxTheApp, which lives in the one shared wx library, so
// the copies of this code linked into several libraries agree.
#pragma once

namespace lst::ui {
// Call on the thread that is to run the windows.  True when wx is usable (false
// when it cannot start, e.g. no display).  The first start also installs the wx
// message-box handler, unless a handler is installed already (tests).
bool EnsureWx();
}  // namespace lst::ui
