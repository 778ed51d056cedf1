/*
 * Draws the viewer's bitmaps in code instead of loading them. PictureResource picks a layout by
 * id. Canvas selects a new 24-bit bitmap into a memory DC and fills it with the mask colour, the
 * glyph helpers paint on it, and Finish deselects it and, when asked, masks out every pixel still
 * in the mask colour. A strip repeats one glyph routine at fixed offsets, so each image fills a
 * slot of equal width. Canvas and Finish share one wxMemoryDC, so Finish has to run before the
 * bitmap is used.
 */
#include "core/window/pictures.h"

#include <wx/dcmemory.h>

namespace lst::core {

namespace {

// Every canvas starts in this colour and Finish makes the pixels that still carry it transparent,
// so no glyph may draw with it.
const wxColour kMask(kMaskRed, kMaskGreen, kMaskBlue);
const wxColour kInk(40, 60, 110);
const wxColour kPaper(250, 250, 240);
const wxColour kAccent(60, 130, 200);
const wxColour kWarn(200, 40, 40);
const wxColour kGrey(150, 150, 150);

// The four colours a glyph draws with. Passing the grey set instead gives the disabled strip the
// same shapes.
struct Pen {
  wxColour ink, paper, accent, warn;
};

// Draws a head circle above a half ellipse for the shoulders, both filled with c, fitted to an s x
// s square at (x, y). For example, s 13 centres the head at (x+6, y+4) with radius 3.
void Person(wxDC& dc, int x, int y, int s, const wxColour& c) {
  dc.SetPen(wxPen(c));
  dc.SetBrush(wxBrush(c));
  dc.DrawCircle(x + s / 2, y + s / 4 + 1, s / 5 + 1);
  dc.DrawEllipticArc(x + 1, y + s / 2, s - 2, s, 0, 180);
}

// Draws a paper rectangle with rules every 3 pixels, inset 2 from each side. Rules stop 2 pixels
// short of the bottom, so h 11 gives rules at y+3 and y+6.
void Sheet(wxDC& dc, int x, int y, int w, int h, const Pen& p) {
  dc.SetPen(wxPen(p.ink));
  dc.SetBrush(wxBrush(p.paper));
  dc.DrawRectangle(x, y, w, h);
  for (int ly = y + 3; ly < y + h - 2; ly += 3) dc.DrawLine(x + 2, ly, x + w - 2, ly);
}

// One 16x16 tool-bar glyph.
void ToolGlyph(wxDC& dc, int index, int x, const Pen& p) {
  // Each case draws within x..x+15 of the strip. An index outside 0..7 leaves its slot in the mask
  // colour.
  switch (index) {
    case 0:  // new contact
      Person(dc, x + 1, 1, 13, p.accent);
      dc.SetPen(wxPen(p.warn, 2));
      dc.DrawLine(x + 12, 1, x + 12, 7);
      dc.DrawLine(x + 9, 4, x + 15, 4);
      break;
    case 1:  // new group
      Person(dc, x, 3, 10, p.ink);
      Person(dc, x + 6, 2, 10, p.accent);
      break;
    case 2:  // copy
      Sheet(dc, x + 1, 1, 9, 11, p);
      Sheet(dc, x + 5, 4, 9, 11, p);
      break;
    case 3:  // paste
      dc.SetPen(wxPen(p.ink));
      dc.SetBrush(wxBrush(wxColour(190, 150, 90)));
      dc.DrawRectangle(x + 2, 2, 11, 13);
      Sheet(dc, x + 6, 6, 8, 9, p);
      break;
    case 4:  // properties
      Sheet(dc, x + 2, 1, 12, 14, p);
      dc.SetPen(wxPen(p.accent, 2));
      dc.DrawLine(x + 4, 12, x + 12, 4);
      break;
    case 5:  // delete
      dc.SetPen(wxPen(p.warn, 3));
      dc.DrawLine(x + 3, 3, x + 13, 13);
      dc.DrawLine(x + 13, 3, x + 3, 13);
      break;
    case 6:  // find
      dc.SetPen(wxPen(p.ink, 2));
      dc.SetBrush(wxBrush(p.paper));
      dc.DrawCircle(x + 6, 6, 4);
      dc.DrawLine(x + 9, 9, x + 14, 14);
      break;
    case 7:  // refresh
      dc.SetPen(wxPen(p.accent, 2));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawEllipticArc(x + 2, 2, 12, 12, 30, 330);
      dc.SetBrush(wxBrush(p.accent));
      {
        // A filled triangle at the arc's open end forms the arrowhead.
        wxPoint head[] = {{x + 10, 1}, {x + 15, 5}, {x + 9, 7}};
        dc.DrawPolygon(3, head);
      }
      break;
  }
}

// Row image k: a contact card, with a fax mark (bit 0), a mail mark (bit 1)
// and a tick (bit 2).
void RowGlyph(wxDC& dc, int k, int x, int w, int h, const Pen& p) {
  // The figure fills a square the height of the row at the left. The marks stack in a column just
  // right of it, fax in the upper half and mail in the lower, each m = h/2 - 1 pixels. For
  // example, h 16 gives m 7 and puts the marks at x+17.
  int s = h;
  Person(dc, x + 1, 0, s - 1, p.accent);
  int mx = x + s + 1;
  int m = h / 2 - 1;
  dc.SetPen(wxPen(p.ink));
  if (k & 1) {
    dc.SetBrush(wxBrush(p.paper));
    dc.DrawRectangle(mx, 1, m, m);
  }
  if (k & 2) {
    dc.SetBrush(wxBrush(wxColour(255, 230, 140)));
    dc.DrawRectangle(mx, h / 2 + 1, m, m - 1);
    dc.DrawLine(mx, h / 2 + 1, mx + m / 2, h / 2 + m / 2);
    dc.DrawLine(mx + m / 2, h / 2 + m / 2, mx + m - 1, h / 2 + 1);
  }
  if (k & 4) {
    // The tick's stroke grows with the height and is at least 1: 2 for h 16, 4 for h 32.
    dc.SetPen(wxPen(wxColour(0, 150, 0), std::max(1, h / 8)));
    dc.DrawLine(x + w - m - 2, h / 2, x + w - m / 2 - 2, h - 3);
    dc.DrawLine(x + w - m / 2 - 2, h - 3, x + w - 1, 2);
  }
}

wxBitmap Canvas(int w, int h, wxMemoryDC& dc, const wxColour& background) {
  // Uses a fixed 24-bit depth whatever the screen depth, so each pixel stores the full mask colour
  // for wxMask to match.
  wxBitmap bmp(w, h, 24);
  dc.SelectObject(bmp);
  dc.SetBackground(wxBrush(background));
  dc.Clear();
  return bmp;
}

wxBitmap Finish(wxMemoryDC& dc, wxBitmap& bmp, bool masked) {
  // Deselecting first releases the bitmap from the DC before the mask is built from its pixels.
  dc.SelectObject(wxNullBitmap);
  if (masked) bmp.SetMask(new wxMask(bmp, kMask));
  return bmp;
}

}  // namespace

wxBitmap PictureResource(int id) {
  wxMemoryDC dc;
  Pen normal{kInk, kPaper, kAccent, kWarn};
  Pen grey{kGrey, wxColour(235, 235, 235), kGrey, kGrey};
  switch (id) {
    case 3078:
    case 3081: {
      wxBitmap bmp = Canvas(128, 16, dc, kMask);
      // Both ids draw the same glyphs. Only the pen set differs, grey for the disabled strip.
      for (int i = 0; i < 8; ++i) ToolGlyph(dc, i, i * 16, id == 3078 ? normal : grey);
      return Finish(dc, bmp, true);
    }
    case 3040:
    case 3025: {
      // Image k starts at k * w, and the three bits of k choose its marks, so the 8 images cover
      // every combination. For example, image 5 (bits 0 and 2) shows the fax mark and the tick.
      int w = id == 3040 ? 32 : 64, h = id == 3040 ? 16 : 32;
      wxBitmap bmp = Canvas(w * 8, h, dc, kMask);
      for (int k = 0; k < 8; ++k) RowGlyph(dc, k, k * w, w, h, normal);
      return Finish(dc, bmp, true);
    }
    case 3066: {  // book
      wxBitmap bmp = Canvas(16, 16, dc, kMask);
      dc.SetPen(wxPen(kInk));
      dc.SetBrush(wxBrush(kAccent));
      dc.DrawRectangle(2, 1, 12, 14);
      dc.SetBrush(wxBrush(kPaper));
      dc.DrawRectangle(4, 3, 8, 3);
      return Finish(dc, bmp, true);
    }
    case 3071: {  // folder
      wxBitmap bmp = Canvas(16, 16, dc, kMask);
      dc.SetPen(wxPen(wxColour(150, 110, 20)));
      dc.SetBrush(wxBrush(wxColour(240, 200, 90)));
      dc.DrawRectangle(1, 3, 6, 3);
      dc.DrawRectangle(1, 5, 14, 9);
      return Finish(dc, bmp, true);
    }
    case 3072: {  // contacts
      wxBitmap bmp = Canvas(16, 16, dc, kMask);
      Sheet(dc, 1, 2, 14, 12, normal);
      Person(dc, 2, 3, 8, kAccent);
      return Finish(dc, bmp, true);
    }
    case 3065: {  // select arrow
      wxBitmap bmp = Canvas(16, 16, dc, kMask);
      dc.SetPen(wxPen(kInk));
      dc.SetBrush(wxBrush(kAccent));
      wxPoint arrow[] = {{2, 5}, {8, 5}, {8, 1}, {14, 8}, {8, 15}, {8, 11}, {2, 11}};
      dc.DrawPolygon(7, arrow);
      return Finish(dc, bmp, true);
    }
    case 3018:
    case 3019:
    case 3020: {  // import, export, delete
      wxBitmap bmp = Canvas(32, 32, dc, kMask);
      Sheet(dc, 6, 2, 20, 27, normal);
      dc.SetPen(wxPen(id == 3020 ? kWarn : kAccent, 3));
      if (id == 3020) {
        dc.DrawLine(10, 10, 22, 22);
        dc.DrawLine(22, 10, 10, 22);
      } else {
        // Import draws a line from x 2 to x 16 with its head at 16 pointing right. Export draws
        // from x 30 to x 18 with its head at 18 pointing left. The sheet spans 6..26, so both
        // arrows end inside it.
        int from = id == 3018 ? 2 : 30, to = id == 3018 ? 16 : 18;
        dc.DrawLine(from, 16, to, 16);
        dc.DrawLine(to, 16, to + (id == 3018 ? -5 : 5), 11);
        dc.DrawLine(to, 16, to + (id == 3018 ? -5 : 5), 21);
      }
      return Finish(dc, bmp, true);
    }
    case 3041: {  // several rows dragged: three stacked cards
      wxBitmap bmp = Canvas(32, 32, dc, kMask);
      // Draws from the back card (i 2, offset 10) to the front card (i 0), so each nearer card
      // covers the one behind it.
      for (int i = 2; i >= 0; --i) {
        Sheet(dc, 2 + 5 * i, 2 + 5 * i, 18, 20, normal);
        Person(dc, 4 + 5 * i, 5 + 5 * i, 9, kAccent);
      }
      return Finish(dc, bmp, true);
    }
    default:
      return wxBitmap();
  }
}

}  // namespace lst::core
