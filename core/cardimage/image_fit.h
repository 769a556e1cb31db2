#pragma once
// Whether an image file fits a card: its size must be the card's, and a PS2 superblock in its first
// page must describe the card's geometry. Anything else is no misfit: the pages' ECC is checked
// apart (used_page_check.h). Nothing is written before both hold.

#include <cstdint>
#include <span>

#include "core/cardimage/image_error.h"
#include "core/cardimage/image_layout.h"
#include "core/link/card_geometry.h"

namespace tq::cardimage {

ImageStatus CheckImageFits(std::span<const std::uint8_t> image, ImageLayout layout,
                           const link::CardGeometry& card);

}  // namespace tq::cardimage
