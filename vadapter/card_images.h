#pragma once
// Making card image files for the virtual adapter: erased flash images and fresh PS1 cards.

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/result.h"
#include "vadapter/flash_image.h"

namespace tq::vadapter {

// Writes `bytes` to `path` through a temporary name, so a failed write never leaves half a file.
Status<ImageError> WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A flash image of `pages` erased page records (every byte FFh).
Status<ImageError> CreateErasedImage(const std::string& path, int pages);

// The 131072 bytes of a freshly formatted PS1 card: the header frame "MC", fifteen free directory
// frames, the empty broken-frame list and the write-test frame, each frame with its check byte.
std::vector<std::uint8_t> FormattedPs1Card();
Status<ImageError> CreateFormattedPs1Image(const std::string& path);

// Pages of a SmartMedia card of `megabytes` (4, 8, 16, 32 or 64); 0 for other sizes.
int SmartMediaPagesFor(int megabytes);
// Pages of a PS2 card image of `megabytes` (8 or 16: the card port reply cannot describe larger ones).
int Ps2CardPagesFor(int megabytes);

}  // namespace tq::vadapter
