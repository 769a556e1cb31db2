/*
 * Builds the fixed sectors at the start of a SmartMedia card's FAT12 volume from its geometry and
 * layout. The master boot record gets one bootable FAT12 partition, addressed both by packed CHS
 * from PackChs and by LBA. The partition boot sector carries the BIOS parameter block, and the
 * first FAT sector marks the two reserved entries. Records start value-initialised, so every field
 * not set stays zero; ToSector then copies a record into a sector.
 */
#include "tools/smtemplates/sm_boot_records.h"

#include <cstring>

namespace tq::smtemplates {
namespace {

constexpr std::array<char, 8> kOemName{'M', 'S', 'D', 'O', 'S', '5', '.', '0'};
constexpr std::array<char, 11> kNoVolumeLabel{'N', 'O', ' ', 'N', 'A', 'M',
                                              'E', ' ', ' ', ' ', ' '};
constexpr std::array<char, 8> kFat12Type{'F', 'A', 'T', '1', '2', ' ', ' ', ' '};

}  // namespace

// Sector numbers count from 1, heads and cylinders from 0, and only ten cylinder bits fit. Example
// with 16 sectors per track and 2 heads, LBA 33: track 2, cylinder 1, head 0, sector 2.
PackedChs PackChs(const Chs& geometry, std::uint32_t lba) {
  const std::uint32_t track = lba / geometry.sectors_per_track;
  const std::uint32_t cylinder = track / geometry.heads;
  const std::uint32_t head = track % geometry.heads;
  const std::uint32_t sector = lba % geometry.sectors_per_track + 1;
  return PackedChs{
      static_cast<std::uint8_t>(head),
      static_cast<std::uint8_t>((sector & 0x3F) | ((cylinder >> 8) & 0x03) << 6),
      static_cast<std::uint8_t>(cylinder & 0xFF),
  };
}

MasterBootRecord MakeMasterBootRecord(const SmGeometry& geometry, const FatLayout& layout) {
  MasterBootRecord mbr{};
  PartitionEntry& entry = mbr.partitions[0];
  entry.boot_flag = kPartitionBootable;
  entry.first = PackChs(geometry.chs, layout.partition_start);
  entry.type = kPartitionTypeFat12;
  // The partition's last sector, hence the - 1.
  entry.last = PackChs(geometry.chs, layout.PartitionEnd() - 1);
  entry.first_lba = layout.partition_start;
  entry.sector_count = layout.partition_sectors;
  mbr.signature = kBootSignature;
  return mbr;
}

PartitionBootSector MakePartitionBootSector(const SmGeometry& geometry, const FatLayout& layout) {
  PartitionBootSector boot{};
  boot.jump = {0xE9, 0x00, 0x00};
  boot.oem_name = kOemName;
  boot.bytes_per_sector = kBytesPerSector;
  boot.sectors_per_cluster = static_cast<std::uint8_t>(layout.sectors_per_cluster);
  boot.reserved_sectors = kReservedSectors;
  boot.fat_count = kFatCount;
  boot.root_entries = kRootEntries;
  // The 16-bit count is used when it fits and the 32-bit field stays zero; 65536 sectors or more
  // go in the 32-bit field instead.
  if (layout.partition_sectors <= 0xFFFF) {
    boot.total_sectors_16 = static_cast<std::uint16_t>(layout.partition_sectors);
  } else {
    boot.total_sectors_32 = layout.partition_sectors;
  }
  boot.media = kMediaFixedDisk;
  boot.sectors_per_fat = static_cast<std::uint16_t>(layout.fat_sectors);
  boot.sectors_per_track = static_cast<std::uint16_t>(geometry.chs.sectors_per_track);
  boot.heads = static_cast<std::uint16_t>(geometry.chs.heads);
  // Equal to first_lba in the partition entry, so both records place the volume at the same
  // sector.
  boot.hidden_sectors = layout.partition_start;
  boot.drive_number = kDriveFixedDisk;
  boot.extended_signature = kExtendedBootSignature;
  boot.volume_label = kNoVolumeLabel;
  boot.file_system_type = kFat12Type;
  boot.signature = kBootSignature;
  return boot;
}

// FAT12 packs its 12-bit entries two to three bytes, so these three bytes fill entries 0 and 1.
Sector MakeFirstFatSector() {
  Sector sector{};
  sector[0] = kMediaFixedDisk;
  sector[1] = 0xFF;
  sector[2] = 0xFF;
  return sector;
}

}  // namespace tq::smtemplates
