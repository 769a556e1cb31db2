#pragma once
// Card to image file: every page of the open PS2 card or SmartMedia card, block by block, into a
// ".ps2" or ".bin" image. The file is written under a temporary name and moved into place only when
// every page is in it, so a failed or stopped dump never leaves a half image behind.

#include <string>

#include "core/cardimage/image_error.h"
#include "core/cardimage/image_layout.h"
#include "core/common/progress.h"
#include "core/link/page_device.h"

namespace tq::cardimage {

// Reports (blocks read, blocks of the card) after each block and stops between blocks on a cancel.
ImageStatus DumpCard(link::PageDevice& pages, const std::string& path, ImageLayout layout, Progress& progress);

}  // namespace tq::cardimage
