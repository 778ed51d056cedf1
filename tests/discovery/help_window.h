// Finding the discovery dialogs' help window in the dialog tests.
#pragma once
#include <wx/html/htmlwin.h>
#include <wx/toplevel.h>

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

}  // namespace lst::test
