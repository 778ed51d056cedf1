// Finding the discovery dialogs' help window in the dialog tests.
#pragma once
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/html/htmlwin.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

namespace lst::test {

// The help page window inside w (not inside its own top-level children), if any.
inline wxHtmlWindow* HelpPageIn(wxWindow* w) {
  if (auto* page = dynamic_cast<wxHtmlWindow*>(w)) return page;
  for (wxWindow* child : w->GetChildren())
    if (wxHtmlWindow* page = child->IsTopLevel() ? nullptr : HelpPageIn(child)) return page;
  return nullptr;
}

// The shown help window whose page is the file, if any.
inline wxTopLevelWindow* HelpWindowShowing(const char* file) {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* t = dynamic_cast<wxTopLevelWindow*>(w); t && t->IsShown())
      if (wxHtmlWindow* page = HelpPageIn(t); page && page->GetOpenedPage().Contains(file)) return t;
  return nullptr;
}

// Runs the dialog modally; with the pointer its Help button opens the help
// window on the file, and Escape then ends the dialog with Cancel.  The help
// window holds the input over the modal dialog in a loop of its own: the dialog
// must end once that loop is over, the window closed, without a wx assertion.
inline void EscapeWithTheHelpOpen(wxDialog& dialog, int helpButton, const char* file) {
  wxAssertHandler_t previous = wxSetAssertHandler(
      [](const wxString& f, int line, const wxString& func, const wxString& cond, const wxString& msg) {
        ADD_FAILURE_AT(f.utf8_str(), line) << "wx assertion in " << func.utf8_str() << ": "
                                            << cond.utf8_str() << " " << msg.utf8_str();
      });
  int stage = 0;
  bool escaped = false;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (stage == 0 && dialog.IsShownOnScreen()) {
      wxRect r = dialog.FindWindow(helpButton)->GetScreenRect();
      wxPoint middle(r.x + r.width / 2, r.y + r.height / 2);
      wxUIActionSimulator().MouseMove(middle);
      if (wxGetMousePosition() != middle) return;
      wxUIActionSimulator().MouseClick();
      stage = 1;
    } else if (stage == 1 && HelpWindowShowing(file) != nullptr) {
      wxUIActionSimulator().Char(WXK_ESCAPE);
      escaped = true;
      stage = 2;
    }
  });
  timer.Start(50);
  // A failing dialog cannot hang the test: a dialog ended but still in its loop
  // is let out.
  bool stuck = false;
  wxTimer giveUp;
  giveUp.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (wxTopLevelWindow* help = HelpWindowShowing(file)) help->Close();
    stuck = !dialog.IsModal();
    if (dialog.IsModal())
      dialog.EndModal(wxID_ABORT);
    else if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
      loop->ScheduleExit();
  });
  giveUp.StartOnce(15000);
  EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
  EXPECT_FALSE(stuck) << "the dialog ended but stayed in its modal loop";
  timer.Stop();
  giveUp.Stop();
  EXPECT_TRUE(escaped);
  for (int i = 0; i < 20 && HelpWindowShowing(file) != nullptr; ++i) wxTheApp->Yield(true);
  EXPECT_EQ(HelpWindowShowing(file), nullptr);
  wxSetAssertHandler(previous);
}

}  // namespace lst::test
