/*
 * Carries out the backup-block rewrite and its recovery on top of TCardAccess.
 * RewriteThroughBackup writes backup block 1, then marker pages 0 and 1 of backup block 2, then
 * the target, then erases the marker; RecoverInterruptedRewrite reads those two marker pages and
 * from them completes or drops a cut rewrite. Both take the BackupBlocks that BackupBlocksOf
 * accepted and do not check the two blocks again.
 */
#include "core/ps2fs/backup_blocks.h"

#include <vector>

#include "core/common/bytes.h"
#include "core/ps2fs/card_layout.h"

namespace tq::ps2fs {
using link::kPageRecordBytes;

namespace {

constexpr std::uint32_t kErasedWord = 0xFFFFFFFFu;

// Block-relative page to card page: block 3, page 1 with 16 pages per block is page 49.
link::PageNo PageOf(const link::TCardAccess& access, std::uint32_t block, int page_in_block) {
  return link::PageNo{block * static_cast<std::uint32_t>(access.PagesPerBlock()) +
                      static_cast<std::uint32_t>(page_in_block)};
}

Failure<FsError> LinkFailure(const link::LinkStatus& status, const std::string& what) {
  return Fail(FsError::LinkFailed, what + " failed (" + status.message() +
                                       "); check the adapter and the card, then scan the card again.");
}

}  // namespace

std::optional<BackupBlocks> BackupBlocksOf(const Ps2Superblock& superblock, const link::CardGeometry& geometry,
                                           std::uint32_t alloc_offset) {
  const BackupBlocks backup{superblock.backup_block1.get(), superblock.backup_block2.get()};
  const auto pages_per_block = static_cast<std::uint64_t>(geometry.pages_per_block);
  // alloc_offset counts clusters, so it is scaled to pages before being compared with block
  // starts.
  const auto first_data_page = static_cast<std::uint64_t>(alloc_offset) * layout::kPagesPerCluster;
  const auto usable = [&](std::uint32_t block) {
    const std::uint64_t first = block * pages_per_block;
    // A block is usable only if all of its pages, first to last, lie inside the reachable pages.
    return first >= first_data_page && first + pages_per_block <= static_cast<std::uint64_t>(geometry.ReachablePages());
  };
  // The same block for both would let the marker pages overwrite the image they vouch for.
  if (backup.image == backup.marker || !usable(backup.image) || !usable(backup.marker)) return std::nullopt;
  return backup;
}

link::LinkStatus RewriteThroughBackup(link::TCardAccess& access, const BackupBlocks& backup, link::BlockNo target,
                                      std::span<const std::uint8_t> image) {
  if (auto copied = access.WriteBlock(link::BlockNo{backup.image}, image); !copied) return copied;
  link::PageRecord marker;
  marker.fill(0xFF);
  StoreLe32(marker.data(), target.value | kBackupMarkBit);
  // Page 0 alone says "the copy may be incomplete"; page 1 too says "the copy is whole".
  for (int page = 0; page < 2; ++page) {
    if (auto marked = access.Pages().ProgramPage(PageOf(access, backup.marker, page), marker); !marked) return marked;
  }
  // The target is rewritten only once both marker pages are programmed; a cut from here on is
  // completed at the next mount from backup block 1.
  if (auto written = access.WriteBlock(target, image); !written) return written;
  // Erasing the marker ends the protocol; a cut before this leaves a whole marker, and recovery
  // writes the same image into the target again.
  return access.EraseBlock(link::BlockNo{backup.marker});
}

FsResult<BackupRecovery> RecoverInterruptedRewrite(link::TCardAccess& access, const BackupBlocks& backup) {
  std::uint32_t words[2] = {kErasedWord, kErasedWord};
  link::PageRecord record{};
  for (int page = 0; page < 2; ++page) {
    if (auto read = access.Pages().ReadPage(PageOf(access, backup.marker, page), record); !read) {
      return LinkFailure(read, "Reading backup block " + std::to_string(backup.marker));
    }
    words[page] = LoadLe32(record.data());
  }
  // Both words erased: no rewrite was under way.
  if (words[0] == kErasedWord && words[1] == kErasedWord) return BackupRecovery::Nothing;

  const std::uint32_t target = words[0] & ~kBackupMarkBit;
  // A marker on page 0 alone means the cut came between the two marker writes; such a copy is
  // dropped rather than copied.
  const bool copy_whole = words[0] != kErasedWord && words[1] != kErasedWord;
  // A marker naming a block outside the card or a backup block itself is not one this protocol
  // writes; the block it names is left alone.
  const bool target_usable = target < static_cast<std::uint32_t>(access.Geometry().ReachablePages() / access.PagesPerBlock()) &&
                             target != backup.image && target != backup.marker;
  // A whole marker with an unusable target falls through as Discarded, and its marker is still
  // erased below.
  BackupRecovery done = BackupRecovery::Discarded;
  if (copy_whole && target_usable) {
    const auto pages = access.PagesPerBlock();
    std::vector<std::uint8_t> image(static_cast<std::size_t>(pages) * kPageRecordBytes);
    for (int page = 0; page < pages; ++page) {
      if (auto read = access.Pages().ReadPage(PageOf(access, backup.image, page), record); !read) {
        return LinkFailure(read, "Reading backup block " + std::to_string(backup.image));
      }
      std::copy(record.begin(), record.end(), image.begin() + static_cast<std::ptrdiff_t>(page * kPageRecordBytes));
    }
    if (auto written = access.WriteBlock(link::BlockNo{target}, image); !written) {
      return LinkFailure(written, "Completing the write interrupted earlier (block " + std::to_string(target) + ")");
    }
    done = BackupRecovery::Completed;
  }
  // Reached on every path past the read checks, so the next mount finds no marker to act on.
  if (auto erased = access.EraseBlock(link::BlockNo{backup.marker}); !erased) {
    return LinkFailure(erased, "Erasing backup block " + std::to_string(backup.marker));
  }
  return done;
}

}  // namespace tq::ps2fs
