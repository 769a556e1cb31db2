/*
 * Compares the superblock's fields with the geometry the mount worked out and returns one readable
 * warning per mismatch, in a fixed order. An empty vector means nothing disagreed. The checks are
 * independent, so one card can yield several warnings, and nothing here stops the mount.
 */
#include "core/ps2fs/mount_warnings.h"

#include "core/link/page_number.h"
#include "core/ps2fs/card_layout.h"

namespace tq::ps2fs {
namespace {

std::string Text(std::uint32_t value) { return std::to_string(value); }

}  // namespace

std::vector<std::string> MountWarnings(const Ps2Superblock& superblock, const MountedGeometry& card) {
  std::vector<std::string> warnings;
  // A mismatch in either field yields a single warning naming both superblock values.
  if (superblock.page_len != layout::kPageDataBytes || superblock.pages_per_cluster != layout::kPagesPerCluster) {
    warnings.push_back("The card's superblock describes pages of " + Text(superblock.page_len) + " bytes and " +
                       Text(superblock.pages_per_cluster) +
                       " pages per cluster; the card was read with 512 and 2, as every PS2 memory card has them.");
  }
  // The card's reported block size is compared with the superblock's and wins. The warning says a
  // console may reject the card.
  if (superblock.pages_per_block != static_cast<std::uint32_t>(card.pages_per_block)) {
    warnings.push_back("The card's superblock says " + Text(superblock.pages_per_block) +
                       " pages per erase block, but the card reports " + Text(card.pages_per_block) +
                       "; the card's own figure is used. A console may not accept the card until it is "
                       "formatted again.");
  }
  // card.alloc_offset is derived from where the FAT ends, so the superblock's figure is only
  // reported beside it.
  if (superblock.alloc_offset != card.alloc_offset) {
    warnings.push_back("The card's superblock places the first data cluster at " + Text(superblock.alloc_offset) +
                       ", but its FAT ends before cluster " + Text(card.alloc_offset) +
                       "; the data is read from there. Back up the saves before changing the card.");
  }
  // Any nonzero root cluster triggers this warning, since the text states the root is read from
  // cluster 0.
  if (superblock.rootdir_cluster != 0) {
    warnings.push_back("The card's superblock names cluster " + Text(superblock.rootdir_cluster) +
                       " as the root directory; the root is read from cluster 0, where every card keeps it.");
  }
  // The page count is compared with the adapter's reach. The 65536 pages and 32 MB in the message
  // are fixed text, not computed from kAddressablePages.
  if (card.card_pages > link::kAddressablePages) {
    warnings.push_back("The card has " + Text(static_cast<std::uint32_t>(card.card_pages)) +
                       " pages, more than the adapter's page numbers reach; only the first 65536 (32 MB of data) "
                       "are used.");
  }
  return warnings;
}

}  // namespace tq::ps2fs
