// What the editor tests share: wx, the language module, recorded boxes, the
// per-user settings and the configuration file, and screenshots.
#pragma once
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>
#include <wx/toplevel.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "common/langmodule.h"
#include "common/ui/wxstart.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/harness/harness.h"

namespace lst::test {

template <class Base>
class EditorTestOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ASSERT_TRUE(lst::ui::EnsureWx());
    lang_ = lst::LoadLanguageModule(this->common_);
    ASSERT_NE(lang_, nullptr);
  }
  void TearDown() override {
    wxTheApp->ProcessPendingEvents();
    cp_.reset();
    if (lang_) FreeLibrary(lang_);
    Base::TearDown();
  }
  // The ANSI code page for the rest of the test.
  void Cp(int codePage) {
    cp_.reset();
    cp_.emplace(codePage);
  }
  std::string Str(unsigned id) { return lst::ReadLangString(lang_, id); }
  wxString WStr(unsigned id) { return wxString::FromUTF8(lst::cp::AnsiToUtf8(Str(id))); }
  void SetDword(const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, Str(517).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  bool GetDword(const char* name, DWORD* value) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, Str(517).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    DWORD size = sizeof *value, type = 0;
    LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
  }
  // The configuration file with these elements (name, text) and UseConfigFile 1.
  void UseConfig(const std::string& body) {
    WriteFile(this->install_ + "/" + Str(569), "<?xml version=\"1.0\"?><Config>" + body + "</Config>");
    SetDword("UseConfigFile", 1);
  }
  // A help book (zip with a project file) whose page answers context id.
  static void WriteHelpBook(const std::string& path, int context) {
    wxFFileOutputStream file(wxString::FromUTF8(path));
    wxZipOutputStream zip(file);
    zip.PutNextEntry("book.hhp");
    std::string hhp = "[OPTIONS]\nTitle=Help\nDefault topic=page.htm\n\n[FILES]\npage.htm\n\n"
                      "[MAP]\n#define IDH_PAGE " + std::to_string(context) +
                      "\n\n[ALIAS]\nIDH_PAGE=page.htm\n";
    zip.Write(hhp.data(), hhp.size());
    zip.PutNextEntry("page.htm");
    std::string page = "<html><body><h1>Contact</h1></body></html>";
    zip.Write(page.data(), page.size());
    zip.Close();
  }
  static void Pump(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) {
      wxTheApp->Yield(true);
      wxMilliSleep(5);
    }
  }
  // Saves the window as a PNG when LISTARA_SCREENSHOT_DIR is set.
  static void Screenshot(wxTopLevelWindow* window, const std::string& name) {
    const char* dir = std::getenv("LISTARA_SCREENSHOT_DIR");
    if (!dir) return;
    window->Show();
    window->Raise();
    Pump(60);
    wxRect r = window->GetScreenRect();
    std::string file = std::string(dir) + "/" + name + ".png";
    std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x" +
                      std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                      std::to_string(r.y) + " " + file + " 2>/dev/null";
    if (std::system(cmd.c_str()) == 0) return;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxBitmap shot(r.width, r.height);
    wxMemoryDC mem(shot);
    wxScreenDC screen;
    mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    mem.SelectObject(wxNullBitmap);
    shot.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
  }

  HMODULE lang_ = nullptr;
  BoxRecorder boxes_;
  std::optional<CodePageScope> cp_;
};

using EditorTest = EditorTestOn<ListaraTest>;

}  // namespace lst::test
