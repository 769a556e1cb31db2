#pragma once
// Formatting a PS2 memory card (or a SmartMedia card holding a PS2 card image) the way the console
// does: superblock, indirect FAT, FAT and an empty root directory in the first blocks, every other
// block erased, the backup blocks left erased.

#include <cstdint>

#include "core/common/progress.h"
#include "core/link/card_access.h"
#include "core/ps2fs/ps2_format_image.h"

namespace tq::ps2fs {

struct FormatOptions {
  Ps2Time format_time;  // stamped on the root directory's entries
  // Told after each block the blocks done so far and the card's block count. A format runs to its end:
  // it does not look for a stop request.
  Progress* progress = nullptr;
};

// Formats the card that `access` has open (OpenCard returned true). Writes only what the console
// writes: the first blocks are erased and programmed, every other block only erased. Block 0 is
// erased first and programmed last, so a format that stops midway leaves a card that reads as
// unformatted, never one with a superblock over stale tables.
FormatStatus FormatPs2Card(link::TCardAccess& access, const FormatOptions& options);

}  // namespace tq::ps2fs
