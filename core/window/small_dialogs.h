// The progress dialogs of the delete, CSV export and CSV import workers, and the
// About box.
#pragma once
#include <wx/bitmap.h>
#include <wx/dialog.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/wintypes.h"

class wxGauge;
class wxStaticText;

namespace lst::core {

// A modeless progress dialog.  The starting command disables the main window
// and shows the dialog; Cancel, the close box and the worker's close request
// set m_bCancel, hide the dialog and enable the main window again.
class CProgressDialog : public wxDialog {
 public:
  struct Texts {
    unsigned title, text, text2;  // text2 0: none
    const char* noModuleCaption;  // null: a box with no caption
    const char* noStringText;
    int icon;
    bool gauge;
  };
  CProgressDialog(int templateId, const Texts& texts);
  // Creates the dialog with parent as its owner, runs the initialisation and
  // shows it; false when the initialisation failed.
  bool CreateModeless(wxWindow* parent);
  bool OnInitDialog();
  // The folder of the viewer library; false when it cannot be had.
  virtual bool GetModuleFolder();
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  // Any thread: asks the dialog to close (the worker's end, normal or not).
  void RequestClose();
  // Any thread: the progress bar.
  void SetRange(int range);
  void SetProgress(int value);
  // wx thread: the bar's position now (within its range).
  void SetProgressNow(int value);

  std::atomic<uint8_t> m_bCancel{0};
  char m_szModuleFolder[260] = {};
  std::string m_strFilePath;
  wxStaticText* m_text = nullptr;
  wxGauge* m_progress = nullptr;

 protected:
  void EndProgress();
  Texts texts_;
  int templateId_;
};

class CLSTDeleting : public CProgressDialog {
 public:
  CLSTDeleting();
};

class CLSTExport : public CProgressDialog {
 public:
  CLSTExport();
  std::atomic<int32_t> m_nRecordCount{0};
};

class CLSTImport : public CProgressDialog {
 public:
  CLSTImport();
};

// The About box: product, application version, language module version, logo.
class CAbout : public wxDialog {
 public:
  explicit CAbout(wxWindow* parent = nullptr);
  bool OnInitDialog();
  void OnPaint(wxPaintEvent& event);
  void DrawLogo(wxDC& dc);
  // 0 read, 2 file missing, 13 section or key missing or empty.
  static int ReadAppVersion(const char* iniPath, char* out);
  static bool ReadInstallFolder(char* out);
  // The language module's folder (the viewer library's).
  virtual std::string LanguageFolder();

  wxStaticText* m_version = nullptr;
  wxStaticText* m_versionValue = nullptr;
  char m_szLogoFile[256] = {};
};

// Draws width x height pixels of bitmap from (sx, sy) at (x, y), leaving out
// every pixel of the transparent colour.
void DrawTransparentBitmap(wxWindow* window, wxDC& dc, int x, int y, int width, int height,
                           const wxBitmap& bitmap, int sx, int sy, const wxColour& transparent);

}  // namespace lst::core
