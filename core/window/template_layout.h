// The control rectangles of the main window's template, in pixels of its client
// area (640 x 460).  The start-up and the layout move the controls from here.
#pragma once
#include "common/controls/geometry.h"

namespace lst::core {

constexpr int kTemplateClientWidth = 640;
constexpr int kTemplateClientHeight = 460;
// Tree and list height in the template: the start-up makes them 3 x h - 20 high
// outside selection mode.
constexpr int kTemplateTreeHeight = 138;

struct TemplateControl {
  int id;
  lst::controls::Rect rect;
};

// Tree 3000 and list 3001 with the gap 3027 between them; the destination area
// below them (selection mode) with the placeholders 3028 and 3029 of its bars.
inline constexpr TemplateControl kTemplateControls[] = {
    {3026, {1, 0, 637, 1}},
    {3000, {7, 41, 187, 41 + kTemplateTreeHeight}},
    {3027, {187, 41, 192, 41 + kTemplateTreeHeight}},
    {3001, {192, 41, 633, 41 + kTemplateTreeHeight}},
    {3029, {7, 184, 633, 186}},
    {3041, {7, 192, 23, 208}},
    {3043, {25, 193, 125, 207}},
    {3038, {150, 188, 250, 212}},
    {3040, {320, 192, 336, 208}},
    {3042, {338, 193, 438, 207}},
    {3047, {463, 188, 563, 212}},
    {3031, {7, 214, 312, 360}},
    {3028, {312, 214, 318, 360}},
    {3030, {318, 214, 633, 360}},
    {3033, {7, 366, 82, 389}},
    {3032, {318, 366, 393, 389}},
    {3034, {380, 413, 455, 436}},
    {3035, {465, 413, 540, 436}},
    {3036, {550, 413, 625, 436}},
};

inline lst::controls::Rect TemplateRect(int id) {
  for (const TemplateControl& c : kTemplateControls)
    if (c.id == id) return c.rect;
  return {};
}

}  // namespace lst::core
