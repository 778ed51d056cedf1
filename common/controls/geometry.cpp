#include "common/controls/geometry.h"

#include <algorithm>

namespace lst::controls {

Rect BarRect(const Rect& given) {
  Rect r = given;
  if (r.width() >= r.height())
    r.bottom = r.top + kBarThickness;
  else
    r.right = r.left + kBarThickness;
  return r;
}

Rect ShiftAlongAxis(const Rect& r, int offset) {
  Rect s = r;
  if (IsVertical(r)) {
    s.left += offset;
    s.right += offset;
  } else {
    s.top += offset;
    s.bottom += offset;
  }
  return s;
}

int AxisCentre(const Rect& r) {
  return IsVertical(r) ? (r.left + r.right) / 2 : (r.top + r.bottom) / 2;
}

int AxisMiddle(const Rect& r) {
  return IsVertical(r) ? r.left + r.width() / 2 : r.top + r.height() / 2;
}

DragRange MakeDragRange(const Rect& bar, int below, int above, int centre, int offset) {
  if (centre < 0) centre = AxisMiddle(bar) - offset;
  return DragRange{centre - below, centre + above};
}

int Clamp(int position, const DragRange& range) {
  if (position < range.minimum) position = range.minimum;
  if (position > range.maximum) position = range.maximum;
  return position;
}

DropPlan PlanDrop(const Rect& bar, const BarState& state, int dropX, int dropY) {
  DropPlan plan;
  plan.rect = bar;
  if (IsVertical(bar)) {
    int shift = dropX - (bar.left + bar.right) / 2;
    plan.rect.left += shift;
    plan.rect.right += shift;
    plan.offset = state.offsetAtCreation + dropX - state.centreAtCreation;
    if (state.id == kTreeBarId)
      plan.valueName = kSplitOffset;
    else if (state.id == kDestinationBarId && state.saveAllowed)
      plan.valueName = kSplitOffset2;
  } else {
    int shift = dropY - (bar.top + bar.bottom) / 2;
    plan.rect.top += shift;
    plan.rect.bottom += shift;
    plan.offset = state.offsetAtCreation + dropY - state.centreAtCreation;
    plan.valueName = kSplitOffset3;
  }
  if (!state.storeOffsets) plan.valueName = nullptr;
  return plan;
}

std::string OffsetText(int offset) { return std::to_string(offset); }

Rect ResizeHorizontally(Rect r, int delta, int mode) {
  if (mode == 1) r.right += delta;
  if (mode == 2) r.left -= delta;
  return r;
}

Rect ResizeVertically(Rect r, int delta, int mode) {
  if (mode == 3) r.bottom += delta;
  if (mode == 4) r.top += delta;
  return r;
}

Rect MoveBy(Rect r, int dx, int dy, int mode) {
  if (mode == 2) {
    r.left += dx;
    r.right += dx;
  } else if (mode == 1) {
    r.top += dy;
    r.bottom += dy;
  }
  return r;
}

std::vector<Band> BackgroundBands(long rows, long perPage, int bandStart, int rowHeight,
                                  bool rowsOnly, const std::vector<int>& rowTops) {
  std::vector<Band> bands;
  if (rowsOnly) {
    long n = std::min<long>(rows, static_cast<long>(rowTops.size()));
    for (long i = 0; i < n; ++i) {
      int top = rowTops[i];
      int bottom = i + 1 < n ? rowTops[i + 1] : top + rowHeight;
      bands.push_back(Band{top, bottom, RowColour(i)});
    }
    return bands;
  }
  long last = std::max(rows, perPage);
  for (long i = 0; i <= last; ++i) {
    int top = bandStart + rowHeight * static_cast<int>(i);
    bands.push_back(Band{top, top + rowHeight, RowColour(i)});
  }
  return bands;
}

}  // namespace lst::controls
