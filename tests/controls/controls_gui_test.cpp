// The splitter bar dragged in a window, and the banded list as it appears on
// the screen.
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <chrono>
#include <cstring>

#include "common/controls/colored_list.h"
#include "common/controls/splitter.h"
#include "common/langmodule.h"
#include "common/ui/dispatch.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/harness/harness.h"
#include "tests/ui/ui_test_support.h"

using namespace lst::controls;

namespace {

// Overrides LoadModuleFolder to put the given folder into m_szModuleFolder and report 0. store
// goes to CLSTSplitterControl; a bar built with false is used as one whose window stores no
// offsets.
class TestBar : public CLSTSplitterControl {
 public:
  TestBar(const std::string& folder, bool store) : CLSTSplitterControl(store), folder_(folder) {}
  int LoadModuleFolder() override {
    std::strcpy(m_szModuleFolder, folder_.c_str());
    return 0;
  }

 private:
  std::string folder_;
};

// Runs a real event loop for a while, so that the windows paint.
void Settle(int ms = 150) {
  wxGUIEventLoop loop;
  wxTimer timer;
  // The one-shot timer ends the loop after ms milliseconds; until then, pending paint and timer
  // events are handled.
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.ScheduleExit(); });
  timer.StartOnce(ms);
  loop.Run();
}

void Mouse(wxWindow* w, wxEventType type, wxPoint inWindow) {
  wxMouseEvent e(type);
  e.SetPosition(inWindow);
  e.SetEventObject(w);
  // Motion events leave the button state unset, a press marks the left button down and a release
  // clears it. ProcessEvent runs the handlers at once, not through the event queue.
  if (type != wxEVT_MOTION) e.SetLeftDown(type == wxEVT_LEFT_DOWN);
  w->GetEventHandler()->ProcessEvent(e);
}

class ControlsGuiTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    // Each test gets a 600×400 frame that is shown and painted before any control is added.
    lst::test::StartWxForTest();
    frame_ = new wxFrame(nullptr, wxID_ANY, "bars", wxPoint(0, 0), wxSize(600, 400));
    panel_ = new wxPanel(frame_);
    frame_->Show();
    Settle();
    panel_->Bind(wxEVT_COMMAND_MENU_SELECTED, [](wxCommandEvent&) {});
    // Every lstEVT_BAR_MOVED reaching the panel is recorded as its id and its int, which the tests
    // check as the bar and its move.
    panel_->Bind(lstEVT_BAR_MOVED, [this](wxCommandEvent& e) {
      notices_.push_back({e.GetId(), e.GetInt()});
    });
  }
  void TearDown() override {
    // Destroy defers the deletion of a top-level window, so the loop runs briefly to let it finish
    // before the next test.
    frame_->Destroy();
    Settle(50);
    ListaraTest::TearDown();
  }
  std::string Stored(const char* name) {
    HMODULE lang = lst::LoadLanguageModule(common_);
    std::string path = lst::ReadLangString(lang, 519);
    FreeLibrary(lang);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return "<no key>";
    char buf[64] = {};
    DWORD size = sizeof buf, type = 0;
    LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return "<none>";
    EXPECT_EQ(size, 8u);
    return buf;
  }
  // Presses at the bar's middle, moves by (dx, dy) in steps, releases elsewhere.
  void Drag(wxWindow* bar, int dx, int dy, int paintsBefore = -1) {
    wxPoint mid(bar->GetSize().x / 2, bar->GetSize().y / 2);
    Mouse(bar, wxEVT_LEFT_DOWN, mid);
    // Four motion events at quarter steps, each followed by a short settle, give the event loop
    // time between moves.
    for (int i = 1; i <= 4; ++i) {
      Mouse(bar, wxEVT_MOTION, mid + wxPoint(dx * i / 4, dy * i / 4));
      Settle(30);
    }
    // When paintsBefore is given, no paint handler bound by the test may have run during the drag.
    if (paintsBefore >= 0) {
      EXPECT_EQ(paints_, paintsBefore) << "repainted during the drag";
    }
    // Setting LISTARA_DRAG_SHOT to a file name saves the top-left 600×400 of the screen as a PNG
    // while the button is still down.
    if (const char* shot = std::getenv("LISTARA_DRAG_SHOT")) {  // a look at the feedback line
      wxScreenDC screen;
      wxBitmap bmp(600, 400);
      wxMemoryDC mem(bmp);
      mem.Blit(0, 0, 600, 400, &screen, 0, 0);
      mem.SelectObject(wxNullBitmap);
      wxInitAllImageHandlers();
      bmp.SaveFile(shot, wxBITMAP_TYPE_PNG);
    }
    // The release point lies at three times the delta. In the tests below, the results match the
    // last motion, not this point.
    Mouse(bar, wxEVT_LEFT_UP, mid + wxPoint(dx * 3, dy * 3));
  }
  wxFrame* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
  std::vector<std::pair<int, int>> notices_;
  int paints_ = 0;
};

TEST_F(ControlsGuiTest, DraggedBarsMoveStoreAndNotify) {
  // Two plain windows on either side of the bar; their paint handlers, like the panel's, count
  // paints.
  auto* tree = new wxWindow(panel_, wxID_ANY, wxPoint(10, 10), wxSize(150, 300));
  auto* list = new wxWindow(panel_, wxID_ANY, wxPoint(165, 10), wxSize(300, 300));
  for (wxWindow* w : {static_cast<wxWindow*>(panel_), tree, list})
    w->Bind(wxEVT_PAINT, [this, w](wxPaintEvent&) {
      wxPaintDC dc(w);
      ++paints_;
    });
  auto* vbar = new TestBar(common_, true);
  // The bar starts 30 to the right of the given rect's left edge, so x = 160 + 30 = 190; it is 5
  // wide and 300 high.
  ASSERT_EQ(vbar->CreateBar(0, {160, 10, 165, 310}, panel_, kTreeBarId, 30), 1);
  EXPECT_EQ(vbar->GetRect(), wxRect(190, 10, 5, 300));
  vbar->SetDragRange(100, 20, -1, 0);
  auto* hbar = new TestBar(common_, true);
  // A 20×20 rect gives a bar 5 high, which is then dragged up and down.
  ASSERT_EQ(hbar->CreateBar(0, {10, 320, 30, 340}, panel_, kAreaBarId, 0), 1);  // square
  EXPECT_EQ(hbar->GetRect().height, 5);
  hbar->SetDragRange(10, 10, -1, 0);
  Settle();
  // Paints from setting up are not counted, so the first drag's check starts at zero.
  paints_ = 0;

  // Within range: 10 to the right, the bar and the stored offset follow.
  Drag(vbar, 10, 0, 0);
  // The start offset 30 plus the move of 10 is stored as 40, and the notice carries the move of
  // 10.
  EXPECT_EQ(Stored("SplitOffset"), "40");
  EXPECT_EQ(vbar->GetRect().x, 200);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0], std::make_pair(kTreeBarId, 10));

  // Beyond the range: dropped at the limit (middle at creation 192 + 20).
  Drag(vbar, 80, 0);
  EXPECT_EQ(vbar->GetRect().x + 2, 212);
  // The stored offset is 30 + 20 = 50.
  EXPECT_EQ(Stored("SplitOffset"), "50");
  // A press and release without movement: delta 0, the offset stored again.
  Drag(vbar, 0, 0);
  EXPECT_EQ(notices_.back(), std::make_pair(kTreeBarId, 0));
  EXPECT_EQ(Stored("SplitOffset"), "50");

  Drag(hbar, 0, -30);  // clamped to 10 above
  // The horizontal bar started at offset 0, so its stored offset is the clamped move, -10.
  EXPECT_EQ(Stored("SplitOffset3"), "-10");
  EXPECT_EQ(notices_.back(), std::make_pair(kAreaBarId, -10));
}

TEST_F(ControlsGuiTest, SilentBarsStoreNothingButStillMoveAndNotify) {
  auto* dest = new TestBar(common_, true);
  ASSERT_EQ(dest->CreateBar(0, {200, 10, 201, 300}, panel_, kDestinationBarId, 0), 1);
  dest->SetDragRange(50, 50, -1, 0);
  // With m_bSaveAllowed cleared, the bar moves and notifies but writes no key. Once it is set
  // again, the stored offset is 20 + 5 = 25, so the unsaved move still counts.
  dest->m_bSaveAllowed = 0;
  Drag(dest, 20, 0);
  EXPECT_EQ(Stored("SplitOffset2"), "<no key>");
  EXPECT_EQ(notices_.size(), 1u);
  dest->m_bSaveAllowed = 1;
  Drag(dest, 5, 0);
  EXPECT_EQ(Stored("SplitOffset2"), "25");

  // A bar of a window that stores no offsets.
  auto* quiet = new TestBar(common_, false);
  ASSERT_EQ(quiet->CreateBar(0, {10, 300, 400, 301}, panel_, kAreaBarId, 0), 1);
  quiet->SetDragRange(50, 50, -1, 0);
  Drag(quiet, 0, 20);
  EXPECT_EQ(Stored("SplitOffset3"), "<none>");
  // The bar moved 20 down from 300 although no SplitOffset3 value was written. Notices now number
  // three, one per drag in this test.
  EXPECT_EQ(quiet->GetRect().y, 320);
  EXPECT_EQ(notices_.size(), 3u);
}

TEST_F(ControlsGuiTest, LostCaptureEndsTheDragWithoutAMove) {
  auto* bar = new TestBar(common_, true);
  ASSERT_EQ(bar->CreateBar(0, {200, 10, 201, 300}, panel_, kTreeBarId, 0), 1);
  bar->SetDragRange(50, 50, -1, 0);
  wxRect before = bar->GetRect();
  // A press and a move as in a drag, then the capture is taken away and the capture-lost event is
  // sent by hand. The release that follows must change nothing.
  Mouse(bar, wxEVT_LEFT_DOWN, {2, 100});
  Mouse(bar, wxEVT_MOTION, {30, 100});
  if (bar->HasCapture()) bar->ReleaseMouse();
  wxMouseCaptureLostEvent lost(bar->GetId());
  lost.SetEventObject(bar);
  bar->GetEventHandler()->ProcessEvent(lost);
  Mouse(bar, wxEVT_LEFT_UP, {30, 100});
  EXPECT_EQ(bar->GetRect(), before);
  EXPECT_TRUE(notices_.empty());
  EXPECT_EQ(Stored("SplitOffset"), "<no key>");
}

// --- the banded list on the screen ---

wxColour ScreenPixel(wxWindow* w, wxPoint p) {
  // Copies the screen pixel under client point p into a 1×1 bitmap and reads its colour, so the
  // window must already have painted.
  wxPoint s = w->ClientToScreen(p);
  wxScreenDC screen;
  wxBitmap bmp(1, 1);
  wxMemoryDC mem(bmp);
  mem.Blit(0, 0, 1, 1, &screen, s.x, s.y);
  mem.SelectObject(wxNullBitmap);
  wxImage img = bmp.ConvertToImage();
  return wxColour(img.GetRed(0, 0), img.GetGreen(0, 0), img.GetBlue(0, 0));
}

class VirtualList : public CColoredListCtrl {
 public:
  using CColoredListCtrl::CColoredListCtrl;
};

TEST_F(ControlsGuiTest, RowsAndEmptyAreaAreBandedInBothKindsOfList) {
  const wxColour even = ColourOf(kEvenRowColour), odd = ColourOf(kOddRowColour);
  // A normal and a virtual list of three rows each, borderless and in report mode.
  auto* items = new CColoredListCtrl(panel_, 3001, wxPoint(5, 5), wxSize(280, 300),
                                     wxLC_REPORT | wxBORDER_NONE);
  auto* virt = new CColoredListCtrl(panel_, 3002, wxPoint(300, 5), wxSize(280, 300),
                                    wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_NONE);
  for (CColoredListCtrl* l : {items, virt}) {
    l->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 200);
    // RecordBandStart sets m_nBandStart, the y that the row bands are measured from, which is
    // above zero here.
    l->RecordBandStart();
    EXPECT_GT(l->m_nBandStart, 0);
  }
  for (int i = 0; i < 3; ++i) items->InsertItem(i, "row");
  // The virtual list takes its text from this callback, and SetItemCount gives it three rows.
  virt->virtualText = [](long, long) { return wxString("row"); };
  virt->SetItemCount(3);
  // Colouring off: rows and empty area like a plain list's.
  auto* plain = new CColoredListCtrl(panel_, 3003, wxPoint(5, 320), wxSize(280, 70),
                                     wxLC_REPORT | wxBORDER_NONE);
  plain->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 200);
  plain->InsertItem(0, "row");
  plain->RecordBandStart();
  items->SetColouring(true);
  virt->SetColouring(true);
  frame_->Refresh();
  // A longer settle, so that all three lists have painted before any pixel is read.
  Settle(400);

  for (CColoredListCtrl* l : {items, virt}) {
    int h = l->RowHeight();
    auto at = [&](int row) {  // a point well right of the text, inside the row
      return ScreenPixel(l, wxPoint(250, l->m_nBandStart + h * row + h / 2));
    };
    // Bands alternate starting with the even colour at row 0. Rows 3 and 6 lie below the three
    // items and still take odd and even.
    EXPECT_EQ(at(0), even) << l->GetId();
    EXPECT_EQ(at(1), odd) << l->GetId();
    EXPECT_EQ(at(2), even) << l->GetId();
    // Below the rows the bands go on.
    EXPECT_EQ(at(3), odd) << l->GetId();
    EXPECT_EQ(at(6), even) << l->GetId();
  }

  // Colouring off: rows and empty area like a plain list's.
  int h = plain->RowHeight();
  // Without SetColouring, the plain list shows its background colour in its row and in the empty
  // row under it.
  for (int row : {0, 1})
    EXPECT_EQ(ScreenPixel(plain, wxPoint(250, plain->m_nBandStart + h * row + h / 2)).GetAsString(),
              plain->GetBackgroundColour().GetAsString());
}

}  // namespace
