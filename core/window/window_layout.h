// Where the main window's controls go on a resize or a bar toggle, the size
// limit, the list views, the drop rules and the tool tips: plain rules over
// rectangles and codes, without the toolkit.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "common/controls/geometry.h"

namespace lst::core {

using lst::controls::Rect;

// A rectangle from its left, top, width and height.
inline Rect RectXYWH(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

constexpr int kToolBarShownHeight = 41;
constexpr int kToolBarHiddenHeight = 12;
constexpr int kMinimumWidth = 500;
constexpr int kMinimumHeight = 450;

// The controls the layout moves, in the client area's coordinates.  The
// destination area's rectangles are used in selection mode only.
struct PaneRects {
  Rect tree, list, treeBar;                       // 3000, 3001, bar 3027
  Rect fax, email;                                // Selected Fax 3031, Selected E-Mail 3030
  Rect destBar, areaBar;                          // bars 3028, 3029
  Rect removeFax, removeEmail, ok, cancel, help;  // 3033, 3032, 3034, 3035, 3036
  Rect emailIcon, emailLabel;                     // 3040, 3042
};

struct LayoutInput {
  int width = 0, height = 0;  // client area
  bool toolBar = true, statusBar = true, selectionMode = false;
  PaneRects now;
  Rect okAtStartUp;         // OK's rectangle recorded by the start-up
  Rect destBarPlaceholder;  // the placeholder of bar 3028
};

// A resize: every pane placed by the window's tables.
struct ResizeResult {
  int toolBarHeight = kToolBarShownHeight;
  PaneRects panes;
  Rect line;  // the line 3026 under the tool bar
};
ResizeResult PlanResize(const LayoutInput& in);

// The size limit after a resize to a client area of w x h.
struct SizeLimit {
  bool active = false;
  int minWidth = kMinimumWidth, minHeight = kMinimumHeight;
};
void ApplySizeLimit(SizeLimit& limit, int w, int h);
// The minimum tracking size asked for with the client area w x h; none when the
// default stands.
std::optional<std::pair<int, int>> MinTrackSize(const SizeLimit& limit, int w, int h);

// The tool-bar toggle: in.toolBar is the state before; the result's panes hold
// the new tree, list and bar 3027, and its tool-bar height the new one.
ResizeResult PlanToolBarToggle(const LayoutInput& in);
// The status-bar toggle: in.statusBar is the state before.  Outside selection
// mode the tree, list and bar 3027 move; in it the destination area does.
ResizeResult PlanStatusBarToggle(const LayoutInput& in);

// The status bar along the bottom edge at its own height, from the tree's left
// edge to the right edge of the client area.
Rect StatusBarRect(const Rect& tree, int width, int height, int ownHeight);

// --- the views of the contact list ---
enum class ListView { LargeIcons, SmallIcons, List, Details };
struct ViewPlan {
  ListView view = ListView::Details;
  int colouring = -1;   // 1 on, 0 off, -1 unchanged
  bool picture = true;  // the tiled background picture
  bool reselectNode = true;
  int smallIconView = 0;
  int redrawFlag = -1;  // new value of the small-icon redraw flag; -1 unchanged
};
// command: 32785..32788.  nt6x: the system is NT 6.x; printer: a caller's
// printer name is set; redrawFlag: the small-icon redraw flag as it stands.
ViewPlan PlanViewCommand(int command, bool nt6x, bool printer, int redrawFlag);

// --- drag and drop ---
// A tree node as the drop rules see it.
enum class DropNode {
  None,  // no node under the point
  Root,
  PrivateBook,      // 1002
  PrivateContacts,  // 1013
  PrivateGroups,    // 1008
  PrivateGroup,     // a node under 1008
  Other,
};
// nodeCode / parentCode: the item data of the node and its parent.
DropNode ClassifyDropNode(bool exists, int32_t nodeCode, int32_t parentCode, bool isRoot);
// Whether a drop of list rows (groupsDrag: rows of a groups folder) on node pastes.
bool ListDropPastes(DropNode node, bool groupsDrag);
// Whether a drop of a group node of the tree on node pastes.
bool TreeDropPastes(DropNode node);

enum class DestinationDrop { None, Fax, Email };
// The walk over the selected rows' images for a release at (x, y) in screen
// coordinates, with the screen rectangles of Selected Fax and Selected E-Mail.
DestinationDrop WalkDestinationDrop(int x, int y, const Rect& fax, const Rect& email,
                                    const std::vector<int>& selectedImages);

// --- Select All ---
struct SelectAllNode {
  int32_t code = 0;
  bool groupsFolder = false;  // grandparent the root, text language string 56
  bool privateGroup = false;  // grandparent the private book
};
struct SelectAllCommands {
  bool copy = false;
  bool del = false;  // Properties and Paste are always off
};
SelectAllCommands PlanSelectAllCommands(const SelectAllNode& node, bool selectionMode,
                                        bool destinationFocus);

// --- tool tips of the tool bar ---
struct ToolTipTexts {
  unsigned tip = 0;     // language string of the tip
  unsigned status = 0;  // language string shown in the status bar
};
std::optional<ToolTipTexts> ToolTipFor(int command);

}  // namespace lst::core
