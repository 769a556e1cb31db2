#pragma once
// The ECC check of a ".ps2" image before it goes to a card. The spare bytes of an image are not
// what the card will store (the card computes the ECC of the data it is given), and tools that keep
// no ECC leave stale ones in pages nothing uses. So only the pages the card's file system uses
// (used_pages.h) are checked, and what their ECC can correct is corrected in the image itself.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/cardimage/image_layout.h"
#include "core/link/ps2_page_ecc.h"

namespace tq::cardimage {

struct UsedPageCheck {
  // The image holds a PS2 file system; without one every page that carries an ECC was checked.
  bool file_system = false;
  std::vector<std::int64_t> corrected;  // pages put right, in ascending order
  std::vector<std::int64_t> damaged;    // pages that differ beyond correction, left as they are, ascending
};

// Checks one 528-byte record and corrects its data in place. The console takes a page whose spare
// ends in FFh for an erased one and checks no ECC on it, and so does this.
link::EccVerdict CorrectRecord(std::span<std::uint8_t> record);

// Checks and corrects the used pages of an image of `card_pages` pages (those the adapter reaches).
// An image without spare bytes has nothing to check.
UsedPageCheck CheckUsedPages(std::span<std::uint8_t> image, ImageLayout layout, std::int64_t card_pages);

// "page 7", "pages 7 and 90", "pages 7, 90, 91, ... and 12 more", for messages.
std::string DescribePageList(const std::vector<std::int64_t>& pages);

}  // namespace tq::cardimage
