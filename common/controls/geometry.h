// Geometry of the splitter bar and the banded list, without the toolkit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lst::controls {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

constexpr int kBarThickness = 5;
// Code of the move notification.
constexpr int kBarMovedCode = 1025;

// Ids of the main window's bars and the values they store.
constexpr int kTreeBarId = 3027;
constexpr int kDestinationBarId = 3028;
constexpr int kAreaBarId = 3029;
constexpr const char* kSplitOffset = "SplitOffset";
constexpr const char* kSplitOffset2 = "SplitOffset2";
constexpr const char* kSplitOffset3 = "SplitOffset3";

// Narrower than high: vertical, moves left and right.  Anything else (a square
// too) is horizontal and moves up and down.
inline bool IsVertical(const Rect& r) { return r.width() < r.height(); }

// The rectangle of a new bar: 5 pixels high when at least as wide as high,
// otherwise 5 pixels wide.
Rect BarRect(const Rect& given);
// The rectangle shifted by offset along the bar's axis of movement.
Rect ShiftAlongAxis(const Rect& r, int offset);
// (left + right) / 2 for a vertical bar, (top + bottom) / 2 for a horizontal one.
int AxisCentre(const Rect& r);
// left + width / 2 (vertical) or top + height / 2 (horizontal).
int AxisMiddle(const Rect& r);

struct DragRange {
  int minimum = -1;
  int maximum = -1;
};
// The range of SetDragRange; a negative centre stands for the bar's middle less offset.
DragRange MakeDragRange(const Rect& bar, int below, int above, int centre, int offset);
int Clamp(int position, const DragRange& range);

// What a drop does: where the bar goes, the offset it stores and under which
// value name (null: nothing stored).
struct DropPlan {
  Rect rect;
  int offset = 0;
  const char* valueName = nullptr;
};
struct BarState {
  int id = 0;
  int offsetAtCreation = 0;
  int centreAtCreation = 0;  // on the axis of movement
  bool saveAllowed = true;   // bar 3028 stores only while set
  bool storeOffsets = true;  // off for bars that never store
};
DropPlan PlanDrop(const Rect& bar, const BarState& state, int dropX, int dropY);
// The decimal text stored for an offset.
std::string OffsetText(int offset);

// Moves of a child within its parent, by mode.  Any other mode changes nothing.
Rect ResizeHorizontally(Rect r, int delta, int mode);  // 1: right + delta, 2: left - delta
Rect ResizeVertically(Rect r, int delta, int mode);    // 3: bottom + delta, 4: top + delta
Rect MoveBy(Rect r, int dx, int dy, int mode);         // 2: by dx, 1: by dy

// Row colours of the banded list.
constexpr uint32_t kEvenRowColour = 0xFAE6E6;  // COLORREF: blue 250, green 230, red 230
constexpr uint32_t kOddRowColour = 0xFFFFFF;
inline uint32_t RowColour(long index) { return (index % 2) != 0 ? kOddRowColour : kEvenRowColour; }

struct Band {
  int top = 0;
  int bottom = 0;
  uint32_t colour = kEvenRowColour;
};
// The background bands, in the list's coordinates: bands 0 .. max(rows, perPage)
// from bandStart, rowHeight each.  With rowsOnly (systems before NT 6) a band
// runs from one row's top to the next one's, the last row's reaching its bottom,
// and no band follows the rows; rowTops then holds the top of each row.
std::vector<Band> BackgroundBands(long rows, long perPage, int bandStart, int rowHeight,
                                  bool rowsOnly, const std::vector<int>& rowTops = {});

}  // namespace lst::controls
