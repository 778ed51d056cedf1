// A list view whose rows and empty area can be banded in two alternating
// colours, or that shows a tiled background picture.
#pragma once
#include <wx/bitmap.h>
#include <wx/listctrl.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "common/controls/geometry.h"

namespace lst::controls {

class CColoredListCtrl : public wxListCtrl {
 public:
  CColoredListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                   long style);

  uint32_t m_crEvenRow = kEvenRowColour;
  uint32_t m_crOddRow = kOddRowColour;
  int32_t m_bColouring = 0;
  int32_t m_nBandStart = 0;  // top of the first band, in the list's coordinates

  // Switches the banding on or off and recolours the rows.
  void SetColouring(bool on);
  // Gives inserted rows the colour of their index; call after each batch of
  // changes (a virtual list colours its rows as it draws them).
  void ColourItems();
  // The tiled picture shown while colouring is off; an empty path removes it.
  void SetBackgroundPicture(const wxString& path);
  bool HasBackgroundPicture() const { return picture_.IsOk(); }
  const wxString& BackgroundPicturePath() const { return picturePath_; }
  // The column header's height as the band start (after the first column).
  void RecordBandStart();
  int HeaderHeight() const;
  // The child window the rows are drawn in (this list when there is none).
  wxWindow* RowsWindow() {
    return m_mainWin != nullptr ? reinterpret_cast<wxWindow*>(m_mainWin) : this;
  }
  // Height of one row in the current view.
  int RowHeight() const;
  // The bands the empty area is painted with, in the list's coordinates.
  std::vector<Band> Bands() const;

  // Texts and images of a virtual list's rows (no image: -1).
  std::function<wxString(long item, long column)> virtualText;
  std::function<int(long item)> virtualImage;

  wxString OnGetItemText(long item, long column) const override;
  int OnGetItemImage(long item) const override;
  wxItemAttr* OnGetItemAttr(long item) const override;

 private:
  void OnPaintBackground(wxPaintEvent& event);
  void RefreshRows();
  wxBitmap picture_;
  wxString picturePath_;
  mutable wxItemAttr attr_;
};

inline wxColour ColourOf(uint32_t colorref) {
  return wxColour(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

}  // namespace lst::controls
