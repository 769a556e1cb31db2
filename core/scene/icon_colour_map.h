#pragma once
// The texture of an untextured icon model, painted from its vertex colours. Each triangle gets a 4
// x 4 cell of a 32 x 32 grid of cells (the 1025th triangle reuses the first cell); each corner
// paints its colour into its own part of the cell and points its texture coordinates inside that
// part, so the renderer's texture lookup reproduces the vertex colours.

#include <cstdint>
#include <span>
#include <vector>

#include "core/scene/icon_texture.h"

namespace tq::scene {

struct TexCoord {
  float tu = 0.0f;
  float tv = 0.0f;
};

class ColourMap {
 public:
  ColourMap();

  // Paints the next corner (corners cycle 0, 1, 2; a new cell after corner 2) and returns the
  // texture coordinates that replace the vertex's own.
  TexCoord PaintCorner(Rgb colour);

  Rgb At(int x, int y) const;
  void CopyTo(std::span<std::uint8_t> texture) const;

 private:
  void Paint(int x0, int x1, int y0, int y1, Rgb colour);

  std::vector<std::uint8_t> bgr_;  // blue, green, red per texel, rows of 128 from the top
  std::uint32_t cell_ = 0;
  int corner_ = 0;
};

}  // namespace tq::scene
