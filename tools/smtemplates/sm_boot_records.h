#pragma once
// The master boot record and the partition boot sector of a SmartMedia card's logical format.

#include <array>
#include <cstdint>
#include <cstring>

#include "core/common/bytes.h"
#include "tools/smtemplates/sm_fat_layout.h"
#include "tools/smtemplates/sm_geometry.h"
#include "tools/smtemplates/sm_page.h"

namespace tq::smtemplates {

inline constexpr std::uint8_t kPartitionBootable = 0x80;
inline constexpr std::uint8_t kPartitionTypeFat12 = 0x01;  // FAT12 inside the first 32 MB
inline constexpr std::array<std::uint8_t, 2> kBootSignature{0x55, 0xAA};
inline constexpr std::uint8_t kExtendedBootSignature = 0x29;
inline constexpr std::uint8_t kDriveFixedDisk = 0x80;

// A cylinder/head/sector address as partition tables pack it: the sector's low six bits share a
// byte with the cylinder's top two bits.
struct PackedChs {
  std::uint8_t head;
  std::uint8_t sector_and_cylinder_high;
  std::uint8_t cylinder_low;
};
static_assert(sizeof(PackedChs) == 3);

PackedChs PackChs(const Chs& geometry, std::uint32_t lba);

struct PartitionEntry {
  std::uint8_t boot_flag;  // 0x0: 0x80 = the partition a BIOS would boot
  PackedChs first;         // 0x1
  std::uint8_t type;       // 0x4: file system kind
  PackedChs last;          // 0x5
  Le32 first_lba;          // 0x8: partition start, counted from the card's first logical sector
  Le32 sector_count;       // 0xC
};
static_assert(sizeof(PartitionEntry) == 16);

struct MasterBootRecord {
  std::array<std::uint8_t, 446> boot_code;   // 0x000: zero; cards are not booted from
  std::array<PartitionEntry, 4> partitions;  // 0x1BE
  std::array<std::uint8_t, 2> signature;     // 0x1FE: 55 AA
};
static_assert(sizeof(MasterBootRecord) == kPageDataBytes);

// The partition boot sector: the BIOS parameter block SmartMedia formatters write, followed by the
// extended boot record every PC formatter adds. Without the extended record some FAT checkers read
// the zero bytes at 0x2B as a broken volume label.
struct PartitionBootSector {
  std::array<std::uint8_t, 3> jump;         // 0x000: E9 00 00
  std::array<char, 8> oem_name;             // 0x003
  Le16 bytes_per_sector;                    // 0x00B
  std::uint8_t sectors_per_cluster;         // 0x00D
  Le16 reserved_sectors;                    // 0x00E
  std::uint8_t fat_count;                   // 0x010
  Le16 root_entries;                        // 0x011
  Le16 total_sectors_16;                    // 0x013: 0 when the count needs total_sectors_32
  std::uint8_t media;                       // 0x015
  Le16 sectors_per_fat;                     // 0x016
  Le16 sectors_per_track;                   // 0x018
  Le16 heads;                               // 0x01A
  Le32 hidden_sectors;                      // 0x01C: sectors before the partition
  Le32 total_sectors_32;                    // 0x020
  std::uint8_t drive_number;                // 0x024: 0x80, a fixed disk
  std::uint8_t reserved;                    // 0x025
  std::uint8_t extended_signature;          // 0x026: 0x29 = the next three fields are present
  Le32 volume_serial;                       // 0x027: 0; the user's own format gives a fresh one
  std::array<char, 11> volume_label;        // 0x02B: "NO NAME    "
  std::array<char, 8> file_system_type;     // 0x036: "FAT12   "
  std::array<std::uint8_t, 448> boot_code;  // 0x03E: zero
  std::array<std::uint8_t, 2> signature;    // 0x1FE: 55 AA
};
static_assert(sizeof(PartitionBootSector) == kPageDataBytes);

MasterBootRecord MakeMasterBootRecord(const SmGeometry& geometry, const FatLayout& layout);
PartitionBootSector MakePartitionBootSector(const SmGeometry& geometry, const FatLayout& layout);

// The first sector of each FAT copy: the media byte and the end-of-chain marker of the two reserved
// entries; every cluster free.
Sector MakeFirstFatSector();

template <class Record>
Sector ToSector(const Record& record) {
  static_assert(sizeof(Record) == kPageDataBytes);
  Sector sector{};
  std::memcpy(sector.data(), &record, sizeof record);
  return sector;
}

}  // namespace tq::smtemplates
