// Pixel-art sprites drawn from character grids and palettes.
//
// Source format (one file per character, several frames):
//   grid W H            size of every frame's grid in cells
//   scale S             each cell becomes S x S pixels
//   canvas W H          size of the written image (default: grid x scale); the grid is centred
//                       horizontally and stands on the bottom edge, less `lift` pixels
//   lift N              raises the figure N pixels above the bottom edge
//   outline #rrggbb     colour of the one-cell outline drawn around every figure
//   palette ... end     lines "C #rrggbb[aa]" (C a single character); '.' is always transparent
//   frame NAME ... end  H rows of W characters
//   frame NAME from BASE ... end
//                       a copy of BASE changed by: "patch X Y" followed by rows and "end"
//                       ('_' keeps the cell below); "shift DX DY"; "flip"
#pragma once

#include <map>
#include <string>

#include "image.h"

namespace assetgen {

// Every frame of a sprite source, by name, ready to write.
std::map<std::string, Image> RenderSprites(const std::string& sourcePath);

}  // namespace assetgen
