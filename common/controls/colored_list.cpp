#include "common/controls/colored_list.h"

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/imaglist.h>

#include "platform/winver.h"

namespace lst::controls {

namespace {
// What the list adds to the text height of a row.
constexpr int kRowExtra = 6;
}  // namespace

CColoredListCtrl::CColoredListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                   const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, style) {
  SetTextColour(*wxBLACK);
  if (m_mainWin != nullptr) {
    reinterpret_cast<wxWindow*>(m_mainWin)
        ->Bind(wxEVT_PAINT, &CColoredListCtrl::OnPaintBackground, this);
  }
}

void CColoredListCtrl::SetColouring(bool on) {
  m_bColouring = on ? 1 : 0;
  ColourItems();
  RefreshRows();
}

void CColoredListCtrl::RefreshRows() {
  Refresh();
  if (m_mainWin != nullptr) reinterpret_cast<wxWindow*>(m_mainWin)->Refresh();
}

void CColoredListCtrl::ColourItems() {
  if (IsVirtual()) return;
  long n = GetItemCount();
  for (long i = 0; i < n; ++i) {
    if (m_bColouring != 0)
      SetItemBackgroundColour(i, ColourOf((i % 2) != 0 ? m_crOddRow : m_crEvenRow));
    else
      SetItemBackgroundColour(i, wxTransparentColour);  // a null colour keeps the old one
  }
}

void CColoredListCtrl::SetBackgroundPicture(const wxString& path) {
  picture_ = wxBitmap();
  picturePath_ = path;
  if (!path.empty() && wxFileExists(path)) picture_.LoadFile(path, wxBITMAP_TYPE_ANY);
  RefreshRows();
}

int CColoredListCtrl::HeaderHeight() const {
  if (m_headerWin == nullptr || !InReportView()) return 0;
  return reinterpret_cast<wxWindow*>(m_headerWin)->GetSize().y;
}

void CColoredListCtrl::RecordBandStart() { m_nBandStart = HeaderHeight(); }

int CColoredListCtrl::RowHeight() const {
  wxRect r;
  if (GetItemCount() > 0 && GetItemRect(0, r) && r.height > 0) return r.height;
  wxClientDC dc(const_cast<CColoredListCtrl*>(this));
  dc.SetFont(GetFont());
  int h = dc.GetCharHeight();
  if (wxImageList* images = GetImageList(wxIMAGE_LIST_SMALL);
      images != nullptr && images->GetImageCount() > 0) {
    int w = 0, ih = 0;
    images->GetSize(0, w, ih);
    h = std::max(h, ih);
  }
  return h + kRowExtra;
}

std::vector<Band> CColoredListCtrl::Bands() const {
  long rows = GetItemCount();
  long perPage = GetCountPerPage();
  int h = RowHeight();
  OsVersion os = GetOsVersion();
  bool rowsOnly = !(os.nt && os.major == 6);
  std::vector<int> tops;
  if (rowsOnly) {
    int header = HeaderHeight();
    for (long i = 0; i < rows; ++i) {
      wxRect r;
      if (!GetItemRect(i, r)) break;
      tops.push_back(r.y + header);
    }
  }
  std::vector<Band> bands = BackgroundBands(rows, perPage, m_nBandStart, h, rowsOnly, tops);
  for (Band& b : bands) b.colour = (b.colour == kOddRowColour) ? m_crOddRow : m_crEvenRow;
  return bands;
}

// The background goes under the rows, which the list then paints as usual.
void CColoredListCtrl::OnPaintBackground(wxPaintEvent& event) {
  event.Skip();
  auto* main = reinterpret_cast<wxWindow*>(m_mainWin);
  wxPaintDC paint(main);
  wxDC* dc = &paint;
  wxSize size = main->GetClientSize();
  if (m_bColouring != 0) {
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->SetBrush(wxBrush(GetBackgroundColour()));
    dc->DrawRectangle(0, 0, size.x, size.y);
    // Bands are in the list's coordinates; the rows' window starts below the header.
    int shift = HeaderHeight();
    for (const Band& b : Bands()) {
      dc->SetBrush(wxBrush(ColourOf(b.colour)));
      dc->DrawRectangle(0, b.top - shift, size.x, b.bottom - b.top);
    }
    dc->SetBrush(wxNullBrush);
    dc->SetPen(wxNullPen);
    return;
  }
  if (!picture_.IsOk()) {
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->SetBrush(wxBrush(GetBackgroundColour()));
    dc->DrawRectangle(0, 0, size.x, size.y);
    return;
  }
  int w = picture_.GetWidth(), h = picture_.GetHeight();
  for (int y = 0; y < size.y; y += h)
    for (int x = 0; x < size.x; x += w) dc->DrawBitmap(picture_, x, y, false);
}

wxString CColoredListCtrl::OnGetItemText(long item, long column) const {
  return virtualText ? virtualText(item, column) : wxString();
}

int CColoredListCtrl::OnGetItemImage(long item) const {
  return virtualImage ? virtualImage(item) : -1;
}

wxItemAttr* CColoredListCtrl::OnGetItemAttr(long item) const {
  if (m_bColouring == 0) return nullptr;
  attr_.SetTextColour(*wxBLACK);
  attr_.SetBackgroundColour(ColourOf((item % 2) != 0 ? m_crOddRow : m_crEvenRow));
  return &attr_;
}

}  // namespace lst::controls
