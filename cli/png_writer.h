#pragma once
// Writes an RGB picture as a PNG file. The file appears under its name only when it is complete, so a
// failed write never leaves half a picture where the user asked for one (or where an old one was).

#include <cstdint>
#include <span>
#include <string>

#include "core/common/result.h"

namespace tq::cli {

enum class PngError { Failed };

// `rgb` holds red, green, blue bytes per pixel, rows of `width` pixels from the top.
Status<PngError> WriteRgbPng(const std::string& path, std::span<const std::uint8_t> rgb, int width, int height);

}  // namespace tq::cli
