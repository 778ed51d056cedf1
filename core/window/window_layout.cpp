/*
 * Pure layout arithmetic for the address-book window; nothing here touches a control. From the
 * client size, the current pane rectangles and which bars show, the Plan functions return new
 * rectangles and the tool-bar height. Browsing mode sizes the tree, list and splitter bar.
 * Selection mode also places the fax and e-mail destination lists, the remove buttons and the OK,
 * Cancel and Help buttons from the bottom and right edges. Small helpers decide the minimum
 * tracking size, the list view for a command, drop targets, select-all commands and tooltip texts.
 */
#include "core/window/window_layout.h"

#include "core/window/furniture_logic.h"

namespace lst::core {

namespace {

// Keeps the left edge and width of r, and replaces its top and height.
Rect WithTopHeight(const Rect& r, int top, int height) {
  return RectXYWH(r.left, top, r.width(), height);
}

}  // namespace

Rect StatusBarRect(const Rect& tree, int width, int height, int ownHeight) {
  return {tree.left, height - ownHeight, width, height};
}

// The toggle planners use the same bar-height offsets. For example, H = 500 with both bars shown
// gives tree and list height 435; with the tool bar alone it is 457.
ResizeResult PlanResize(const LayoutInput& in) {
  const int W = in.width, H = in.height;
  const PaneRects& n = in.now;
  const Rect &T = n.tree, &L = n.list, &B = n.treeBar, &F = n.fax, &M = n.email;
  ResizeResult out;
  out.panes = n;
  PaneRects& p = out.panes;
  const int TH = in.toolBar ? kToolBarShownHeight : kToolBarHiddenHeight;
  out.toolBarHeight = TH;
  out.line = RectXYWH(1, 0, W - 4, 1);
  if (!in.selectionMode) {
    int top = TH, listTop = TH, barTop = TH, h = 0, barH = 0;
    if (in.toolBar) {
      h = barH = in.statusBar ? H - 65 : H - 43;
    } else if (in.statusBar) {
      h = barH = H - 30;
    } else {
      // With neither bar, the panes keep their tops, the tree and list take H - 10 and the
      // splitter bar takes the full H.
      top = barTop = T.top;
      listTop = L.top;
      h = H - 10;
      barH = H;
    }
    p.tree = RectXYWH(T.left, top, T.width(), h);
    // The list fills what lies right of the tree and the bar, less 10. For example, W = 800,
    // T.right = 200 and a 5-wide bar give 585.
    p.list = RectXYWH(L.left, listTop, W - T.right - B.width() - 10, h);
    p.treeBar = RectXYWH(T.right, barTop, B.width(), barH);
    return out;
  }
  // In selection mode the upper panes keep their height, and the bottom controls are placed from
  // H. OK sits ok0.left from the right edge and each later button is one width plus 25 further
  // right. For example, W = 800, ok0.left = 300 and width 75 give x = 500, 600 and 700.
  const Rect& ok0 = in.okAtStartUp;
  p.tree = RectXYWH(T.left, TH, T.width(), T.height());
  p.list = RectXYWH(L.left, TH, W - T.left - T.right - B.width() - 4, T.height());
  p.treeBar = RectXYWH(T.right, TH, B.width(), T.height());
  const int D = H - F.top - (in.statusBar ? 90 : 75);
  const int Y = H - (in.statusBar ? 47 : 30);
  const int R = H - (in.statusBar ? 85 : 70);
  p.fax = RectXYWH(F.left, F.top, F.width(), D);
  p.email = RectXYWH(M.left, M.top, W - F.right - 20, D);
  p.destBar = RectXYWH(F.right, F.top, 1, D);
  p.ok = RectXYWH(W - ok0.left, Y, ok0.width(), ok0.height());
  p.cancel = RectXYWH(W - ok0.left + ok0.width() + 25, Y, ok0.width(), ok0.height());
  p.help = RectXYWH(W - ok0.left + 2 * (ok0.width() + 25), Y, ok0.width(), ok0.height());
  p.removeFax = RectXYWH(n.removeFax.left, R, n.removeFax.width(), n.removeFax.height());
  p.removeEmail = RectXYWH(n.removeEmail.left, R, n.removeEmail.width(), n.removeEmail.height());
  p.areaBar = RectXYWH(T.left, TH + T.height(), W - 27, 2);
  // The e-mail label may not cross the right margin.
  const int labelRight = n.emailLabel.right;
  // When the label's right edge passes W - 20, the destination area shifts left by the overflow.
  // For example, a right edge of 790 with W = 800 gives s = 10. A width of 0 skips the check.
  if (W != 0 && labelRight > W - 20) {
    const int s = labelRight - (W - 20);
    p.fax = RectXYWH(F.left, F.top, F.width() - s, D);
    p.email = RectXYWH(M.left - s, M.top, labelRight - F.right, D);
    p.destBar = RectXYWH(F.right - s, F.top, 1, D);
    p.emailIcon =
        RectXYWH(n.emailIcon.left - s, n.emailIcon.top, n.emailIcon.width(), n.emailIcon.height());
    p.emailLabel = RectXYWH(n.emailLabel.left - s, n.emailLabel.top, n.emailLabel.width(),
                            n.emailLabel.height());
  }
  return out;
}

// Once a limit is turned on, it is never turned off here. At or below the minimum width, the
// minimum height becomes the larger of h and kMinimumHeight. Otherwise only the height minimum is
// set.
void ApplySizeLimit(SizeLimit& limit, int w, int h) {
  if (w <= kMinimumWidth) {
    limit.active = true;
    limit.minWidth = kMinimumWidth;
    limit.minHeight = h > kMinimumHeight ? h : kMinimumHeight;
  } else if (h <= kMinimumHeight) {
    limit.active = true;
    limit.minHeight = kMinimumHeight;
  }
}

// Returns the limit only when it is active and at least one dimension is below it.
std::optional<std::pair<int, int>> MinTrackSize(const SizeLimit& limit, int w, int h) {
  if (!limit.active || (w >= limit.minWidth && h >= limit.minHeight)) return std::nullopt;
  return std::pair{limit.minWidth, limit.minHeight};
}

// in describes the state before the toggle, so the planned tool-bar state is the opposite of
// in.toolBar. In selection mode the pane bottoms stay fixed and the height is the tree's bottom
// minus the new top.
ResizeResult PlanToolBarToggle(const LayoutInput& in) {
  const int H = in.height;
  const PaneRects& n = in.now;
  ResizeResult out;
  out.panes = n;
  const bool show = !in.toolBar;
  const int TH = show ? kToolBarShownHeight : kToolBarHiddenHeight;
  out.toolBarHeight = TH;
  int h = 0;
  if (in.selectionMode)
    h = n.tree.bottom - TH;
  else if (show)
    h = in.statusBar ? H - 65 : H - 43;
  else
    h = in.statusBar ? H - 30 : H - 10;
  out.panes.tree = WithTopHeight(n.tree, TH, h);
  out.panes.list = WithTopHeight(n.list, TH, h);
  out.panes.treeBar = RectXYWH(n.tree.right, TH, n.treeBar.width(), h);
  return out;
}

ResizeResult PlanStatusBarToggle(const LayoutInput& in) {
  const int H = in.height;
  const PaneRects& n = in.now;
  ResizeResult out;
  out.panes = n;
  out.toolBarHeight = in.toolBar ? kToolBarShownHeight : kToolBarHiddenHeight;
  const bool show = !in.statusBar;
  PaneRects& p = out.panes;
  // With the tool bar shown, the panes keep their tops and hiding the status bar stretches them to
  // H - 2. Without it, the tops snap to the hidden tool-bar height.
  if (!in.selectionMode) {
    for (auto [from, to] :
         {std::pair{&n.tree, &p.tree}, {&n.list, &p.list}, {&n.treeBar, &p.treeBar}}) {
      int top = from->top, h = 0;
      if (in.toolBar) {
        h = show ? H - 65 : H - 2 - top;
      } else {
        top = kToolBarHiddenHeight;
        h = show ? H - 30 : H - 14;
      }
      *to = WithTopHeight(*from, top, h);
    }
    return out;
  }
  // The destination lists grow when the bar hides, the buttons move down.
  const int dy = show ? -15 : 15;
  p.fax.bottom += dy;
  p.email.bottom += dy;
  for (Rect* r : {&p.removeFax, &p.removeEmail, &p.ok, &p.cancel, &p.help}) {
    r->top += dy;
    r->bottom += dy;
  }
  // The splitter is rebuilt along the fax list's new right edge and height.
  p.destBar = RectXYWH(p.fax.right, p.fax.top, in.destBarPlaceholder.width(), p.fax.height());
  return out;
}

// Only 32785 to 32787 choose a view other than Details. Details colours 0 without nt6x, otherwise
// 1 with a printer and -1 without. reselectNode is set only for small icons with redrawFlag 0.
ViewPlan PlanViewCommand(int command, bool nt6x, bool printer, int redrawFlag) {
  ViewPlan plan;
  plan.colouring = 0;
  plan.redrawFlag = 0;
  switch (command) {
    case 32785:
      plan.view = ListView::LargeIcons;
      plan.picture = false;  // the request names no picture
      break;
    case 32786:
      plan.view = ListView::SmallIcons;
      plan.smallIconView = 1;
      plan.redrawFlag = -1;
      plan.reselectNode = redrawFlag == 0;
      break;
    case 32787:
      plan.view = ListView::List;
      break;
    default:
      plan.view = ListView::Details;
      plan.colouring = !nt6x ? 0 : printer ? 1 : -1;
      break;
  }
  return plan;
}

// The checks run in order: root, then a child of the private groups folder (whatever its own
// code), then the node's own code.
DropNode ClassifyDropNode(bool exists, int32_t nodeCode, int32_t parentCode, bool isRoot) {
  if (!exists) return DropNode::None;
  if (isRoot) return DropNode::Root;
  if (parentCode == kNodePrivateGroups) return DropNode::PrivateGroup;
  switch (nodeCode) {
    case kNodePrivate:
      return DropNode::PrivateBook;
    case kNodePrivateContacts:
      return DropNode::PrivateContacts;
    case kNodePrivateGroups:
      return DropNode::PrivateGroups;
    default:
      return DropNode::Other;
  }
}

// A group drag pastes only onto the private book or its groups folder. Other drags also accept its
// contacts folder or one private group.
bool ListDropPastes(DropNode node, bool groupsDrag) {
  if (groupsDrag) return node == DropNode::PrivateBook || node == DropNode::PrivateGroups;
  return node == DropNode::PrivateBook || node == DropNode::PrivateContacts ||
         node == DropNode::PrivateGroup;
}

bool TreeDropPastes(DropNode node) {
  return node == DropNode::PrivateBook || node == DropNode::PrivateGroups;
}

// The point does not change between iterations, so this returns the list under the point if any
// selected image suits that list. The fax area is tested first, and e-mail also needs x beyond
// fax.right. Image 4 suits both lists.
DestinationDrop WalkDestinationDrop(int x, int y, const Rect& fax, const Rect& email,
                                    const std::vector<int>& selectedImages) {
  for (int image : selectedImages) {
    if (x < fax.right && y > fax.top) {
      if (image == 0 || image == 4 || image == 6) return DestinationDrop::Fax;
    } else if (x < email.right && y > email.top && x > fax.right) {
      if (image == 1 || image == 4 || image == 5) return DestinationDrop::Email;
    }
  }
  return DestinationDrop::None;
}

// Selection mode with focus on a destination list overrides the node rules: copy is off and delete
// is on.
SelectAllCommands PlanSelectAllCommands(const SelectAllNode& node, bool selectionMode,
                                        bool destinationFocus) {
  SelectAllCommands c;
  c.copy = !node.groupsFolder;
  c.del = node.code == kNodePrivate || node.code == kNodePrivateContacts || node.privateGroup ||
          node.code == kNodeFind || node.code == kNodeFindContacts;
  if (selectionMode && destinationFocus) {
    c.copy = false;
    c.del = true;
  }
  return c;
}

// A linear search of the table; a command not listed gives nullopt.
std::optional<ToolTipTexts> ToolTipFor(int command) {
  static const struct {
    int command;
    ToolTipTexts texts;
  } kTips[] = {
      {32771, {53, 262}},  {32772, {170, 263}}, {32773, {54, 264}},  {32774, {128, 265}},
      {32775, {240, 240}}, {32778, {177, 271}}, {32780, {176, 270}}, {32782, {55, 273}},
      {32807, {50, 50}},   {32808, {241, 241}},
  };
  for (const auto& t : kTips)
    if (t.command == command) return t.texts;
  return std::nullopt;
}

}  // namespace lst::core
