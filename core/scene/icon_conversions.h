#pragma once
// The number conversions of icon files: fixed-point coordinates, texture coordinates and 16-bit
// texels (also used for PS1 palette entries).

#include <cstdint>

#include "core/scene/icon_texture.h"

namespace tq::scene {

// A position or normal component: 4096 is one unit, and the axis is flipped to turn the console's
// y-down models upright. The negation wraps like the 16-bit field, so 0x8000 stays -8.0.
float IconCoordinate(std::uint16_t raw);

// A texture coordinate: 4095 (not 4096) is the far edge of the texture.
float IconTexCoord(std::uint16_t raw);

// Five bits each of red (low), green and blue, scaled to 0..248; bit 15 is ignored.
Rgb Texel16ToRgb(std::uint16_t texel);

}  // namespace tq::scene
