/*
 * Builds the three worker progress dialogs and the About box as wx dialogs placed by dialog units
 * or pixels, then fills their texts from the language module. CreateModeless creates a progress
 * dialog, adds its controls and calls OnInitDialog. A missing module folder, language module or
 * string makes it return false. Worker threads reach the dialog only through RequestClose,
 * SetRange and SetProgress, which post their work to the wx thread, and by reading m_bCancel. The
 * About box is built in its constructor, filled by OnInitDialog before ShowModal, and draws its
 * logo on every paint.
 */
#include "core/window/small_dialogs.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/gauge.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <cstdio>
#include <cstring>

#include "common/installfolder.h"
#include "common/langmodule.h"
#include "common/start_book.h"
#include "common/ui/dispatch.h"
#include "core/window/lang_strings.h"
#include "core/window/lst_dialog.h"
#include "core/window/pictures.h"
#include "core/window/viewer_session.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"

namespace lst::core {

namespace {
// Language strings arrive in the ANSI code page and are converted to UTF-8 before they become a
// wxString.
wxString Wx(const std::string& ansi) {
  return wxString::FromUTF8(lst::cp::AnsiToUtf8(ansi).c_str());
}
// The Cancel button's id, used both to create the button and later to find it and set its label.
constexpr int kCancelId = 2;
}  // namespace

// --- progress dialogs ---

CProgressDialog::CProgressDialog(int templateId, const Texts& texts)
    : texts_(texts), templateId_(templateId) {}

bool CProgressDialog::CreateModeless(wxWindow* parent) {
  if (!Create(parent, templateId_, wxEmptyString, wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX))
    return false;
  // The templates' places, in dialog units.
  auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
  auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
  // A text2 of 0 marks the delete dialog, which has its own layout: a larger client area, the
  // picture and text further right, and the button 3 units lower.
  bool deleting = texts_.text2 == 0;
  SetClientSize(deleting ? dus(237, 103) : dus(235, 100));
  new wxButton(this, kCancelId, "Cancel", deleting ? du(87, 76) : du(87, 73), dus(50, 14));
  new wxStaticBitmap(this, wxID_ANY, PictureResource(texts_.icon),
                     deleting ? du(35, 31) : du(25, 21));
  m_text = new wxStaticText(this, wxID_ANY, wxEmptyString, deleting ? du(83, 31) : du(57, 18),
                            deleting ? dus(107, 28) : dus(166, 30));
  // Only dialogs whose Texts ask for a gauge get one. Otherwise m_progress stays null, which the
  // posted SetRange and SetProgress calls check.
  if (texts_.gauge) m_progress = new wxGauge(this, wxID_ANY, 100, du(25, 55), dus(186, 12));
  Bind(wxEVT_BUTTON, &CProgressDialog::OnCancel, this, kCancelId);
  Bind(wxEVT_CLOSE_WINDOW, &CProgressDialog::OnClose, this);
  // Initialisation runs after the controls exist, because it labels m_text and the Cancel button.
  if (!OnInitDialog()) return false;
  CentreOnParent();
  Show();
  return true;
}

bool CProgressDialog::GetModuleFolder() {
  return GetViewerModuleFolder(m_szModuleFolder) == 0;
}

bool CProgressDialog::OnInitDialog() {
  // Without the folder, the dialog hides itself and enables its owner again at once.
  if (!GetModuleFolder()) {
    m_szModuleFolder[0] = '\0';
    EndProgress();
    return false;
  }
  HWND self = static_cast<wxWindow*>(this);
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(self, kNoLanguageModuleWindow, texts_.noModuleCaption, MB_ICONERROR);
    return false;
  }
  char title[256], text[256], text2[256] = {}, cancel[256];
  // Each string must load with a count above 0. text2 is skipped when its id is 0, and the chain
  // stops at the first failure.
  bool ok = LoadLangStringForWindow(self, lang.get(), texts_.title, title, sizeof title) > 0 &&
            LoadLangStringForWindow(self, lang.get(), texts_.text, text, sizeof text) > 0 &&
            (texts_.text2 == 0 ||
             LoadLangStringForWindow(self, lang.get(), texts_.text2, text2, sizeof text2) > 0) &&
            LoadLangStringForWindow(self, lang.get(), 357, cancel, sizeof cancel) > 0;
  if (!ok) {
    MessageBox(self, texts_.noStringText, kCaptionAddressBook, MB_ICONERROR);
    return false;
  }
  SetTitle(Wx(title));
  // Joins two texts with a blank line between them.
  m_text->SetLabel(texts_.text2 == 0 ? Wx(text) : Wx(std::string(text) + "\n\n" + text2));
  if (wxWindow* b = FindWindow(kCancelId)) b->SetLabel(Wx(cancel));
  // A fresh initialisation starts with the cancel flag cleared.
  m_bCancel = 0;
  return true;
}

void CProgressDialog::EndProgress() {
  Hide();
  // A modeless dialog gives its owner its input back itself.
  if (wxWindow* owner = GetParent()) owner->Enable(true);
}

void CProgressDialog::OnCancel(wxCommandEvent&) {
  m_bCancel = 1;
  EndProgress();
}

void CProgressDialog::OnClose(wxCloseEvent&) {
  m_bCancel = 1;
  EndProgress();
}

void CProgressDialog::RequestClose() {
  // Posting the close keeps the window on the wx thread. Close raises the close event, and OnClose
  // then sets m_bCancel and calls EndProgress.
  lst::ui::CallAfter([this] { Close(); });
}

void CProgressDialog::SetRange(int range) {
  lst::ui::CallAfter([this, range] {
    // The null check covers dialogs that were built without a gauge.
    if (m_progress != nullptr) m_progress->SetRange(range);
  });
}

void CProgressDialog::SetProgress(int value) {
  lst::ui::CallAfter([this, value] {
    if (m_progress != nullptr) m_progress->SetValue(value);
  });
}

// The delete dialog has no second text, a null caption for the missing-module box, and no gauge.
CLSTDeleting::CLSTDeleting()
    : CProgressDialog(3022, {71, 74, 0, nullptr, "Failed to load the string in the Language Dll",
                             3020, false}) {}

// Export and import both have a second text and a gauge, and differ only in their ids and icon.
CLSTExport::CLSTExport()
    : CProgressDialog(3021, {76, 74, 75, kCaptionAddressBook, kMissingString, 3019, true}) {}

CLSTImport::CLSTImport()
    : CProgressDialog(3017, {72, 74, 73, kCaptionAddressBook, kMissingString, 3018, true}) {}

// --- About box ---

namespace {
constexpr const char* kCompanyName = "Kandrel Data Corporation";
constexpr const char* kVersionTemplateText = "Application Version value";
}  // namespace

// Creates each control with its id so OnInitDialog can find it by id later. The labels stay empty
// until then, and the OK button uses wxID_OK.
CAbout::CAbout(wxWindow* parent)
    : wxDialog(parent, 3024, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
  auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
  auto text = [this](int id, const char* label, wxPoint at) {
    return new wxStaticText(this, id, label, at);
  };
  text(3048, "", wxPoint(13, 66));
  m_version = text(3019, "", wxPoint(13, 78));
  // The version value starts with a placeholder text and is moved beside its label only once a
  // version has been read.
  m_versionValue = text(3049, kVersionTemplateText, du(110, 44));
  text(3025, "", wxPoint(13, 90));
  text(3050, "", wxPoint(204, 90));
  text(3052, "", wxPoint(13, 123));
  new wxStaticText(this, 3028, "", du(201, 17), ConvertDialogToPixels(wxSize(81, 8)));
  new wxStaticText(this, 3023, "", wxPoint(0, 0), wxSize(0, 0));
  new wxStaticLine(this, 3051, wxPoint(13, 217), wxSize(438, 1));
  new wxButton(this, wxID_OK, "OK", wxPoint(363, 230), wxSize(87, 23));
  Bind(wxEVT_PAINT, &CAbout::OnPaint, this);
}

std::string CAbout::LanguageFolder() {
  char folder[260] = {};
  GetViewerModuleFolder(folder);
  return folder;
}

bool CAbout::OnInitDialog() {
  LangModule lang(LanguageFolder());
  HWND self = static_cast<wxWindow*>(this);
  if (!lang.ok()) {
    MessageBox(self, kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return false;
  }
  // Labels the control with the given id using a language string. A missing control is skipped.
  auto set = [&](int id, unsigned text) {
    if (wxWindow* w = FindWindow(id)) w->SetLabel(Wx(lang.Text(self, text)));
  };
  set(3048, 259);
  SetTitle(Wx(lang.Text(self, 352)));
  // The version.
  char install[260] = {};
  char version[260] = {};
  // 2 is ReadAppVersion's file-missing code, so a failed read of the install folder takes the same
  // path as a missing file.
  int rc = 2;
  if (ReadInstallFolder(install)) {
    std::string ini = std::string(install) + "/" + lang.Text(self, 596);
    rc = ReadAppVersion(ini.c_str(), version);
  }
  // The version line is shown only when the read succeeded. Otherwise its label is cleared.
  if (rc == 0) {
    m_version->SetLabel(Wx(lang.Text(self, 547)));
    m_version->Move(13, 78);
    m_versionValue->SetLabel(Wx(version));
    m_versionValue->Move(204, 78);
  } else {
    m_version->SetLabel(wxEmptyString);
  }
  if (wxWindow* w = FindWindow(3052)) w->SetLabel(kCompanyName);
  set(3028, 487);
  set(3025, 332);
  set(3050, 9999);
  if (wxWindow* ok = FindWindow(wxID_OK)) ok->SetLabel(Wx(lang.Text(self, 356)));
  // Keeps the logo file name for DrawLogo, which draws nothing while the name is empty.
  LoadLangStringForWindow(self, lang.get(), 566, m_szLogoFile, sizeof m_szLogoFile);
  // The module is freed only after every text has been copied into a label or buffer.
  lang.Free();
  SetSize(13, 13, 470, 294);
  return true;
}

int CAbout::ReadAppVersion(const char* iniPath, char* out) {
  return lst::ReadIniValue(iniPath, "LST", "AppVersion", out);
}

bool CAbout::ReadInstallFolder(char* out) {
  std::string folder;
  // Rejects a location of 260 characters or more, so the location and its terminator fit the
  // caller's 260-byte buffer.
  if (!lst::ReadInstallLocation(folder) || folder.size() >= 260) return false;
  std::memcpy(out, folder.c_str(), folder.size() + 1);
  return true;
}

void CAbout::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  DrawLogo(dc);
}

void CAbout::DrawLogo(wxDC& dc) {
  if (m_szLogoFile[0] == '\0') return;
  std::string path = InstallFolder() + m_szLogoFile;
  wxBitmap logo;
  if (!wxFileExists(wxString::FromUTF8(path.c_str())) ||
      !logo.LoadFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_ANY))
    return;
  // Draws only the top 27 rows of the logo, at (13, 27), with white as the transparent colour.
  int height = std::min(logo.GetHeight(), 27);
  DrawTransparentBitmap(this, dc, 13, 27, logo.GetWidth(), height, logo, 0, 0, *wxWHITE);
}

void DrawTransparentBitmap(wxWindow*, wxDC& dc, int x, int y, int width, int height,
                           const wxBitmap& bitmap, int sx, int sy, const wxColour& transparent) {
  if (!bitmap.IsOk() || width <= 0 || height <= 0) return;
  // Clips the width and height to what lies inside the bitmap from (sx, sy). For example, width
  // 120 on a 100-pixel logo from sx 0 takes 100.
  wxBitmap part = bitmap.GetSubBitmap(
      wxRect(sx, sy, std::min(width, bitmap.GetWidth() - sx), std::min(height, bitmap.GetHeight() - sy)));
  // The part gets its own mask, so DrawBitmap with useMask true leaves out the transparent colour.
  part.SetMask(new wxMask(part, transparent));
  dc.DrawBitmap(part, x, y, true);
}

// --- the window's command ---

void CLSTDialog::OnAbout(wxCommandEvent&) {
  // Shows a modal box with no parent, and only when its texts loaded.
  CAbout about(nullptr);
  if (about.OnInitDialog()) about.ShowModal();
}

}  // namespace lst::core
