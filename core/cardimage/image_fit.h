#pragma once
// Whether an image file may be written over a card: its size must be the card's, a PS2 superblock in
// its first page must describe the card's geometry, and in a ".ps2" image every programmed page must
// carry the ECC of its data. Nothing is written before all of it holds.

#include <cstdint>
#include <span>

#include "core/cardimage/image_error.h"
#include "core/cardimage/image_layout.h"
#include "core/link/card_geometry.h"

namespace tq::cardimage {

ImageStatus CheckImageFits(std::span<const std::uint8_t> image, ImageLayout layout,
                           const link::CardGeometry& card);

}  // namespace tq::cardimage
