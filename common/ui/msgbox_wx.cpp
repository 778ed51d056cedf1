#include "common/ui/msgbox_wx.h"

#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "common/ui/dispatch.h"
#include "common/ui/owner.h"
#include "common/ui/wxstart.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"

namespace lst::ui {
namespace {
constexpr UINT kButtonMask = 0xF;
constexpr UINT kIconMask = 0xF0;
constexpr UINT kDefMask = 0xF00;

wxString FromAnsi(const char* text) {
  if (text == nullptr) return wxString();
  return wxString::FromUTF8(lst::cp::AnsiToUtf8(text));
}

// The box's own window exists only once it runs: made transient for another
// program's window at the first tick of its loop.
class TransientWhenShown : public wxTimer {
 public:
  TransientWhenShown(wxWindow* box, x11::WindowId foreign) : box_(box), foreign_(foreign) {
    if (foreign_ != 0) Start(5);
  }
  void Notify() override {
    if (box_->GetHandle() != nullptr) {
      Stop();
      SetTransientFor(box_, foreign_);
    }
  }

 private:
  wxWindow* box_;
  x11::WindowId foreign_;
};
}  // namespace

long MessageBoxStyle(UINT flags) {
  long style = wxCENTRE;
  UINT def = flags & kDefMask;
  switch (flags & kButtonMask) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
      style |= wxOK | wxCANCEL | (def == MB_DEFBUTTON2 ? wxCANCEL_DEFAULT : wxOK_DEFAULT);
      break;
    case MB_YESNO:
      style |= wxYES_NO | (def == MB_DEFBUTTON2 ? wxNO_DEFAULT : wxYES_DEFAULT);
      break;
    case MB_YESNOCANCEL:
    case MB_ABORTRETRYIGNORE:
      style |= wxYES_NO | wxCANCEL;
      style |= def == MB_DEFBUTTON2   ? wxNO_DEFAULT
               : def == MB_DEFBUTTON3 ? wxCANCEL_DEFAULT
                                      : wxYES_DEFAULT;
      break;
    default:
      style |= wxOK;
      break;
  }
  switch (flags & kIconMask) {
    case MB_ICONERROR:
      style |= wxICON_ERROR;
      break;
    case MB_ICONQUESTION:
      style |= wxICON_QUESTION;
      break;
    case MB_ICONWARNING:
      style |= wxICON_WARNING;
      break;
    case MB_ICONINFORMATION:
      style |= wxICON_INFORMATION;
      break;
    default:
      style |= wxICON_NONE;
      break;
  }
  if (flags & (MB_TOPMOST | MB_SYSTEMMODAL | MB_SETFOREGROUND)) style |= wxSTAY_ON_TOP;
  return style;
}

int MessageBoxAnswer(UINT flags, int wxResult) {
  switch (flags & kButtonMask) {
    case MB_OKCANCEL:
      return wxResult == wxID_OK ? IDOK : IDCANCEL;
    case MB_RETRYCANCEL:
      return wxResult == wxID_OK ? IDRETRY : IDCANCEL;
    case MB_YESNO:
      return wxResult == wxID_YES ? IDYES : IDNO;
    case MB_YESNOCANCEL:
      return wxResult == wxID_YES ? IDYES : wxResult == wxID_NO ? IDNO : IDCANCEL;
    case MB_ABORTRETRYIGNORE:
      return wxResult == wxID_YES ? IDABORT : wxResult == wxID_NO ? IDRETRY : IDIGNORE;
    default:
      return IDOK;
  }
}

int ShowWxMessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
  if (!IsUiThread()) {
    int answer = 0;
    CallAndWait([&] { answer = ShowWxMessageBox(owner, text, caption, flags); });
    return answer;
  }
  Owner resolved = ResolveOwner(owner);
  wxWindow* parent = resolved.window;
  // Without an owner wx would pick the active window; a box without owner has none.
  long style = MessageBoxStyle(flags) | (parent ? 0 : wxDIALOG_NO_PARENT);
  wxMessageDialog box(parent, FromAnsi(text), caption ? FromAnsi(caption) : wxString("Error"),
                      style);
  switch (flags & kButtonMask) {
    case MB_RETRYCANCEL:
      box.SetOKCancelLabels(wxMessageDialog::ButtonLabel("&Retry"),
                            wxMessageDialog::ButtonLabel(wxID_CANCEL));
      break;
    case MB_ABORTRETRYIGNORE:
      box.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
      break;
    default:
      break;
  }
  TransientWhenShown transient(&box, resolved.foreign);
  return MessageBoxAnswer(flags, box.ShowModal());
}

void InstallMessageBoxHandler(bool onlyWhenNone) {
  auto previous = lst::SetMessageBoxHandler(&ShowWxMessageBox);
  if (onlyWhenNone && previous) lst::SetMessageBoxHandler(std::move(previous));
}
}  // namespace lst::ui
