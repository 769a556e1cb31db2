/*
 * Converts the raw fields of icon files into floats and colours.
 */
#include "core/scene/icon_conversions.h"

namespace tq::scene {

float IconCoordinate(std::uint16_t raw) {
  // For example, 0x1000 becomes 0xF000, which is -4096 as int16, giving -1.0. 0 wraps back to 0.
  const auto negated = static_cast<std::int16_t>(static_cast<std::uint16_t>(0x10000u - raw));
  return static_cast<float>(negated) / 4096.0f;
}

float IconTexCoord(std::uint16_t raw) { return static_cast<float>(raw / 4095.0); }

Rgb Texel16ToRgb(std::uint16_t texel) {
  // For example, a 5-bit value of 31 becomes 248, and 0 stays 0.
  return Rgb{static_cast<std::uint8_t>((texel & 31) * 8),
             static_cast<std::uint8_t>(((texel >> 5) & 31) * 8),
             static_cast<std::uint8_t>(((texel >> 10) & 31) * 8)};
}

}  // namespace tq::scene
