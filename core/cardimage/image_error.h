#pragma once
// Why a whole-card image could not be read from or written to a card.

#include <cstdint>
#include <string>

#include "core/common/result.h"
#include "core/link/card_geometry.h"

namespace tq::cardimage {

enum class ImageError : std::uint8_t {
  Misfit,          // the image is not of the card's size or geometry; the card is untouched
  OutOfReach,      // the card has more pages than the adapter's page numbers reach
  FileFailed,      // the image file could not be read or written
  TransferFailed,  // the adapter failed or went away during the work
  VerifyFailed,    // a block read back differs from what was written
  Cancelled,       // the user stopped the work between two blocks
};

using ImageStatus = Status<ImageError>;

// "a card of 8 MB (16384 pages in blocks of 16)", for messages, and its parts.
std::string DescribeCard(const link::CardGeometry& geometry);
std::string Megabytes(std::int64_t pages);
std::string DescribePages(std::int64_t pages, std::int64_t pages_per_block);

// Refuses a card whose pages the adapter's two-byte page numbers cannot all reach.
ImageStatus CheckReach(const link::CardGeometry& geometry);

}  // namespace tq::cardimage
