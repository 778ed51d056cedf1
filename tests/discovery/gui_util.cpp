#include "tests/discovery/gui_util.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace lst::test {

void SendCommand(wxWindow* control, wxEventType type) {
  wxCommandEvent e(type, control->GetId());
  e.SetEventObject(control);
  control->ProcessWindowEvent(e);
}

void SaveScreenshot(wxWindow* w, const char* name) {
  const char* dir = std::getenv("LISTARA_SCREENSHOTS");
  if (!dir) return;
  w->Show();
  w->Raise();
  w->Refresh();
  w->Update();
  for (int i = 0; i < 20; ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  wxRect r = w->GetScreenRect();
  wxBitmap shot(r.GetWidth(), r.GetHeight());
  wxScreenDC screen;
  wxMemoryDC mem(shot);
  mem.Blit(0, 0, r.GetWidth(), r.GetHeight(), &screen, r.GetX(), r.GetY());
  mem.SelectObject(wxNullBitmap);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  std::filesystem::create_directories(dir);
  shot.SaveFile(wxString::FromUTF8((std::string(dir) + "/" + name).c_str()), wxBITMAP_TYPE_PNG);
}

}  // namespace lst::test
