/*
 * Works out the FAT12 layout for one card size from its geometry. The partition runs from the
 * table's start sector to the last logical sector, each cluster is one erase block, and the root
 * directory has a fixed size. The FAT grows one sector at a time until it is large enough. Any
 * geometry the standard layout cannot hold is refused with kUnsupportedLayout and a message that
 * names the size.
 */
#include "tools/smtemplates/sm_fat_layout.h"

#include <string>

namespace tq::smtemplates {
namespace {

// FAT12 packs two entries in three bytes; the first two entries are reserved.
std::uint32_t Fat12Bytes(std::uint32_t clusters) { return ((clusters + 2) * 3 + 1) / 2; }

// Adding 1 before halving rounds up the half byte left by an odd entry count: 998 clusters give
// (1000 * 3 + 1) / 2 = 1500 bytes.
std::string SizeName(const SmGeometry& geometry) {
  return std::to_string(geometry.megabytes) + " MB";
}

}  // namespace

TemplateResult<FatLayout> ComputeFatLayout(const SmGeometry& geometry) {
  const std::uint32_t logical_sectors = geometry.LogicalSectors();
  // The host addresses the card through its CHS geometry, so that geometry must match the logical
  // sectors exactly. For 16 MB, 500 * 4 * 16 = 32000 = 1 zone * 1000 blocks * 32 pages.
  if (geometry.chs.TotalSectors() != logical_sectors) {
    return Fail(TemplateError::kUnsupportedLayout,
                "The " + SizeName(geometry) + " disk geometry covers " +
                    std::to_string(geometry.chs.TotalSectors()) + " sectors but the card has " +
                    std::to_string(logical_sectors) + " logical sectors.");
  }
  // Start 0 would put the boot sector on top of the partition table in sector 0.
  if (geometry.partition_start == 0 || geometry.partition_start >= logical_sectors) {
    return Fail(TemplateError::kUnsupportedLayout,
                "The " + SizeName(geometry) + " partition start " +
                    std::to_string(geometry.partition_start) +
                    " leaves no room for the partition table or lies past the card's end.");
  }

  FatLayout layout{};
  layout.partition_start = geometry.partition_start;
  layout.partition_sectors = logical_sectors - geometry.partition_start;
  layout.sectors_per_cluster = geometry.pages_per_block;
  // 256 entries * 32 bytes / 512 = 16 sectors.
  layout.root_sectors = kRootEntries * kDirectoryEntryBytes / kBytesPerSector;

  // Each FAT sector taken from the partition can shrink the cluster count, so grow the FAT until
  // it holds every cluster that remains.
  for (layout.fat_sectors = 1;; ++layout.fat_sectors) {
    // This check grows with each pass, so the loop ends either at the break or here. It also keeps
    // the subtraction below from wrapping.
    const std::uint32_t system_sectors =
        kReservedSectors + kFatCount * layout.fat_sectors + layout.root_sectors;
    if (system_sectors >= layout.partition_sectors) {
      return Fail(TemplateError::kUnsupportedLayout,
                  "The " + SizeName(geometry) + " partition is too small for its FATs.");
    }
    // Trace for 16 MB, start 41: 31959 partition sectors. With 1 or 2 FAT sectors, 998 clusters
    // still need 1500 bytes, which does not fit. With 3 FAT sectors, (31959 - 23) / 32 = 998
    // clusters fit in 1536 bytes.
    layout.clusters = (layout.partition_sectors - system_sectors) / layout.sectors_per_cluster;
    if (Fat12Bytes(layout.clusters) <= layout.fat_sectors * kBytesPerSector) break;
  }

  if (layout.clusters >= kFat12ClusterLimit) {
    return Fail(TemplateError::kUnsupportedLayout,
                "The " + SizeName(geometry) + " partition would have " +
                    std::to_string(layout.clusters) +
                    " clusters, too many for FAT12; this size needs a FAT16 template.");
  }
  // For 16 MB the data area starts at 41 + 1 + 2 * 3 + 16 = 64, which is two 32-page blocks, so
  // the check passes.
  if (layout.FirstDataSector() % geometry.pages_per_block != 0) {
    return Fail(TemplateError::kUnsupportedLayout,
                "The " + SizeName(geometry) + " data area would start at sector " +
                    std::to_string(layout.FirstDataSector()) +
                    ", not on an erase-block boundary; the partition start " +
                    std::to_string(layout.partition_start) + " does not fit this card.");
  }
  return layout;
}

}  // namespace tq::smtemplates
