/*
 * Writes the check's repairs back to the card. A cut-short block rewrite is finished through the
 * raw page device, below the file system. Folder chains and lengths are corrected, and lost
 * clusters are freed, through the mounted volume, each group in one commit. Adapter failures in
 * the block step become LinkFailed errors that tell the user to check the hardware and rerun the
 * check.
 */
#include "core/ps2fs/fs_repair.h"

#include <string>

#include "core/ps2fs/card_layout.h"

namespace tq::ps2fs {

namespace {

FsStatus LinkFailure(const std::string& what, const link::LinkStatus& status) {
  return Fail(FsError::LinkFailed, what + " failed (" + status.message() +
                                       "); check the adapter and the card, then run the check again.");
}

}  // namespace

FsStatus FinishPendingRewrite(link::TCardAccess& access, const PendingRewrite& pending) {
  link::PageDevice& pages = access.Pages();
  const int per_block = pages.geometry().pages_per_block;
  if (pending.complete) {
    // Whole page records, spare bytes included, are gathered so the target receives backup block 1
    // exactly as stored.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(per_block) * link::kPageRecordBytes, 0xFF);
    link::PageRecord record{};
    for (int i = 0; i < per_block; ++i) {
      const auto page = link::PageNo{static_cast<std::uint32_t>(static_cast<int>(pending.backup_block1) * per_block + i)};
      if (auto read = pages.ReadPage(page, record); !read) {
        return LinkFailure("Reading page " + std::to_string(page.value) + " of backup block 1", read);
      }
      std::copy(record.begin(), record.end(), block.begin() + static_cast<std::ptrdiff_t>(i * link::kPageRecordBytes));
    }
    // The target is written only after every page of backup block 1 was read, so a failed read
    // leaves the target untouched.
    if (auto written = access.WriteBlock(link::BlockNo{pending.target_block}, block); !written) {
      return LinkFailure("Writing erase block " + std::to_string(pending.target_block), written);
    }
  }
  // Only once the target holds its new content may the marks go: a cut before this point leaves them
  // for the next repair (or the console) to complete the same copy again.
  if (auto erased = pages.EraseBlock(link::BlockNo{pending.backup_block2}); !erased) {
    return LinkFailure("Erasing backup block " + std::to_string(pending.backup_block2), erased);
  }
  return {};
}

// All chain ends are set first, and the FAT is written back once before any length is stored. The
// commit then covers both. An empty list returns at once without mounting.
FsStatus ApplyFolderFixes(TPS2MFMSYS& component, const std::vector<FolderFix>& fixes) {
  if (fixes.empty()) return {};
  TCardVolume& volume = component.Volume();
  if (auto mounted = volume.MountCard(); !mounted) return mounted;
  for (const FolderFix& fix : fixes) {
    // kNoCluster marks a fix that only changes the length and leaves the chain as it is.
    if (fix.last_cluster != layout::kNoCluster) volume.Fat().Set(fix.last_cluster, layout::kEndOfChain);
  }
  if (auto stored = volume.WriteFatBack(); !stored) return stored;
  for (const FolderFix& fix : fixes) {
    // A fix that only trims the chain keeps the old length, so no entry is rewritten for it.
    if (fix.new_length == fix.old_length) continue;
    if (auto stored = volume.StoreLength(fix.length_cluster, fix.length_offset, fix.new_length); !stored) return stored;
  }
  return component.CommitChanges();
}

FsStatus FreeLostClusters(TPS2MFMSYS& component, const std::vector<std::uint32_t>& clusters) {
  if (clusters.empty()) return {};
  TCardVolume& volume = component.Volume();
  if (auto mounted = volume.MountCard(); !mounted) return mounted;
  // Setting a cluster free twice leaves it free, so a repeated number in the list does no harm.
  for (std::uint32_t c : clusters) volume.Fat().Set(c, layout::kFreeEntry);
  if (auto stored = volume.WriteFatBack(); !stored) return stored;
  return component.CommitChanges();
}

}  // namespace tq::ps2fs
