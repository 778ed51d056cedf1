/*
 * Implements a splitter bar window that the user drags along one axis to move it within its
 * parent. A left-button press captures the mouse and fixes the drag start at the bar's screen
 * centre. Moves clamp the position to m_nMinimum..m_nMaximum and draw a two-line overlay in the
 * parent. Release erases the line, moves the bar by the plan PlanDrop returns, optionally stores
 * the offset under an HKEY_CURRENT_USER key named by a language-module string, and sends
 * lstEVT_BAR_MOVED to Owner(). The free helpers move or resize any child through the same Rect
 * conversions.
 */
#include "common/controls/splitter.h"

#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <cstring>

#include "common/installfolder.h"
#include "common/langmodule.h"
#include "platform/dynlib.h"
#include "platform/msgbox.h"
#include "platform/registry.h"

wxDEFINE_EVENT(lstEVT_BAR_MOVED, wxCommandEvent);

namespace lst::controls {

namespace {
constexpr const char* kNoLanguage = "Unable to load Language dll";
constexpr const char* kCaption = "Address Book";
constexpr const char* kNoString = "Failed to load the string from the Language Dll";
constexpr unsigned kSplitterKeyString = 519;
const wxColour kLineColour(200, 200, 200);
const wxColour kFaceColour(200, 220, 220);

// Reads a language string and cuts trailing white space; a missing string shows
// the box owned by the bar and gives "".
std::string LangText(HWND owner, HMODULE lang, unsigned id) {
  // ReadLangString gives the character count, and zero or less means failure; the kept length is
  // what TrimTrailing returns, so trailing white space is dropped without copying twice.
  char buf[260];
  int n = lst::ReadLangString(lang, id, buf, sizeof buf);
  if (n <= 0) {
    MessageBox(owner, kNoString, kCaption, MB_ICONERROR);
    return {};
  }
  return std::string(buf, static_cast<size_t>(lst::TrimTrailing(buf, lst::Trim::WhiteSpace)));
}

// Rectangles are in the parent's client coordinates; Refresh repaints the control at its new size.
void MoveWithin(wxWindow* control, const Rect& r) {
  control->SetSize(WxRect(r));
  control->Refresh();
}
}  // namespace

// Rect keeps exclusive right and bottom edges: wxRect(10, 20, 5, 30) becomes {10, 20, 15, 50}, and
// WxRect turns it back through width() and height().
Rect RectOf(const wxRect& r) { return Rect{r.x, r.y, r.x + r.width, r.y + r.height}; }
wxRect WxRect(const Rect& r) { return wxRect(r.left, r.top, r.width(), r.height()); }

CLSTSplitterControl::CLSTSplitterControl(bool storeOffsets) : storeOffsets_(storeOffsets) {}

// Orientation is judged from the current rectangle on every call, so a resized bar switches its
// cursor and drag axis with it.
bool CLSTSplitterControl::IsVerticalBar() const { return IsVertical(RectOf(GetRect())); }

// Returns 0 when there is no parent or the window cannot be made; the handlers are bound only
// after creation succeeds.
int CLSTSplitterControl::CreateBar(long style, const Rect& rect, wxWindow* parent, int id,
                                   int initialOffset) {
  Rect r = BarRect(rect);
  if (parent == nullptr ||
      !Create(parent, id, wxPoint(r.left, r.top), wxSize(r.width(), r.height()),
              style | wxFULL_REPAINT_ON_RESIZE))
    return 0;
  SetCursor(wxCursor(IsVertical(r) ? wxCURSOR_SIZEWE : wxCURSOR_SIZENS));
  Bind(wxEVT_LEFT_DOWN, &CLSTSplitterControl::OnLButtonDown, this);
  Bind(wxEVT_MOTION, &CLSTSplitterControl::OnMouseMove, this);
  Bind(wxEVT_LEFT_UP, &CLSTSplitterControl::OnLButtonUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CLSTSplitterControl::OnCaptureLost, this);
  Bind(wxEVT_PAINT, &CLSTSplitterControl::OnPaint, this);
  Bind(wxEVT_SET_CURSOR, &CLSTSplitterControl::OnSetCursor, this);

  // The bar starts shifted by initialOffset along its axis, and the centre on that axis and the
  // offset are kept for PlanDrop at each later drop.
  Rect shifted = ShiftAlongAxis(r, initialOffset);
  MoveWithin(this, shifted);
  // A negative centre with zero limits asks MakeDragRange for its default range around the bar's
  // middle.
  SetDragRange(0, 0, -1, 0);
  if (IsVertical(shifted))
    m_nCentreXAtCreation = (shifted.left + shifted.right) / 2;
  else
    m_nCentreYAtCreation = (shifted.top + shifted.bottom) / 2;
  m_nOffsetAtCreation = initialOffset;
  return 1;
}

// The range is computed from the bar's current rectangle, so calling this after the bar moves
// gives limits around its new place.
int CLSTSplitterControl::SetDragRange(int below, int above, int centre, int offset) {
  DragRange range = MakeDragRange(RectOf(GetRect()), below, above, centre, offset);
  m_nMinimum = range.minimum;
  m_nMaximum = range.maximum;
  return m_nMaximum;
}

wxWindow* CLSTSplitterControl::Owner() const { return owner_ != nullptr ? owner_ : GetParent(); }

// --- the drag ---

void CLSTSplitterControl::OnLButtonDown(wxMouseEvent& event) {
  // Skip lets other handlers of the press run as well.
  event.Skip();
  m_bDragging = 1;
  // Capture makes motion and release arrive even when the pointer leaves the 5-pixel bar.
  if (!HasCapture()) CaptureMouse();
  wxRect screen = GetScreenRect();
  // Only the coordinate on the bar's axis is set; the other keeps its last value, which
  // DrawDragLine ignores for that axis.
  if (IsVerticalBar())
    m_nDragX = m_nDragStart = screen.x + screen.width / 2;
  else
    m_nDragY = m_nDragStart = screen.y + screen.height / 2;
  DrawDragLine(nullptr, m_nDragX, m_nDragY);
}

void CLSTSplitterControl::OnMouseMove(wxMouseEvent& event) {
  if (m_bDragging != 0 && GetParent() != nullptr) {
    // The event position is relative to the bar, so adding the bar's position gives parent client
    // coordinates: a bar at x 100 with the mouse at x 2 gives 102, and a maximum of 90 clamps that
    // to 90.
    wxPoint inParent = event.GetPosition() + GetPosition();
    DragRange range{m_nMinimum, m_nMaximum};
    if (IsVerticalBar())
      inParent.x = Clamp(inParent.x, range);
    else
      inParent.y = Clamp(inParent.y, range);
    // The clamped point is kept in screen coordinates so the release can convert it for whichever
    // window Owner() returns.
    wxPoint screen = GetParent()->ClientToScreen(inParent);
    if (IsVerticalBar())
      m_nDragX = screen.x;
    else
      m_nDragY = screen.y;
    DrawDragLine(nullptr, m_nDragX, m_nDragY);
  }
  event.Skip();
}

void CLSTSplitterControl::OnLButtonUp(wxMouseEvent& event) {
  if (m_bDragging != 0) {
    EraseDragLine();
    m_bDragging = 0;
    // Orientation is read before the move, which changes the bar's rectangle.
    bool vertical = IsVerticalBar();
    wxPoint drop(m_nDragX, m_nDragY);
    if (wxWindow* owner = Owner()) {
      MoveAndSaveOffset(owner->ScreenToClient(drop));
      wxCommandEvent moved(lstEVT_BAR_MOVED, GetId());
      moved.SetEventObject(this);
      // The reported distance is from the press centre to the clamped drop, both on screen: a
      // press at 300 and a drop at 340 gives 40.
      moved.SetInt(vertical ? m_nDragX - m_nDragStart : m_nDragY - m_nDragStart);
      // ProcessEvent runs the owner's handlers before this method returns.
      owner->GetEventHandler()->ProcessEvent(moved);
    }
  }
  event.Skip();
  // Capture is released after the drag state is cleared, so the capture-lost handler finds no drag
  // to cancel.
  if (HasCapture()) ReleaseMouse();
}

// A lost capture ends the drag where it started: no move, no store, no notice.
void CLSTSplitterControl::OnCaptureLost(wxMouseCaptureLostEvent&) {
  if (m_bDragging != 0) EraseDragLine();
  m_bDragging = 0;
}

void CLSTSplitterControl::DrawDragLine(wxDC*, int, int) {
  wxWindow* parent = GetParent();
  if (parent == nullptr) return;
  // GTK3 has no inverting pen on the screen: the overlay restores what it covered.
  wxClientDC dc(parent);
  // Clearing the overlay first restores the pixels under the previous line, so each call moves the
  // line rather than adding one.
  wxDCOverlay overlay(overlay_, &dc);
  overlay.Clear();
  dc.SetPen(wxPen(kLineColour, 1, wxPENSTYLE_SOLID));
  wxRect bar = GetRect();
  if (IsVerticalBar()) {
    int x = parent->ScreenToClient(wxPoint(m_nDragX, 0)).x;
    // The two lines sit one pixel each side of the drop centre; GetBottom is inclusive and
    // DrawLine leaves out its end point, hence the +1.
    dc.DrawLine(x - 1, bar.GetTop(), x - 1, bar.GetBottom() + 1);
    dc.DrawLine(x + 1, bar.GetTop(), x + 1, bar.GetBottom() + 1);
  } else {
    int y = parent->ScreenToClient(wxPoint(0, m_nDragY)).y;
    dc.DrawLine(bar.GetLeft(), y - 1, bar.GetRight() + 1, y - 1);
    dc.DrawLine(bar.GetLeft(), y + 1, bar.GetRight() + 1, y + 1);
  }
}

void CLSTSplitterControl::EraseDragLine() {
  if (wxWindow* parent = GetParent()) {
    wxClientDC dc(parent);
    wxDCOverlay overlay(overlay_, &dc);
    overlay.Clear();
  }
  // Reset drops the saved background so the next drag starts with an empty overlay.
  overlay_.Reset();
}

// --- the drop ---

void CLSTSplitterControl::MoveAndSaveOffset(const wxPoint& drop) {
  if (GetParent() == nullptr) return;
  BarState state;
  state.id = GetId();
  state.offsetAtCreation = m_nOffsetAtCreation;
  state.centreAtCreation = IsVerticalBar() ? m_nCentreXAtCreation : m_nCentreYAtCreation;
  state.saveAllowed = m_bSaveAllowed != 0;
  state.storeOffsets = storeOffsets_;
  // PlanDrop gives the bar's new rectangle and, when the offset is to be stored, a value name and
  // the offset; a null name skips the registry write.
  DropPlan plan = PlanDrop(RectOf(GetRect()), state, drop.x, drop.y);
  if (plan.valueName != nullptr) SaveOffset(OffsetText(plan.offset).c_str(), plan.valueName);
  MoveWithin(this, plan.rect);
}

int CLSTSplitterControl::LoadModuleFolder() {
  // The folder is that of the module holding MoveControlBy; an empty result, ".", or a path that
  // would not fit with its terminator in the 260-byte buffer leaves the buffer empty and gives
  // -100.
  std::string folder = lst::ModuleFolderOf(reinterpret_cast<const void*>(&MoveControlBy));
  if (folder.empty() || folder == "." || folder.size() >= sizeof m_szModuleFolder) {
    m_szModuleFolder[0] = '\0';
    return -100;
  }
  std::memcpy(m_szModuleFolder, folder.c_str(), folder.size() + 1);
  return 0;
}

void CLSTSplitterControl::SaveOffset(const char* text, const char* valueName) {
  if (LoadModuleFolder() == -100) return;
  HWND self = static_cast<wxWindow*>(this);
  HMODULE lang = lst::LoadLanguageModule(m_szModuleFolder);
  if (lang == nullptr) {
    MessageBox(self, kNoLanguage, kCaption, MB_ICONERROR);
    return;
  }
  // The key path is itself a language string; an empty result has already shown the error box, so
  // nothing is written.
  std::string path = LangText(self, lang, kSplitterKeyString);
  FreeLibrary(lang);
  if (path.empty()) return;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE | KEY_QUERY_VALUE, &key) !=
          ERROR_SUCCESS &&
      RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  // Exactly 8 bytes: the text, its zero and zero padding.
  BYTE data[8] = {};
  // At most 7 bytes are copied, so the last byte always stays zero: "123" is stored as 1, 2, 3 and
  // five zeros.
  std::strncpy(reinterpret_cast<char*>(data), text, sizeof data - 1);
  RegSetValueEx(key, valueName, 0, REG_SZ, data, sizeof data);
  RegCloseKey(key);
}

int CLSTSplitterControl::ShowBarMessage(unsigned text, unsigned caption, UINT flags) {
  if (LoadModuleFolder() == -100) return 0;
  HWND self = static_cast<wxWindow*>(this);
  HMODULE lang = lst::LoadLanguageModule(m_szModuleFolder);
  if (lang == nullptr) {
    MessageBox(self, kNoLanguage, kCaption, MB_ICONERROR);
    return 0;
  }
  // A string that cannot be read shows its own error box and leaves that text empty, yet the final
  // box is still shown; the result is MessageBox's, or 0 when the language module is missing.
  std::string t = LangText(self, lang, text);
  std::string c = LangText(self, lang, caption);
  FreeLibrary(lang);
  return MessageBox(self, t.c_str(), c.c_str(), flags);
}

// --- painting and cursor ---

void CLSTSplitterControl::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  wxRect r = GetClientRect();
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVEBORDER), 1));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(r);
  // The face is drawn one pixel inside the border; a bar 2 pixels across leaves no inner area and
  // only the border is drawn.
  r.Deflate(1);
  dc.SetPen(wxPen(kLineColour, 1, wxPENSTYLE_SOLID));
  dc.SetBrush(wxBrush(kFaceColour));
  if (r.width > 0 && r.height > 0) dc.DrawRectangle(r);
  // The pens and brushes are deselected before the DC goes out of scope.
  dc.SetPen(wxNullPen);
  dc.SetBrush(wxNullBrush);
}

void CLSTSplitterControl::OnSetCursor(wxSetCursorEvent& event) {
  // The cursor is chosen on each request, so it follows the bar's current orientation.
  event.SetCursor(wxCursor(IsVerticalBar() ? wxCURSOR_SIZEWE : wxCURSOR_SIZENS));
}

// --- moves of a child within its parent ---

void CLSTSplitterControl::ResizeHorizontally(wxWindow* control, int delta, int mode) {
  // Controls without a parent are skipped because their rectangles are taken in the parent's
  // coordinates.
  if (control == nullptr || control->GetParent() == nullptr) return;
  MoveWithin(control, lst::controls::ResizeHorizontally(RectOf(control->GetRect()), delta, mode));
}

void CLSTSplitterControl::ResizeVertically(wxWindow* control, int delta, int mode) {
  if (control == nullptr || control->GetParent() == nullptr) return;
  MoveWithin(control, lst::controls::ResizeVertically(RectOf(control->GetRect()), delta, mode));
}

void MoveControlBy(wxWindow*, wxWindow* control, int dx, int dy, int mode) {
  if (control == nullptr || control->GetParent() == nullptr) return;
  MoveWithin(control, MoveBy(RectOf(control->GetRect()), dx, dy, mode));
}

}  // namespace lst::controls
