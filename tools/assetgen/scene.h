// Pictures painted from a short drawing script: backgrounds, title, text windows, portraits.
//
// Coordinates are pixels of the written image. Shapes are laid down in blocks of `pixel` x `pixel`
// pixels (a block is filled when its centre is inside the shape), which keeps the pixel-art look
// at any size; text is drawn at full resolution, in the brush font unless a `font` line says otherwise.
//   canvas W H                  a transparent picture (must come first)
//   pixel P                     block size for the shapes that follow (default 1)
//   fill #c
//   vgrad Y0 Y1 #c0 #c1         vertical gradient over rows Y0..Y1, dithered between blocks
//   rect X Y W H #c
//   roundrect X Y W H R #c
//   border X Y W H T R #c       the ring of thickness T inside a rounded rectangle
//   ellipse CX CY RX RY #c
//   poly #c X Y X Y ...         a filled polygon
//   line X0 Y0 X1 Y1 W #c       a thick line
//   speckle X Y W H N SEED #c   N blocks scattered in the rectangle (fixed pseudo-random series)
//   sprite FILE FRAME CX CY SCALE [mirror]
//                               a sprite frame (sprite source FILE, relative to this script),
//                               centred on (CX, CY), scaled by a whole number without blur
//   font "FAMILY"               the installed font family of the `text` lines that follow
//   text SIZE X Y #c "words" [outline N #c] [center | right]
//                               text; top of the line at Y; `center`: X is the middle; `right`:
//                               X is the right end
//   include "FILE"              the lines of another script (relative to this one) at this
//                               point, painting on the same picture: a picture shared by the
//                               editions lives in one file, each edition adds its own words
#pragma once

#include <string>

#include "image.h"

namespace assetgen {

Image PaintScene(const std::string& scriptPath);

}  // namespace assetgen
