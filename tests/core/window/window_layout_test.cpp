// The main window's layout, size limit, views, drop rules, Select All and tool
// tips, without windows.
#include "core/window/window_layout.h"

#include <gtest/gtest.h>

using namespace lst::core;

namespace {

// Tree 7..187, bar 3027 187..192, list from 192; in selection mode the
// destination area below.
LayoutInput Outside(int w, int h, bool tool, bool status) {
  LayoutInput in;
  in.width = w;
  in.height = h;
  in.toolBar = tool;
  in.statusBar = status;
  in.now.tree = RectXYWH(7, 30, 180, 300);
  in.now.treeBar = RectXYWH(187, 30, 5, 310);
  in.now.list = RectXYWH(192, 35, 400, 300);
  return in;
}

LayoutInput Selection(int w, int h, bool status) {
  LayoutInput in = Outside(w, h, true, status);
  in.selectionMode = true;
  in.now.tree = RectXYWH(7, 41, 180, 136);
  in.now.list = RectXYWH(192, 41, 441, 136);
  in.now.fax = RectXYWH(7, 214, 305, 146);
  in.now.email = RectXYWH(318, 214, 315, 146);
  in.now.emailIcon = RectXYWH(320, 190, 16, 16);
  in.now.emailLabel = RectXYWH(336, 191, 120, 14);
  in.now.removeFax = RectXYWH(7, 366, 75, 23);
  in.now.removeEmail = RectXYWH(318, 366, 75, 23);
  in.okAtStartUp = RectXYWH(320, 413, 75, 23);
  in.destBarPlaceholder = RectXYWH(312, 214, 6, 146);
  return in;
}

TEST(WindowLayout, ResizeOutsideSelectionModeByBars) {
  struct Case {
    bool tool, status;
    int treeTop, listTop, barTop, height, barHeight;
  } cases[] = {
      {true, true, 41, 41, 41, 600 - 65, 600 - 65},
      {true, false, 41, 41, 41, 600 - 43, 600 - 43},
      {false, true, 12, 12, 12, 600 - 30, 600 - 30},
      // Both hidden: tree and bar keep their tops, the list its own; the bar
      // gets the whole height.
      {false, false, 30, 35, 30, 600 - 10, 600},
  };
  for (const Case& c : cases) {
    ResizeResult r = PlanResize(Outside(800, 600, c.tool, c.status));
    SCOPED_TRACE(testing::Message() << c.tool << c.status);
    EXPECT_EQ(r.panes.tree, RectXYWH(7, c.treeTop, 180, c.height));
    EXPECT_EQ(r.panes.list, RectXYWH(192, c.listTop, 800 - 187 - 5 - 10, c.height));
    EXPECT_EQ(r.panes.treeBar, RectXYWH(187, c.barTop, 5, c.barHeight));
    EXPECT_EQ(r.toolBarHeight, c.tool ? 41 : 12);
    EXPECT_EQ(r.line, RectXYWH(1, 0, 796, 1));
  }
}

TEST(WindowLayout, ResizeInSelectionMode) {
  for (bool status : {true, false}) {
    ResizeResult r = PlanResize(Selection(800, 600, status));
    const PaneRects& p = r.panes;
    int D = 600 - 214 - (status ? 90 : 75), Y = 600 - (status ? 47 : 30),
        R = 600 - (status ? 85 : 70);
    EXPECT_EQ(p.tree, RectXYWH(7, 41, 180, 136));
    EXPECT_EQ(p.list, RectXYWH(192, 41, 800 - 7 - 187 - 5 - 4, 136));
    EXPECT_EQ(p.treeBar, RectXYWH(187, 41, 5, 136));
    EXPECT_EQ(p.fax, RectXYWH(7, 214, 305, D));
    EXPECT_EQ(p.email, RectXYWH(318, 214, 800 - 312 - 20, D));
    EXPECT_EQ(p.destBar, RectXYWH(312, 214, 1, D));
    // OK, Cancel and Help keep their start-up size, 25 pixels apart, from W - OK0.l.
    EXPECT_EQ(p.ok, RectXYWH(480, Y, 75, 23));
    EXPECT_EQ(p.cancel, RectXYWH(480 + 100, Y, 75, 23));
    EXPECT_EQ(p.help, RectXYWH(480 + 200, Y, 75, 23));
    EXPECT_EQ(p.removeFax, RectXYWH(7, R, 75, 23));
    EXPECT_EQ(p.removeEmail, RectXYWH(318, R, 75, 23));
    EXPECT_EQ(p.areaBar, RectXYWH(7, 41 + 136, 773, 2));
    EXPECT_EQ(p.emailLabel, RectXYWH(336, 191, 120, 14));  // inside the margin
  }
  // Tool bar hidden: the upper panes start at 12.
  LayoutInput in = Selection(800, 600, true);
  in.toolBar = false;
  EXPECT_EQ(PlanResize(in).panes.tree.top, 12);
}

TEST(WindowLayout, NarrowWindowPushesTheDestinationBoundaryLeft) {
  // The e-mail label ends at 456; with W = 470 the margin is at 450: s = 6.
  ResizeResult r = PlanResize(Selection(470, 600, true));
  const PaneRects& p = r.panes;
  int D = 600 - 214 - 90;
  EXPECT_EQ(p.emailLabel.right, 470 - 20);
  EXPECT_EQ(p.emailIcon, RectXYWH(314, 190, 16, 16));
  EXPECT_EQ(p.fax, RectXYWH(7, 214, 299, D));
  EXPECT_EQ(p.email, RectXYWH(312, 214, 456 - 312, D));
  EXPECT_EQ(p.destBar, RectXYWH(306, 214, 1, D));
  EXPECT_EQ(p.ok.height(), 23);  // the other rows as without the shift
  // W = 0 moves nothing.
  EXPECT_EQ(PlanResize(Selection(0, 600, true)).panes.emailLabel, RectXYWH(336, 191, 120, 14));
}

TEST(WindowLayout, SizeLimit) {
  SizeLimit limit;
  ApplySizeLimit(limit, 800, 600);
  EXPECT_FALSE(limit.active);
  EXPECT_FALSE(MinTrackSize(limit, 100, 100));
  // Narrowed to 500 while 600 high: no lower than 600 while narrower than 500.
  ApplySizeLimit(limit, 500, 600);
  EXPECT_TRUE(limit.active);
  EXPECT_EQ(limit.minWidth, 500);
  EXPECT_EQ(limit.minHeight, 600);
  EXPECT_EQ(MinTrackSize(limit, 480, 600), (std::pair{500, 600}));
  EXPECT_EQ(MinTrackSize(limit, 520, 580), (std::pair{500, 600}));
  EXPECT_FALSE(MinTrackSize(limit, 520, 620));
  // Lower than 450 while wide: only the height limit changes.
  SizeLimit low;
  ApplySizeLimit(low, 700, 450);
  EXPECT_TRUE(low.active);
  EXPECT_EQ(low.minWidth, 500);
  EXPECT_EQ(low.minHeight, 450);
  SizeLimit narrowLow;
  ApplySizeLimit(narrowLow, 400, 300);
  EXPECT_EQ(narrowLow.minHeight, 450);
}

TEST(WindowLayout, ToolBarToggle) {
  struct Case {
    bool visible, status, selection;
    int top, height;
  } cases[] = {
      {true, true, false, 12, 600 - 30},  {true, false, false, 12, 600 - 10},
      {false, true, false, 41, 600 - 65}, {false, false, false, 41, 600 - 43},
      {true, true, true, 12, 177 - 12},   {false, true, true, 41, 177 - 41},
  };
  for (const Case& c : cases) {
    LayoutInput in =
        c.selection ? Selection(800, 600, c.status) : Outside(800, 600, c.visible, c.status);
    in.toolBar = c.visible;
    if (c.selection) in.now.tree = RectXYWH(7, c.visible ? 41 : 12, 180, c.visible ? 136 : 165);
    ResizeResult r = PlanToolBarToggle(in);
    SCOPED_TRACE(testing::Message() << c.visible << c.status << c.selection);
    EXPECT_EQ(r.toolBarHeight, c.visible ? 12 : 41);
    EXPECT_EQ(r.panes.tree, RectXYWH(7, c.top, 180, c.height));
    EXPECT_EQ(r.panes.list.top, c.top);
    EXPECT_EQ(r.panes.list.height(), c.height);
    EXPECT_EQ(r.panes.list.left, in.now.list.left);
    EXPECT_EQ(r.panes.treeBar, RectXYWH(187, c.top, 5, c.height));
  }
}

TEST(WindowLayout, StatusBarToggle) {
  struct Case {
    bool visible, tool;
    int top, height;
  } cases[] = {
      {true, true, 30, 600 - 2 - 30},  // hidden: the bottom edge at H - 2
      {false, true, 30, 600 - 65},
      {true, false, 12, 600 - 14},
      {false, false, 12, 600 - 30},
  };
  for (const Case& c : cases) {
    ResizeResult r = PlanStatusBarToggle(Outside(800, 600, c.tool, c.visible));
    SCOPED_TRACE(testing::Message() << c.visible << c.tool);
    EXPECT_EQ(r.panes.tree, RectXYWH(7, c.top, 180, c.height));
    EXPECT_EQ(r.panes.treeBar.height(), c.height);
    EXPECT_EQ(r.panes.list.left, 192);
    EXPECT_EQ(r.panes.list.width(), 400);
  }
  // Selection mode: the lists grow 15 when the bar hides, the buttons move
  // down; bar 3028 as wide as its placeholder.
  LayoutInput in = Selection(800, 600, true);
  in.now.ok = RectXYWH(480, 553, 75, 23);
  ResizeResult hide = PlanStatusBarToggle(in);
  EXPECT_EQ(hide.panes.fax, RectXYWH(7, 214, 305, 161));
  EXPECT_EQ(hide.panes.email.height(), 161);
  EXPECT_EQ(hide.panes.ok, RectXYWH(480, 568, 75, 23));
  EXPECT_EQ(hide.panes.removeEmail.top, 381);
  EXPECT_EQ(hide.panes.destBar, RectXYWH(312, 214, 6, 161));
  EXPECT_EQ(hide.panes.tree, in.now.tree);
  in.statusBar = false;
  EXPECT_EQ(PlanStatusBarToggle(in).panes.fax.height(), 131);
}

TEST(WindowLayout, StatusBarAlongTheBottom) {
  EXPECT_EQ(StatusBarRect(RectXYWH(7, 41, 180, 300), 640, 460, 22), (Rect{7, 438, 640, 460}));
}

TEST(WindowLayout, ViewCommands) {
  struct Case {
    int command;
    bool nt6x, printer;
    int redraw;
    ListView view;
    int colouring;
    bool picture, reselect;
    int smallIcon, newRedraw;
  } cases[] = {
      {32785, true, true, 1, ListView::LargeIcons, 0, false, true, 0, 0},
      {32786, true, true, 0, ListView::SmallIcons, 0, true, true, 1, -1},
      // After a refill applied Small Icons, choosing it again does not reselect.
      {32786, true, true, 1, ListView::SmallIcons, 0, true, false, 1, -1},
      {32787, false, false, 1, ListView::List, 0, true, true, 0, 0},
      {32788, true, true, 1, ListView::Details, 1, true, true, 0, 0},
      {32788, true, false, 0, ListView::Details, -1, true, true, 0, 0},
      {32788, false, true, 0, ListView::Details, 0, true, true, 0, 0},
  };
  for (const Case& c : cases) {
    ViewPlan p = PlanViewCommand(c.command, c.nt6x, c.printer, c.redraw);
    SCOPED_TRACE(c.command);
    EXPECT_EQ(p.view, c.view);
    EXPECT_EQ(p.colouring, c.colouring);
    EXPECT_EQ(p.picture, c.picture);
    EXPECT_EQ(p.reselectNode, c.reselect);
    EXPECT_EQ(p.smallIconView, c.smallIcon);
    EXPECT_EQ(p.redrawFlag, c.newRedraw);
  }
}

TEST(DropRules, TargetsByDragKind) {
  struct Case {
    bool exists;
    int32_t code, parent;
    bool root;
    DropNode node;
    bool contacts, groups, treeGroup;
  } cases[] = {
      {false, 0, 0, false, DropNode::None, false, false, false},
      {true, 1001, 0, true, DropNode::Root, false, false, false},
      {true, 1002, 1001, false, DropNode::PrivateBook, true, true, true},
      {true, 1013, 1002, false, DropNode::PrivateContacts, true, false, false},
      {true, 1008, 1002, false, DropNode::PrivateGroups, false, true, true},
      {true, 4, 1008, false, DropNode::PrivateGroup, true, false, false},
      {true, 1003, 1001, false, DropNode::Other, false, false, false},
      {true, 4, 1009, false, DropNode::Other, false, false, false},  // a device group
      {true, 1006, 1001, false, DropNode::Other, false, false, false},
  };
  for (const Case& c : cases) {
    DropNode n = ClassifyDropNode(c.exists, c.code, c.parent, c.root);
    SCOPED_TRACE(c.code);
    EXPECT_EQ(n, c.node);
    EXPECT_EQ(ListDropPastes(n, false), c.contacts);
    EXPECT_EQ(ListDropPastes(n, true), c.groups);
    EXPECT_EQ(TreeDropPastes(n), c.treeGroup);
  }
}

TEST(DropRules, DestinationWalk) {
  Rect fax{100, 300, 300, 400}, mail{306, 300, 500, 400};
  using Images = std::vector<int>;
  struct Case {
    int x, y;
    Images images;
    DestinationDrop result;
  } cases[] = {
      {150, 350, {1, 2, 3, 5, 7}, DestinationDrop::None},  // none can still go to fax
      {150, 350, {1, 2, 4, 3}, DestinationDrop::Fax},
      {150, 350, {6}, DestinationDrop::Fax},
      {400, 350, {0, 2, 6, 7}, DestinationDrop::None},
      {400, 350, {0, 5}, DestinationDrop::Email},
      {400, 350, {1}, DestinationDrop::Email},
      {150, 300, {4}, DestinationDrop::None},  // on the top edge
      {300, 350, {4}, DestinationDrop::None},  // on Selected Fax's right edge
      {520, 350, {4}, DestinationDrop::None},
      {150, 350, {}, DestinationDrop::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WalkDestinationDrop(c.x, c.y, fax, mail, c.images), c.result) << c.x;
}

TEST(SelectAll, CommandStates) {
  struct Case {
    SelectAllNode node;
    bool selection, destFocus, copy, del;
  } cases[] = {
      {{1002, false, false}, false, false, true, true},
      {{1013, false, false}, false, false, true, true},
      {{5, false, true}, false, false, true, true},
      {{1006, false, false}, false, false, true, true},
      {{1016, false, false}, false, false, true, true},
      {{1003, false, false}, false, false, true, false},
      {{1008, true, false}, false, false, false, false},
      {{1009, true, false}, false, false, false, false},
      {{5, false, false}, false, false, true, false},  // a device group
      // A destination list with the focus: Copy off, Delete on.
      {{1003, false, false}, true, true, false, true},
      {{1003, false, false}, true, false, true, false},
  };
  for (const Case& c : cases) {
    SelectAllCommands s = PlanSelectAllCommands(c.node, c.selection, c.destFocus);
    SCOPED_TRACE(c.node.code);
    EXPECT_EQ(s.copy, c.copy);
    EXPECT_EQ(s.del, c.del);
  }
}

TEST(ToolTips, TipAndStatusTexts) {
  EXPECT_EQ(ToolTipFor(32771)->tip, 53u);
  EXPECT_EQ(ToolTipFor(32771)->status, 262u);
  EXPECT_EQ(ToolTipFor(32775)->tip, 240u);
  EXPECT_EQ(ToolTipFor(32775)->status, 240u);
  EXPECT_EQ(ToolTipFor(32780)->tip, 176u);
  EXPECT_EQ(ToolTipFor(32808)->status, 241u);
  EXPECT_FALSE(ToolTipFor(32781));  // Select All has no tip
}

}  // namespace
