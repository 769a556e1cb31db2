#pragma once
// Image file to card: replaces everything on the open PS2 card or SmartMedia card with a ".ps2" or
// ".bin" image that CheckImageFits accepted (and CheckUsedPages corrected), block by block (erase,
// then program), each block read back and compared when asked. Only the data bytes go to the card:
// it computes the ECC of what it is given.
//
// Block 0 is erased first and written last: a write that stops midway leaves a card that reads as
// unformatted, never a superblock over tables of another card. A failure says which blocks hold the
// image and which do not yet; writing the same image again completes the card.

#include <cstdint>
#include <span>

#include "core/cardimage/image_error.h"
#include "core/cardimage/image_layout.h"
#include "core/common/progress.h"
#include "core/link/card_access.h"

namespace tq::cardimage {

struct ImageWriteOptions {
  bool verify = true;  // read every block back and compare its data with the image
};

// Reports (blocks written, blocks of the card). The write runs to its end once begun: stopping it
// would only leave the card unreadable.
ImageStatus WriteImageToCard(link::TCardAccess& access, std::span<const std::uint8_t> image, ImageLayout layout,
                             const ImageWriteOptions& options, Progress& progress);

}  // namespace tq::cardimage
