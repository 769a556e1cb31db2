#pragma once
// What a mount finds odd but can still read: superblock fields the mount does not rely on that
// disagree with the card, and a card larger than the adapter's page numbers reach. Each warning says
// what was found and what the program does about it; the card is used all the same.

#include <string>
#include <vector>

#include "core/ps2fs/ps2_format_layout.h"

namespace tq::ps2fs {

// The card as the mount sees it, beside its superblock.
struct MountedGeometry {
  int card_pages = 0;           // pages the card reports
  int pages_per_block = 0;      // pages per erase block the card reports
  std::uint32_t alloc_offset = 0;  // the first data cluster, as the mount computed it from the FAT
};

// What the mount says after finishing a block rewrite that was cut short (see backup_blocks.h).
inline constexpr const char* kCompletedRewriteWarning = "A write interrupted earlier was completed.";

std::vector<std::string> MountWarnings(const Ps2Superblock& superblock, const MountedGeometry& card);

}  // namespace tq::ps2fs
