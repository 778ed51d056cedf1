// Splitter geometry, the moves by mode and the band rule, without windows.
#include "common/controls/geometry.h"

#include <gtest/gtest.h>

using namespace lst::controls;

TEST(BarGeometry, OrientationAndCreationRectangle) {
  struct Case {
    Rect given;
    Rect bar;
    bool vertical;
  } cases[] = {
      {{10, 10, 20, 20}, {10, 10, 20, 15}, false},    // square: horizontal, 5 high
      {{10, 10, 200, 30}, {10, 10, 200, 15}, false},  // wide
      {{10, 10, 12, 300}, {10, 10, 15, 300}, true},   // tall
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BarRect(c.given), c.bar);
    EXPECT_EQ(IsVertical(BarRect(c.given)), c.vertical);
  }
}

TEST(BarGeometry, DragRangeAndClamp) {
  Rect bar{100, 0, 105, 300};  // middle 102
  DragRange r = MakeDragRange(bar, 50, 30, -1, 0);
  EXPECT_EQ(r.minimum, 52);
  EXPECT_EQ(r.maximum, 132);
  // A negative centre is the bar's middle less the offset.
  r = MakeDragRange(bar, 10, 10, -1, 20);
  EXPECT_EQ(r.minimum, 72);
  EXPECT_EQ(r.maximum, 92);
  // An explicit centre is taken as it is.
  r = MakeDragRange(bar, 0, 0, 40, 99);
  EXPECT_EQ(r.minimum, 40);
  EXPECT_EQ(r.maximum, 40);
  r = MakeDragRange(bar, 50, 30, -1, 0);
  EXPECT_EQ(Clamp(-1000, r), 52);
  EXPECT_EQ(Clamp(1000, r), 132);
  EXPECT_EQ(Clamp(90, r), 90);
}

TEST(BarGeometry, DropPlansMoveAndStoreByBar) {
  // A vertical bar created with offset 30: its centre at creation is 132.
  Rect created = ShiftAlongAxis(BarRect({100, 0, 101, 300}), 30);
  ASSERT_EQ(created, (Rect{130, 0, 135, 300}));
  BarState tree{kTreeBarId, 30, AxisCentre(created), true, true};
  DropPlan p = PlanDrop(created, tree, 142, 0);  // 10 further right
  EXPECT_EQ(OffsetText(p.offset), "40");
  EXPECT_STREQ(p.valueName, "SplitOffset");
  EXPECT_EQ(p.rect, (Rect{140, 0, 145, 300}));
  // Delta 0: the bar's own centre is stored.
  p = PlanDrop(created, tree, 132, 0);
  EXPECT_EQ(p.offset, 30);
  EXPECT_EQ(p.rect, created);

  struct Case {
    int id;
    bool saveAllowed;
    bool store;
    bool vertical;
    const char* name;
  } cases[] = {
      {kDestinationBarId, true, true, true, "SplitOffset2"},
      {kDestinationBarId, false, true, true, nullptr},
      {kTreeBarId, false, true, true, "SplitOffset"},
      {4000, true, true, true, nullptr},  // any other vertical bar
      {kAreaBarId, false, true, false, "SplitOffset3"},
      {4000, true, true, false, "SplitOffset3"},  // any horizontal bar
      {kTreeBarId, true, false, true, nullptr},   // a bar that never stores
      {kDestinationBarId, true, false, true, nullptr},
      {kAreaBarId, true, false, false, nullptr},
  };
  for (const Case& c : cases) {
    Rect bar = c.vertical ? Rect{50, 10, 55, 200} : Rect{10, 50, 200, 55};
    BarState s{c.id, 0, AxisCentre(bar), c.saveAllowed, c.store};
    DropPlan plan = PlanDrop(bar, s, 60, 70);
    if (c.name == nullptr)
      EXPECT_EQ(plan.valueName, nullptr) << c.id;
    else
      EXPECT_STREQ(plan.valueName, c.name) << c.id;
    EXPECT_EQ(plan.offset, c.vertical ? 60 - 52 : 70 - 52);
  }
}

TEST(BarGeometry, MovesByMode) {
  Rect r{10, 20, 110, 220};
  struct Case {
    Rect got;
    Rect want;
  } cases[] = {
      {ResizeHorizontally(r, 5, 1), {10, 20, 115, 220}},
      {ResizeHorizontally(r, 5, 2), {5, 20, 110, 220}},
      {ResizeHorizontally(r, 5, 3), r},
      {ResizeVertically(r, 5, 3), {10, 20, 110, 225}},
      {ResizeVertically(r, 5, 4), {10, 25, 110, 220}},
      {ResizeVertically(r, 5, 1), r},
      {MoveBy(r, 7, 9, 2), {17, 20, 117, 220}},
      {MoveBy(r, 7, 9, 1), {10, 29, 110, 229}},
      {MoveBy(r, 7, 9, 0), r},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(BandRule, BandsFollowTheRowHeightFromTheBandStart) {
  // No rows, a page of 20: 21 bands below the band start.
  auto bands = BackgroundBands(0, 20, 24, 17, false);
  ASSERT_EQ(bands.size(), 21u);
  EXPECT_EQ(bands[0].top, 24);
  EXPECT_EQ(bands[0].colour, kEvenRowColour);
  EXPECT_EQ(bands[1].colour, kOddRowColour);
  EXPECT_EQ(bands[20].bottom, 24 + 21 * 17);
  // More rows than a page: one band per row and one more.
  EXPECT_EQ(BackgroundBands(30, 20, 0, 10, false).size(), 31u);
}

TEST(BandRule, BeforeNt6BandsRunFromRowToRowAndTheLastReachesItsBottom) {
  auto bands = BackgroundBands(3, 20, 24, 18, true, {24, 42, 60});
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(bands[0].top, 24);
  EXPECT_EQ(bands[0].bottom, 42);
  EXPECT_EQ(bands[2].top, 60);
  EXPECT_EQ(bands[2].bottom, 78);
  EXPECT_EQ(bands[2].colour, kEvenRowColour);
  EXPECT_TRUE(BackgroundBands(0, 20, 24, 18, true, {}).empty());
}
