// Message boxes shown with wx.
//
// MessageBox() of platform/msgbox.h reaches ShowWxMessageBox once the handler is
// installed.  The Windows flags map as follows:
//   buttons  MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL, MB_RETRYCANCEL,
//            MB_ABORTRETRYIGNORE (wx buttons relabelled)
//   icons    MB_ICONERROR, MB_ICONQUESTION, MB_ICONWARNING, MB_ICONINFORMATION,
//            none without an icon flag
//   default  MB_DEFBUTTON2/3 make the second/third button the default
//   modality MB_TASKMODAL and every box: modal to the whole program;
//            MB_TOPMOST/MB_SYSTEMMODAL/MB_SETFOREGROUND: kept on top
//   owner    an X window id (common/ui/owner.h): a window of ours is the box's
//            parent, another program's window gets the box transient for it
//   caption  null gives the default caption "Error"
// Answers: IDOK 1, IDCANCEL 2, IDABORT 3, IDRETRY 4, IDIGNORE 5, IDYES 6, IDNO 7.
// Closing a box without Cancel button answers as Windows does (OK box: IDOK,
// Yes/No box: IDNO).  Texts are in the ANSI code page.  A box asked for on another
// thread is shown on the wx thread (CallAndWait) and the caller waits for it.
#pragma once
#include "platform/wintypes.h"

namespace lst::ui {
int ShowWxMessageBox(HWND owner, const char* text, const char* caption, UINT flags);
// Installs ShowWxMessageBox as the message-box handler; with onlyWhenNone the
// handler already installed (e.g. a test's recorder) is kept.
void InstallMessageBoxHandler(bool onlyWhenNone = false);

// The wx style bits for the flags (buttons, icon, default button, stay-on-top).
long MessageBoxStyle(UINT flags);
// The Windows answer for what wxMessageDialog::ShowModal returned under these flags.
int MessageBoxAnswer(UINT flags, int wxResult);
}  // namespace lst::ui
