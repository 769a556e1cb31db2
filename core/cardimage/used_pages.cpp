/*
 * Finds the pages a PS2 card's file system uses by reading the superblock, the indirect FAT page
 * and the FAT clusters, then walking the directories from the root along the FAT's chains.
 * UsedPageWalk reads directory and table pages through the caller's reader and lists every page
 * once; file pages are listed without being read. LoadTables must succeed before WalkRoot, since
 * it fills the FAT table and the allocation offset that PageOf depends on. Bad tables end the walk
 * with the pages listed so far; a bad chain ends only its own directory or file.
 */
#include "core/cardimage/used_pages.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/common/bytes.h"
#include "core/ps2fs/card_layout.h"
#include "core/ps2fs/fat_table.h"

namespace tq::cardimage {
namespace {
using namespace ps2fs::layout;

// Bounds the recursion of WalkDirectory on deeply nested or crafted directory trees.
constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kRootDirectoryOffset = offsetof(ps2fs::Ps2Superblock, rootdir_cluster);

// Ceil(5, 2) is 3 and Ceil(0, 2) is 0; arguments are non-negative here.
std::int64_t Ceil(std::int64_t value, std::int64_t unit) { return (value + unit - 1) / unit; }

class UsedPageWalk {
 public:
  // Trailing pages that do not fill a whole cluster belong to no cluster.
  UsedPageWalk(std::int64_t card_pages, const PageDataReader& read)
      : card_clusters_(static_cast<std::uint32_t>(card_pages / kPagesPerCluster)),
        read_(read),
        listed_(static_cast<std::size_t>(card_pages), false) {}

  UsedPages Run() {
    // A card smaller than one cluster is not read at all, and file_system stays false.
    if (card_clusters_ == 0) return std::move(used_);
    std::uint32_t root = 0;
    if (LoadTables(root)) WalkRoot(root);
    return std::move(used_);
  }

 private:
  void List(std::int64_t page) {
    if (listed_[static_cast<std::size_t>(page)]) return;
    listed_[static_cast<std::size_t>(page)] = true;
    used_.pages.push_back(page);
  }

  std::span<const std::uint8_t> Read(std::int64_t page) {
    List(page);
    return read_(page);
  }

  // Directory and file entries give cluster numbers relative to alloc_offset_. With two pages per
  // cluster, relative cluster 3 with an offset of 41 and half 1 gives page (3 + 41) * 2 + 1 = 89.
  std::int64_t PageOf(std::uint32_t relative, std::int64_t half) const {
    return (std::int64_t{relative} + alloc_offset_) * kPagesPerCluster + half;
  }

  // The superblock, indirect FAT and FAT by the mount's rules (card_volume.cpp); false where the
  // mount would refuse the card, after listing the pages read so far.
  bool LoadTables(std::uint32_t& root) {
    const auto superblock = Read(0);
    // Without the magic, only page 0 is listed and file_system stays false.
    if (std::memcmp(superblock.data(), kMagic.data(), kMagic.size()) != 0) return false;
    used_.file_system = true;
    const std::uint8_t fat_clusters = superblock[kFatClusterCountOffset];
    const std::uint32_t ifc_cluster = LoadLe32(superblock.data() + kIfcListOffset);
    root = LoadLe32(superblock.data() + kRootDirectoryOffset);
    // These bounds are checked before the values are used to index the card or size the FAT list.
    if (fat_clusters == 0 || fat_clusters > kMaxFatClusters || ifc_cluster == 0 || ifc_cluster >= card_clusters_) {
      return false;
    }
    // Only the first page of the indirect FAT cluster is read; it holds the absolute cluster
    // numbers of the FAT clusters as 32-bit words.
    const auto ifc = Read(std::int64_t{ifc_cluster} * kPagesPerCluster);
    std::vector<std::uint32_t> fat_at(fat_clusters);
    for (std::size_t i = 0; i < fat_at.size(); ++i) {
      fat_at[i] = LoadLe32(ifc.data() + 4 * i);
      if (fat_at[i] >= card_clusters_) return false;
    }
    fat_.Clear();
    for (std::uint32_t cluster : fat_at) {
      for (int half = 0; half < kPagesPerCluster; ++half) {
        // Every page of each FAT cluster is appended in order, so the table sees the whole FAT as
        // one array.
        fat_.AppendPage(Read(std::int64_t{cluster} * kPagesPerCluster + half).first(kPageDataBytes));
      }
    }
    // The allocatable clusters start after the last FAT cluster listed, and at least one must
    // remain on the card.
    alloc_offset_ = fat_at.back() + 1;
    if (alloc_offset_ >= card_clusters_) return false;
    fat_.SetGeometry(fat_clusters, card_clusters_ - alloc_offset_);
    return true;
  }

  void WalkRoot(std::uint32_t root) {
    // A root outside the table ends the walk, with only the table pages listed.
    if (root >= fat_.ClusterLimit()) return;
    // The root counts its entries in its own "." entry.
    const auto dot = Read(PageOf(root, 0));
    WalkDirectory(root, LoadLe32(dot.data() + kLengthOffset), 0);
  }

  // Each 512-byte entry fills one page: entry n of a directory lies in page n % 2 of its chain's
  // cluster n / 2.
  void WalkDirectory(std::uint32_t first, std::uint32_t entries, std::size_t depth) {
    if (depth >= kMaxDepth || first >= fat_.ClusterLimit()) return;
    // Sized once, on the first directory, because ClusterLimit is known only after SetGeometry.
    if (walked_.empty()) walked_.resize(fat_.ClusterLimit(), false);
    // Marking a directory before it is walked stops loops between directories.
    if (walked_[first]) return;  // a directory linked twice, or into itself
    walked_[first] = true;
    const auto chain = fat_.FollowChain(first, static_cast<std::size_t>(Ceil(entries, kPagesPerCluster)));
    if (!chain) return;
    // Entries beyond a short chain are dropped: with five entries and a chain of two clusters,
    // four slots are read.
    const std::size_t slots = std::min<std::size_t>(entries, chain->size() * kPagesPerCluster);
    for (std::size_t slot = 0; slot < slots; ++slot) {
      const auto half = static_cast<std::int64_t>(slot % kPagesPerCluster);
      const auto entry = Read(PageOf((*chain)[slot / kPagesPerCluster], half));
      // The "." and ".." pages are still read above, so they are listed as used.
      if (slot < 2) continue;  // "." and ".."
      const std::uint16_t mode = LoadLe16(entry.data());
      // A mode of FFFFh is skipped like an entry without the exists bit.
      if (mode == 0xFFFF || (mode & kModeExists) == 0) continue;
      const std::uint32_t length = LoadLe32(entry.data() + kLengthOffset);
      const std::uint32_t cluster = LoadLe32(entry.data() + kFirstClusterOffset);
      if ((mode & kModeDirectory) != 0) {
        WalkDirectory(cluster, length, depth + 1);
      } else if ((mode & ps2fs::mode::kFile) != 0) {
        ListFile(cluster, length);
      }
    }
  }

  // A file's pages hold its bytes and nothing after them.
  void ListFile(std::uint32_t first, std::uint32_t length) {
    if (length == 0 || first >= fat_.ClusterLimit()) return;
    const auto chain = fat_.FollowChain(first, static_cast<std::size_t>(Ceil(length, kClusterBytes)));
    if (!chain) return;
    // A 1000-byte file lists Ceil(1000, 512) = 2 pages, even when its cluster holds more.
    const std::int64_t pages = std::min<std::int64_t>(Ceil(length, kPageDataBytes),
                                                      static_cast<std::int64_t>(chain->size()) * kPagesPerCluster);
    for (std::int64_t page = 0; page < pages; ++page) {
      List(PageOf((*chain)[static_cast<std::size_t>(page / kPagesPerCluster)], page % kPagesPerCluster));
    }
  }

  const std::uint32_t card_clusters_;
  const PageDataReader& read_;
  std::vector<bool> listed_;
  UsedPages used_;
  ps2fs::TFatTable fat_;
  std::uint32_t alloc_offset_ = 0;
  std::vector<bool> walked_;  // by first cluster: the directories already walked
};

}  // namespace

UsedPages FindUsedPages(std::int64_t card_pages, const PageDataReader& read) {
  return UsedPageWalk(card_pages, read).Run();
}

}  // namespace tq::cardimage
