// The 5-pixel splitter bar, dragged with the left mouse button, and the moves
// from which a window's layout is built.
#pragma once
#include <wx/overlay.h>
#include <wx/window.h>

#include <cstdint>

#include "common/controls/geometry.h"
#include "platform/wintypes.h"

// Sent to the bar's owner when a drag ends: id = the bar's id, GetInt() = how far
// the bar's centre moved along its axis (positive right or down).
wxDECLARE_EVENT(lstEVT_BAR_MOVED, wxCommandEvent);

namespace lst::controls {

Rect RectOf(const wxRect& r);
wxRect WxRect(const Rect& r);

class CLSTSplitterControl : public wxWindow {
 public:
  // storeOffsets: whether a drop writes the bar's offset to the registry.
  explicit CLSTSplitterControl(bool storeOffsets = true);

  // 1 when the bar exists and is placed (rectangle in the parent's client coordinates).
  int CreateBar(long style, const Rect& rect, wxWindow* parent, int id, int initialOffset);
  // Sets the drag limits; returns the new maximum.  A negative centre stands for
  // the bar's middle less offset.
  int SetDragRange(int below, int above, int centre, int offset);
  // Draws the feedback line at the drag position (the arguments are not used).
  virtual void DrawDragLine(wxDC* dc, int x, int y);
  // Moves the bar to the drop point (parent's client coordinates) and stores its offset.
  void MoveAndSaveOffset(const wxPoint& drop);
  void SaveOffset(const char* text, const char* valueName);
  int ShowBarMessage(unsigned text, unsigned caption, UINT flags);
  // The folder of the library holding this code into m_szModuleFolder; 0 or -100.
  virtual int LoadModuleFolder();

  // The window told of moves; the parent unless set.
  void SetOwner(wxWindow* owner) { owner_ = owner; }
  wxWindow* Owner() const;

  static void ResizeHorizontally(wxWindow* control, int delta, int mode);
  static void ResizeVertically(wxWindow* control, int delta, int mode);

  bool IsVerticalBar() const;

  int32_t m_bDragging = 0;
  int32_t m_nDragX = 0;
  int32_t m_nDragY = 0;
  int32_t m_nMinimum = -1;
  int32_t m_nMaximum = -1;
  int32_t m_nDragStart = 0;
  int32_t m_nCentreXAtCreation = 0;
  int32_t m_nOffsetAtCreation = 0;
  int32_t m_nCentreYAtCreation = 0;
  int32_t m_bSaveAllowed = 1;
  char m_szModuleFolder[260] = {};

 protected:
  void OnLButtonDown(wxMouseEvent& event);
  void OnMouseMove(wxMouseEvent& event);
  void OnLButtonUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnSetCursor(wxSetCursorEvent& event);

 private:
  void EraseDragLine();
  const bool storeOffsets_;
  wxWindow* owner_ = nullptr;
  wxOverlay overlay_;
};

// Moves a child within its parent: mode 2 by dx, mode 1 by dy; other modes only
// repaint.  The first argument is not used.
void MoveControlBy(wxWindow* window, wxWindow* control, int dx, int dy, int mode);

}  // namespace lst::controls
