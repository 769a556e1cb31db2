// The check reads the tables with the mount's own rules (card_volume.cpp), so it judges the card the
// way the rest of the program will use it, but it reads them itself: the mount is allowed to change
// the card (finishing an interrupted write) and the check is not.

#include <algorithm>
#include <cstring>

#include "core/ps2fs/card_layout.h"
#include "core/ps2fs/fs_check_walk.h"

namespace tq::ps2fs {
using namespace layout;

// Reads page 0 as the superblock, then the first page of the indirect-FAT cluster as a list of FAT
// cluster numbers, then both pages of each listed FAT cluster in list order. Read failures and a
// missing magic return a failure. Tables that cannot fit this card return normally with `problem`
// set and the later fields left at their defaults, so a caller must test `problem` before walking.
FsResult<CardTables> LoadCardTables(CheckReader& reader, const link::CardGeometry& geometry) {
  CardTables tables;
  link::PageRecord page{};
  if (auto read = reader.Read(0, page); !read) return read.failure();
  // Only the magic bytes at the start of page 0 decide whether the card is formatted; the other
  // superblock fields are judged below.
  if (std::memcmp(page.data(), kMagic.data(), kMagic.size()) != 0) {
    return Fail(FsError::NotFormatted,
                "The card is not formatted as a PS2 memory card, so it holds no file system to check.");
  }
  Ps2Superblock superblock;
  std::memcpy(&superblock, page.data(), sizeof superblock);

  const int card_pages = geometry.ReachablePages();
  // Integer division drops any pages at the end that do not fill a whole cluster.
  const auto card_clusters = static_cast<std::uint32_t>(card_pages / kPagesPerCluster);
  const std::uint8_t fat_clusters = page[kFatClusterCountOffset];
  const std::uint32_t ifc_cluster = superblock.ifc_list[0];
  // Page 0 lies in cluster 0, so an indirect FAT there would overlap the superblock. Zero FAT
  // clusters would leave no FAT at all. Either case makes every later lookup meaningless.
  if (fat_clusters == 0 || fat_clusters > kMaxFatClusters || ifc_cluster == 0 || ifc_cluster >= card_clusters) {
    tables.problem = "The superblock names " + std::to_string(fat_clusters) + " FAT clusters with the indirect FAT at "
                     "cluster " + std::to_string(ifc_cluster) + ", which this card cannot hold; nothing on it can be "
                     "found until it is formatted again.";
    return tables;
  }
  // Only the first page of the indirect-FAT cluster is read, and the loop takes 4 bytes per FAT
  // cluster from it.
  if (auto read = reader.Read(static_cast<int>(ifc_cluster) * kPagesPerCluster, page); !read) return read.failure();
  std::vector<std::uint32_t> fat_at(fat_clusters);
  for (std::size_t i = 0; i < fat_clusters; ++i) {
    fat_at[i] = LoadLe32(page.data() + 4 * i);
    if (fat_at[i] >= card_clusters) {
      tables.problem = "The indirect FAT places FAT cluster " + std::to_string(i) + " at cluster " +
                       std::to_string(fat_at[i]) + ", outside the card; nothing on it can be found until it is "
                       "formatted again.";
      return tables;
    }
  }
  // Data clusters begin right after the last FAT cluster listed. For example, FAT clusters listed
  // as 9 through 40 give alloc_offset 41.
  tables.alloc_offset = fat_at.back() + 1;
  if (tables.alloc_offset >= card_clusters) {
    tables.problem = "The FAT leaves no room for data clusters; the card must be formatted again.";
    return tables;
  }
  const std::uint32_t fat_entries = static_cast<std::uint32_t>(fat_clusters) * kFatEntriesPerCluster;
  // A relative cluster exists only where both the card and the FAT reach it. This is the smaller
  // of the clusters left after alloc_offset and the entries the FAT clusters can hold.
  tables.cluster_limit = std::min(card_clusters - tables.alloc_offset, fat_entries);
  // The superblock's alloc_end is accepted only up to cluster_limit, so the walk can index `fat`
  // below alloc_end without leaving the vector.
  tables.alloc_end = std::min<std::uint32_t>(superblock.alloc_end, tables.cluster_limit);
  tables.root_cluster = superblock.rootdir_cluster;

  tables.fat.reserve(fat_entries);
  for (std::uint32_t cluster : fat_at) {
    for (int half = 0; half < kPagesPerCluster; ++half) {
      if (auto read = reader.Read(static_cast<int>(cluster) * kPagesPerCluster + half, page); !read) {
        return read.failure();
      }
      // Entries are appended in indirect-FAT order, so the vector index is the relative cluster
      // number.
      for (std::size_t k = 0; k < kPageDataBytes / 4; ++k) tables.fat.push_back(LoadLe32(page.data() + 4 * k));
    }
  }
  // Makes `fat` hold exactly one entry per relative cluster below cluster_limit, as CardTables
  // promises.
  tables.fat.resize(tables.cluster_limit);
  return tables;
}

}  // namespace tq::ps2fs
