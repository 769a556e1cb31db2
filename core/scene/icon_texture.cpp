#include "core/scene/icon_texture.h"

#include <cstddef>

#include "core/scene/icon_slot.h"

namespace tq::scene {
namespace {

// A span shorter than a whole texture is treated as having no texels, so every plot on it is
// skipped.
bool Inside(std::span<const std::uint8_t> texture, int x, int y) {
  return x >= 0 && y >= 0 && x < kIconTextureSide && y < kIconTextureSide &&
         texture.size() >= kIconTextureBytes;
}

std::size_t Offset(int x, int y) {
  // Three bytes per texel, rows of 128: texel (2, 1) starts at (128 + 2) * 3 = 390.
  return (static_cast<std::size_t>(y) * kIconTextureSide + static_cast<std::size_t>(x)) * 3;
}

}  // namespace

void PlotTexel(std::span<std::uint8_t> texture, int x, int y, Rgb colour) {
  if (!Inside(texture, x, y)) return;
  const std::size_t at = Offset(x, y);
  texture[at] = colour.red;
  texture[at + 1] = colour.green;
  texture[at + 2] = colour.blue;
}

void FillTexture(std::span<std::uint8_t> texture, Rgb colour) {
  for (int y = 0; y < kIconTextureSide; ++y) {
    for (int x = 0; x < kIconTextureSide; ++x) PlotTexel(texture, x, y, colour);
  }
}

Rgb TexelAt(std::span<const std::uint8_t> texture, int x, int y) {
  // A texel outside the texture reads as black, the default Rgb.
  if (!Inside(texture, x, y)) return {};
  const std::size_t at = Offset(x, y);
  return Rgb{texture[at], texture[at + 1], texture[at + 2]};
}

}  // namespace tq::scene
