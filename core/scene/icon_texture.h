#pragma once
// Painting the 128 x 128 RGB texture of an icon slot: (x, y) is x across and y down, both 0 to 127.

#include <cstdint>
#include <span>

namespace tq::scene {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Texels outside the texture are ignored, so a caller's slip can never write past it.
void PlotTexel(std::span<std::uint8_t> texture, int x, int y, Rgb colour);
void FillTexture(std::span<std::uint8_t> texture, Rgb colour);
Rgb TexelAt(std::span<const std::uint8_t> texture, int x, int y);

}  // namespace tq::scene
