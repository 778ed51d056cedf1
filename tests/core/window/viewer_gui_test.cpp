// The main window through the library's exports: start-up and its early exits,
// the close paths, the announcement in the registry and the single instance.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "common/langmodule.h"
#include "common/ui/owner.h"
#include "common/ui/wxstart.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/core/window/window_script.h"
#include "tests/harness/harness.h"
#include "tests/ui/ui_test_support.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;
using lst::test::BoxRecorder;
using lst::test::Command;
using lst::test::Script;
using lst::test::Wait;

namespace {

using OpenFn = int (*)(const char*, unsigned, const char*);
using OpenNewFn = int (*)(const char*, unsigned, const char*, int, int);
using OpenSuccessFn = int (*)(const char*, unsigned, const char*, int, int, uint32_t);

constexpr int kCmdCancel = 2;
constexpr int kCmdExit = 32783;

class ViewerWindowTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    ASSERT_TRUE(lst::ui::EnsureWx());
    core_ = LoadLibrary((common_ + "/lstcore.so").c_str());
    ASSERT_NE(core_, nullptr);
    open_ = GetProc<OpenFn>(core_, "OpenAddressViewer");
    openNew_ = GetProc<OpenNewFn>(core_, "OpenAddressViewerNew");
    openSuccess_ = GetProc<OpenSuccessFn>(core_, "OpenAddressViewerSuccess");
    lang_ = lst::LoadLanguageModule(common_);
    ASSERT_NE(lang_, nullptr);
    resultPath_ = profile_ + "/result.dat";
  }
  void TearDown() override {
    if (lang_ != nullptr) FreeLibrary(lang_);
    if (core_ != nullptr) FreeLibrary(core_);
    ListaraTest::TearDown();
  }
  std::string Str(unsigned id) { return lst::ReadLangString(lang_, id); }
  std::string Announce() { return Str(516) + "\\AddressBook"; }
  std::string Sticky() { return Str(517) + "\\Stickiness"; }

  bool HasValue(const std::string& path, const char* name, std::string* bytes = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    DWORD type = 0, size = 0;
    bool found = RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    if (found && bytes != nullptr) {
      bytes->resize(size);
      RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes->data()), &size);
    }
    RegCloseKey(key);
    return found;
  }
  void WriteText(const std::string& path, const char* name, const std::string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              (LONG)ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
  }
  // A window rectangle as the close stores it, with its check value.
  void StoreRect(long long left, long long top, long long right, long long bottom) {
    WriteText(Sticky(), "LSTDialogLeft", std::to_string(left));
    WriteText(Sticky(), "LSTDialogTop", std::to_string(top));
    WriteText(Sticky(), "LSTDialogRight", std::to_string(right));
    WriteText(Sticky(), "LSTDialogBottom", std::to_string(bottom));
    WriteText(Sticky(), "LSTDialogCheck", std::to_string((left + top + right + bottom) * 2 / 6));
  }
  void WriteDword(const std::string& path, const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              (LONG)ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }

  HMODULE core_ = nullptr;
  HMODULE lang_ = nullptr;
  OpenFn open_ = nullptr;
  OpenNewFn openNew_ = nullptr;
  OpenSuccessFn openSuccess_ = nullptr;
  std::string resultPath_;
};

// The window, or the whole screen to show where the window is.
void SaveScreenshot(wxFrame* frame, const std::string& file, bool wholeScreen = false) {
  fs::create_directories(fs::path(file).parent_path());
  frame->Raise();
  frame->Update();
  wxRect r = wholeScreen ? wxRect(wxPoint(0, 0), wxGetDisplaySize()) : frame->GetScreenRect();
  wxBitmap shot(r.GetWidth(), r.GetHeight());
  wxScreenDC screen;
  wxMemoryDC mem(shot);
  mem.Blit(0, 0, r.GetWidth(), r.GetHeight(), &screen, r.GetX(), r.GetY());
  mem.SelectObject(wxNullBitmap);
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  shot.SaveFile(wxString::FromUTF8(file.c_str()), wxBITMAP_TYPE_PNG);
}

TEST_F(ViewerWindowTest, PlainStartAnnouncesRestoresAndClosesByTheCloseBox) {
  BoxRecorder rec;
  // A stored rectangle and a hidden tool bar.
  std::string data = profile_ + "/" + Str(506);
  lst::test::WriteFile(data + "/LSTFaxSNMPLog.dat", "old line\n");
  StoreRect(120, 80, 820, 620);
  WriteText(Sticky(), "ToolBar", "1");

  std::string clsid, title;
  wxRect placed;
  wxString shownTitle;
  Script script({Wait(300), [&](wxFrame* f) {
                   HasValue(Announce(), "CLSID", &clsid);
                   HasValue(Announce(), "WndTitle", &title);
                   placed = f->GetRect();
                   shownTitle = f->GetTitle();
                   SaveScreenshot(f, std::string(VIEWER_ARTEFACTS) + "/viewer.png");
                   f->Close();
                   return true;
                 }});
  EXPECT_EQ(open_("", 0, ""), 1);
  EXPECT_TRUE(script.finished());
  EXPECT_TRUE(rec.boxes.empty()) << rec.boxes[0].text;

  EXPECT_EQ(clsid, std::string("{3B9D4E21-6A07-4f5c-8E12-A7C05D3F9B64}") + '\0');
  EXPECT_EQ(title, Str(259) + '\0');
  EXPECT_EQ(shownTitle.ToStdString(), Str(259));
  EXPECT_EQ(placed, wxRect(120, 80, 700, 540));
  // Gone after the close; the settings of the start and the close are there.
  EXPECT_FALSE(HasValue(Announce(), "CLSID"));
  EXPECT_FALSE(HasValue(Announce(), "WndTitle"));
  EXPECT_EQ(fs::file_size(data + "/LSTFaxSNMPLog.dat"), 0u);
  std::string settings = Str(517);
  for (const std::string& name : {std::string("UseConfigFile"), std::string("EnableLog"),
                                  std::string("FTPContact"), std::string("FTPGroup"),
                                  std::string("DataSourceValue"), Str(602)})
    EXPECT_TRUE(HasValue(settings, name.c_str())) << name;
  std::string bar;
  ASSERT_TRUE(HasValue(Sticky(), "ToolBar", &bar));
  EXPECT_EQ(bar, std::string("1\0\0\0\0\0\0\0", 8));  // still hidden
  ASSERT_TRUE(HasValue(Sticky(), "StatusBar", &bar));
  EXPECT_EQ(bar, std::string("2\0\0\0\0\0\0\0", 8));
  EXPECT_TRUE(HasValue(Str(518), "SortingField"));
  EXPECT_TRUE(HasValue(Sticky(), "LSTDialogCheck"));
}

// What a calling program does with Xlib alone: the top-level window whose
// WM_CLASS instance name is the class it read from "CLSID".
lst::x11::WindowId FindByClass(Display* d, const std::string& resName) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  lst::x11::WindowId found = 0;
  lst::x11::ErrorTrap trap(d);  // a window may go away meanwhile
  XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n);
  for (unsigned i = 0; i < n && found == 0; ++i) {
    XClassHint hint{};
    if (XGetClassHint(d, kids[i], &hint)) {
      if (hint.res_name && resName == hint.res_name) found = kids[i];
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
  }
  if (kids) XFree(kids);
  return found;
}

TEST_F(ViewerWindowTest, CallerWindowOwnsTheViewerWhichCarriesItsClass) {
  std::unique_ptr<lst::test::ChildProcess> program;
  lst::x11::WindowId foreign =
      lst::test::StartTestCaller(TESTCALLER_PROGRAM, "Fax Job", temp_ + "/caller.log", program);
  ASSERT_NE(foreign, 0u);
  lst::x11::X11Session x;
  auto* ours = new wxFrame(nullptr, wxID_ANY, "Our caller");
  ours->Show();
  lst::x11::WindowId oursId = lst::ui::WindowIdOf(lst::ui::HandleOf(ours));

  struct Case {
    const char* what;
    lst::x11::WindowId parent;
    lst::x11::WindowId transientFor;
    wxWindow* wxParent;
  } cases[] = {{"another program's window", foreign, foreign, nullptr},
               {"a window of this process", oursId, 0, ours},
               {"no window", 0x7ffffff, 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoxRecorder rec;
    lst::x11::WindowId window = 0, byClass = 0, transientFor = 1;
    wxWindow* wxParent = nullptr;
    Script script({[&](wxFrame* f) {
      window = lst::ui::WindowIdOf(lst::ui::HandleOf(f));
      transientFor = x.TransientFor(window);
      wxParent = f->GetParent();
      std::string clsid;
      HasValue(Announce(), "CLSID", &clsid);
      byClass = FindByClass(x.display(), clsid.c_str());
      Command(f, kCmdCancel);
      return true;
    }});
    EXPECT_EQ(openSuccess_("Caller", 10, resultPath_.c_str(), 1, 1, c.parent), 1);
    EXPECT_TRUE(script.finished());
    EXPECT_NE(window, 0u);
    EXPECT_EQ(byClass, window);
    EXPECT_EQ(transientFor, c.transientFor);
    EXPECT_EQ(wxParent, c.wxParent);
  }
  ours->Destroy();
}

TEST_F(ViewerWindowTest, ARectangleOutOfSightIsCentred) {
  BoxRecorder rec;
  StoreRect(5000, 4000, 5700, 4540);
  wxRect placed;
  Script script({Wait(300), [&](wxFrame* f) {
                   placed = f->GetRect();
                   SaveScreenshot(f, std::string(VIEWER_ARTEFACTS) + "/viewer-centred.png", true);
                   f->Close();
                   return true;
                 }});
  EXPECT_EQ(open_("", 0, ""), 1);
  EXPECT_TRUE(script.finished());
  // The test display is 1280 x 1024.
  EXPECT_EQ(placed, wxRect((1280 - 700) / 2, (1024 - 540) / 2, 700, 540));
}

// What the close box does: WM_DELETE_WINDOW from the window manager.
void AskToClose(wxFrame* f) {
  lst::x11::X11Session x;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = lst::ui::WindowIdOf(lst::ui::HandleOf(f));
  ev.xclient.message_type = XInternAtom(x.display(), "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(x.display(), "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(x.display(), ev.xclient.window, False, NoEventMask, &ev);
  XFlush(x.display());
}

// A stored rectangle far larger than any monitor is restored at most as the
// work area (the display is 1280 x 1024), and the close box still ends the window.
TEST_F(ViewerWindowTest, ARectangleLargerThanTheScreenFitsIt) {
  BoxRecorder rec;
  StoreRect(0, 1, 99999999, 99999999);
  wxRect placed;
  bool asked = false;
  Script script({Wait(300), [&](wxFrame* f) {
                   placed = f->GetRect();
                   if (placed.width <= 1280 && placed.height <= 1024) {
                     AskToClose(f);
                     asked = true;
                   } else {
                     f->Close();
                   }
                   return true;
                 }});
  EXPECT_EQ(open_("", 0, ""), 1);
  EXPECT_TRUE(script.finished());
  EXPECT_TRUE(asked);
  EXPECT_EQ(placed, wxRect(0, 0, 1280, 1024));
  EXPECT_FALSE(HasValue(Announce(), "CLSID"));
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(ViewerWindowTest, WithoutPrinterEscapeAndCancelDoNothingExitCloses) {
  BoxRecorder rec;
  bool openAfterCancel = false;
  Script script({[&](wxFrame* f) {
                   Command(f, kCmdCancel);
                   wxCommandEvent button(wxEVT_BUTTON, 3035);
                   f->GetEventHandler()->ProcessEvent(button);
                   openAfterCancel = f->IsShown() && HasValue(Announce(), "CLSID");
                   return true;
                 },
                 [&](wxFrame* f) {
                   Command(f, kCmdExit);
                   return true;
                 }});
  EXPECT_EQ(open_("", 0, ""), 1);
  EXPECT_TRUE(openAfterCancel);
  EXPECT_FALSE(HasValue(Announce(), "CLSID"));
}

// Another process holds the registry while the window closes: each write waits
// at most 3 s.  After the first failure the announcement is still withdrawn;
// there is one message in all.
TEST_F(ViewerWindowTest, ARegistryHeldByAnotherProcessAtTheClose) {
  struct Case {
    const char* what;
    bool releasedAtTheMessage;  // the other process lets go while the message shows
  } cases[] = {{"held throughout", false}, {"let go at the message", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoxRecorder rec;
    std::unique_ptr<lst::test::HiveWriteLock> lock;
    if (c.releasedAtTheMessage) rec.onShow = [&](const BoxRecorder::Box&) { lock.reset(); };
    std::chrono::steady_clock::time_point closing;
    Script script({[&](wxFrame* f) {
      lock = std::make_unique<lst::test::HiveWriteLock>();
      EXPECT_TRUE(lock->held());
      closing = std::chrono::steady_clock::now();
      f->Close();
      return true;
    }});
    EXPECT_EQ(open_("", 0, ""), 1);
    auto took = std::chrono::steady_clock::now() - closing;
    lock.reset();
    EXPECT_TRUE(script.finished());
    // The view state's write and the announcement's.
    EXPECT_LT(took, std::chrono::seconds(12));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, Str(342));
    EXPECT_EQ(rec.boxes[0].caption, Str(574));
    EXPECT_EQ(rec.boxes[0].flags, MB_ICONEXCLAMATION);
    EXPECT_EQ(HasValue(Announce(), "CLSID"), !c.releasedAtTheMessage);
    EXPECT_EQ(HasValue(Str(518), "SortingField"), c.releasedAtTheMessage);
  }
}

TEST_F(ViewerWindowTest, EndOfSessionClosesTheWindow) {
  BoxRecorder rec;
  Script script({[&](wxFrame*) {
    wxCloseEvent query(wxEVT_QUERY_END_SESSION);
    query.SetCanVeto(true);
    wxTheApp->SafelyProcessEvent(query);
    EXPECT_FALSE(query.GetVeto());
    return true;
  }});
  EXPECT_EQ(open_("", 0, ""), 1);
  EXPECT_TRUE(script.finished());
  EXPECT_FALSE(HasValue(Announce(), "CLSID"));
  EXPECT_TRUE(HasValue(Sticky(), "ListIconMenu"));
}

TEST_F(ViewerWindowTest, CallerStartKeepsScratchFilesWhileOpenAndCancelCloses) {
  BoxRecorder rec;
  bool scratchWhileOpen = false;
  bool destinationArea = true;
  Script script({[&](wxFrame* f) {
    scratchWhileOpen =
        fs::exists(profile_ + "/TempSel.dat") && fs::exists(profile_ + "/TempGrpSel.dat");
    destinationArea = f->FindWindow(3031) != nullptr;
    Command(f, kCmdCancel);
    return true;
  }});
  EXPECT_EQ(open_("Caller", 10, resultPath_.c_str()), 1);
  EXPECT_TRUE(script.finished());
  EXPECT_TRUE(scratchWhileOpen);
  EXPECT_FALSE(destinationArea);  // not in selection mode
  EXPECT_FALSE(fs::exists(profile_ + "/TempSel.dat"));
  EXPECT_FALSE(fs::exists(profile_ + "/TempGrpSel.dat"));
  EXPECT_FALSE(HasValue(Announce(), "CLSID"));
}

TEST_F(ViewerWindowTest, SelectionModeShowsTheDestinationAreaAsAllowed) {
  BoxRecorder rec;
  bool area = false, faxEnabled = false, mailEnabled = true;
  Script script({[&](wxFrame* f) {
    area = f->FindWindow(3031) != nullptr && f->FindWindow(3030) != nullptr;
    if (wxWindow* b = f->FindWindow(3038)) faxEnabled = b->IsEnabled();
    if (wxWindow* b = f->FindWindow(3047)) mailEnabled = b->IsEnabled();
    Command(f, kCmdCancel);
    return true;
  }});
  EXPECT_EQ(openNew_("Caller", 10, resultPath_.c_str(), 1, 0), 1);
  EXPECT_TRUE(script.finished());
  EXPECT_TRUE(area);
  EXPECT_TRUE(faxEnabled);
  EXPECT_FALSE(mailEnabled);
  std::string value;
  EXPECT_TRUE(HasValue(Str(517), "DestinationSelection", &value));
}

TEST_F(ViewerWindowTest, StartUpEndsEarlyWithItsMessage) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    unsigned message;  // 0: the SNMP v3 module box
    const char* printer;
  };
  std::string device = Str(515);
  std::vector<Case> cases = {
      {"v3 module missing",
       [&] {
         WriteText(device, "Last Selected SNMP Version", "V3");
         WriteText(device, "IDFilePath", "/x/id");
         fs::remove(fs::path(common_) / Str(12001));
       },
       0, ""},
      {"data folder blocked", [&] { lst::test::WriteFile(profile_ + "/" + Str(506), "x"); }, 101,
       ""},
      {"manager library missing",
       [&] {
         WriteDword(Str(517), "UseConfigFile", 1);
         fs::remove(fs::path(common_) / Str(583));
       },
       335, ""},
      {"scratch file blocked", [&] { fs::create_directories(profile_ + "/TempSel.dat"); }, 344,
       "Caller"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegDeleteTree(HKEY_CURRENT_USER, "Software");
    c.arrange();
    BoxRecorder rec;
    bool shown = false;
    Script watch({[&](wxFrame*) { return shown = true; }});
    EXPECT_EQ(open_(c.printer, 5, resultPath_.c_str()), 1);
    EXPECT_FALSE(shown);
    ASSERT_EQ(rec.boxes.size(), 1u);
    if (c.message == 0) {
      EXPECT_EQ(rec.boxes[0].text, Str(597));
      EXPECT_EQ(rec.boxes[0].flags, MB_ICONERROR | MB_TASKMODAL);
    } else {
      EXPECT_EQ(rec.boxes[0].text, Str(c.message));
      EXPECT_EQ(rec.boxes[0].caption, Str(574));
      EXPECT_EQ(rec.boxes[0].flags, MB_ICONERROR);
    }
    EXPECT_NE(rec.boxes[0].owner, nullptr);
    // A window that never opened is not announced.
    EXPECT_FALSE(HasValue(Announce(), "CLSID"));
    fs::remove_all(profile_ + "/TempSel.dat");
    fs::remove_all(profile_ + "/" + Str(506));
    lst::test::WriteFile(common_ + "/" + Str(12001), "");
  }
}

TEST_F(ViewerWindowTest, SecondStartFromAnotherProcessBringsTheWindowToTheFront) {
  std::string report = root_ + "/report";
  fs::create_directories(report);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(VIEWER_RUNNER, VIEWER_RUNNER, common_.c_str(), report.c_str(), (char*)nullptr);
    _exit(127);
  }
  // The runner ends when the test is done with it.
  struct Closer {
    std::string file;
    pid_t child;
    ~Closer() {
      if (child <= 0) return;
      lst::test::WriteFile(file, "close\n");
      waitpid(child, nullptr, 0);
    }
  } closer{report + "/close", child};
  auto waitFor = [&](const std::string& file, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return fs::exists(file);
  };
  ASSERT_TRUE(waitFor(report + "/ready", lst::test::kReadyWaitMs));
  EXPECT_TRUE(HasValue(Announce(), "CLSID"));

  BoxRecorder rec;
  bool openedHere = false;
  Script guard({[&](wxFrame* f) {  // no window may open in this process
    openedHere = true;
    Command(f, kCmdExit);
    return true;
  }});
  // With a caller's printer: the message, and the running window stays hidden.
  EXPECT_EQ(open_("Caller", 5, resultPath_.c_str()), 1);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, Str(545));
  EXPECT_EQ(openNew_("Caller", 5, resultPath_.c_str(), 1, 1), 1);
  EXPECT_EQ(rec.boxes.size(), 2u);
  // The caller's window owns the box.
  EXPECT_EQ(openSuccess_("Caller", 5, resultPath_.c_str(), 1, 1, 0x2a00007), 0);
  ASSERT_EQ(rec.boxes.size(), 3u);
  EXPECT_EQ(rec.boxes[2].owner, lst::ui::ToHandle(0x2a00007));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(report + "/raised"));

  // A plain start brings it to the front.  The start waits only briefly for the
  // running window's answer, which a busy machine may not give in time: the user
  // starts it again.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(lst::test::kReadyWaitMs);
  do {
    EXPECT_EQ(open_("", 0, ""), 1);
  } while (!waitFor(report + "/raised", 1000) && std::chrono::steady_clock::now() < until);
  EXPECT_TRUE(fs::exists(report + "/raised"));
  lst::test::WriteFile(closer.file, "close\n");
  closer.child = -1;
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_FALSE(openedHere);
  EXPECT_FALSE(HasValue(Announce(), "CLSID"));
}

}  // namespace
