// The viewer's own pictures: tool-bar strips, row images and icons, drawn at
// the sizes the window uses them.
#pragma once
#include <wx/bitmap.h>

namespace lst::core {

// Magenta marks the transparent pixels of the row-image strips.
constexpr unsigned char kMaskRed = 255, kMaskGreen = 0, kMaskBlue = 255;

// Bitmaps: 3078 tool bar (8 x 16x16), 3081 its disabled images, 3040 row images
// (8 x 32x16), 3025 large row images (8 x 64x32).  Icons: 3066 book, 3071
// folder, 3072 contacts (16x16), 3065 select-button arrow (16x16), 3018 import,
// 3019 export, 3020 delete, 3041 several rows dragged (32x32).  An unknown id gives an invalid bitmap.
wxBitmap PictureResource(int id);

}  // namespace lst::core
