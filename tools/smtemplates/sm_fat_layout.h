#pragma once
// Where the standard logical format puts the partition, its FATs, root directory and data clusters
// on a SmartMedia card: one FAT12 partition whose clusters are the card's erase blocks and whose
// first cluster starts on an erase-block boundary, so that no cluster write ever straddles two
// blocks.

#include <cstdint>

#include "tools/smtemplates/sm_geometry.h"
#include "tools/smtemplates/template_error.h"

namespace tq::smtemplates {

inline constexpr std::uint16_t kBytesPerSector = 512;
inline constexpr std::uint8_t kFatCount = 2;
inline constexpr std::uint16_t kReservedSectors = 1;  // the partition boot sector alone
inline constexpr std::uint16_t kRootEntries = 256;
inline constexpr std::uint32_t kDirectoryEntryBytes = 32;
inline constexpr std::uint8_t kMediaFixedDisk = 0xF8;
// FAT12 holds at most this many clusters; from here on a FAT driver reads the table as FAT16.
inline constexpr std::uint32_t kFat12ClusterLimit = 4085;

struct FatLayout {
  std::uint32_t partition_start;    // logical sector of the partition boot sector
  std::uint32_t partition_sectors;  // from there to the end of the logical sectors
  std::uint32_t sectors_per_cluster;
  std::uint32_t fat_sectors;  // of each FAT copy
  std::uint32_t root_sectors;
  std::uint32_t clusters;  // data clusters a FAT driver will count

  std::uint32_t FirstFatSector() const { return partition_start + kReservedSectors; }
  std::uint32_t RootSector() const { return FirstFatSector() + kFatCount * fat_sectors; }
  std::uint32_t FirstDataSector() const { return RootSector() + root_sectors; }
  std::uint32_t PartitionEnd() const { return partition_start + partition_sectors; }
};

// Sizes the FATs as small as the clusters allow and checks that the result is the block-aligned
// FAT12 layout hosts expect; a geometry that cannot carry it is refused with the reason.
TemplateResult<FatLayout> ComputeFatLayout(const SmGeometry& geometry);

}  // namespace tq::smtemplates
