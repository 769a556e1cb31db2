/*
 * Paints a texture whose texels carry vertex colours. A running cell counter and corner counter
 * decide where the next corner's colour goes. Paint clips to the texture, At reads a texel back,
 * and CopyTo moves the finished map into an icon slot's texture.
 */
#include "core/scene/icon_colour_map.h"

#include <cstddef>

#include "core/scene/icon_slot.h"

namespace tq::scene {
namespace {

std::size_t Offset(int x, int y) {
  // The texels are 3 bytes each in rows of kIconTextureSide, top row first.
  return (static_cast<std::size_t>(y) * kIconTextureSide + static_cast<std::size_t>(x)) * 3;
}

bool Inside(int x, int y) {
  return x >= 0 && y >= 0 && x < kIconTextureSide && y < kIconTextureSide;
}

}  // namespace

ColourMap::ColourMap() : bgr_(kIconTextureBytes, 0) {}

void ColourMap::Paint(int x0, int x1, int y0, int y1, Rgb colour) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      // Texels outside the texture are skipped, so a cell near the edge can be painted in part
      // without writing out of bounds.
      if (!Inside(x, y)) continue;
      const std::size_t at = Offset(x, y);
      bgr_[at] = colour.blue;
      bgr_[at + 1] = colour.green;
      bgr_[at + 2] = colour.red;
    }
  }
}

TexCoord ColourMap::PaintCorner(Rgb colour) {
  // The low 5 bits of cell_ pick the column and the next 5 bits pick the row, so cell 1024 wraps
  // back to cell 0. For example, cell 33 has its top-left texel at (4, 4).
  const int left = 4 * static_cast<int>(cell_ & 31);
  const int top = 4 * static_cast<int>((cell_ >> 5) & 31);
  TexCoord at;
  switch (corner_) {
    case 0:
      // Corner 0 takes the top half of the cell (4 x 2 texels). Corners 1 and 2 take the
      // bottom-right and the bottom-left 2 x 2 blocks.
      Paint(left, left + 3, top, top + 1, colour);
      at = {static_cast<float>(left + 2) / 128.0f, static_cast<float>(top + 1) / 128.0f};
      break;
    case 1:
      Paint(left + 2, left + 3, top + 2, top + 3, colour);
      at = {static_cast<float>(left + 2) / 128.0f, static_cast<float>(top + 2) / 128.0f};
      break;
    default:
      Paint(left, left + 1, top + 2, top + 3, colour);
      at = {static_cast<float>(left + 1) / 128.0f, static_cast<float>(top + 2) / 128.0f};
      break;
  }
  if (++corner_ == 3) {
    corner_ = 0;
    ++cell_;
  }
  return at;
}

Rgb ColourMap::At(int x, int y) const {
  // A texel outside the texture reads as black.
  if (!Inside(x, y)) return {};
  const std::size_t at = Offset(x, y);
  return Rgb{bgr_[at + 2], bgr_[at + 1], bgr_[at]};
}

void ColourMap::CopyTo(std::span<std::uint8_t> texture) const {
  for (int y = 0; y < kIconTextureSide; ++y) {
    for (int x = 0; x < kIconTextureSide; ++x) PlotTexel(texture, x, y, At(x, y));
  }
}

}  // namespace tq::scene
