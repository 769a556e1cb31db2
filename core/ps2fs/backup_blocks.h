#pragma once
// The card's two backup blocks and the rewrite protocol the console uses with them. A live erase
// block is never erased before a full copy of its new image sits in backup block 1 and backup block
// 2 names it; so a rewrite cut at any point is completed (or, before the copy is whole, dropped) the
// next time the card is mounted, by this program, by a console or by an emulator.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/link/card_access.h"
#include "core/ps2fs/fs_error.h"
#include "core/ps2fs/ps2_format_layout.h"

namespace tq::ps2fs {

struct BackupBlocks {
  std::uint32_t image = 0;   // backup block 1: the new image of the block being rewritten
  std::uint32_t marker = 0;  // backup block 2: erased, or pages 0 and 1 naming the block being rewritten
};

// The marker word: the target block with bit 31 set, as the first word of pages 0 and 1.
inline constexpr std::uint32_t kBackupMarkBit = 0x80000000u;

// The superblock's backup blocks, when they lie inside the part of the card the adapter reaches,
// apart from each other and after the file system's first data block; nullopt otherwise.
std::optional<BackupBlocks> BackupBlocksOf(const Ps2Superblock& superblock, const link::CardGeometry& geometry,
                                           std::uint32_t alloc_offset);

// Rewrites `target` with `image` (a block of page records) through the backup blocks: image into
// backup block 1, marker pages, the target itself, then the marker erased.
link::LinkStatus RewriteThroughBackup(link::TCardAccess& access, const BackupBlocks& backup, link::BlockNo target,
                                      std::span<const std::uint8_t> image);

enum class BackupRecovery { Nothing, Discarded, Completed };

// What the console does at insertion: a marker on page 0 alone is dropped; a marker on both pages
// has backup block 1 copied into the block it names; the marker block is erased either way.
FsResult<BackupRecovery> RecoverInterruptedRewrite(link::TCardAccess& access, const BackupBlocks& backup);

}  // namespace tq::ps2fs
