#pragma once
// On-card structures of the PS2 memory card file system as the console writes them: the superblock
// page (cluster 0, page 0), the 512-byte directory entry and its 8-byte time of day. Every field is
// little-endian and sits at the offset given in its comment.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/common/bytes.h"

namespace tq::ps2fs {

inline constexpr std::size_t kPs2PageBytes = 512;
inline constexpr std::size_t kPs2ClusterBytes = 1024;
inline constexpr std::uint32_t kPs2PagesPerCluster = 2;
inline constexpr std::uint32_t kFatEntriesPerCluster = 256;

// The magic ends with a space; the version that follows marks full bad-block-list support.
inline constexpr std::string_view kSuperblockMagic = "Sony PS2 Memory Card Format ";
inline constexpr std::string_view kSuperblockVersion = "1.2.0.0";
inline constexpr std::uint8_t kCardTypePs2 = 2;
// Copied by the console from the card's own geometry reply: ECC present, may have bad blocks, and
// two bits every card sets without a documented meaning.
inline constexpr std::uint8_t kCardFlagsPs2 = 0x2B;

// FAT entry values (cluster numbers relative to the superblock's alloc_offset).
inline constexpr std::uint32_t kFatInUseBit = 0x80000000;
inline constexpr std::uint32_t kFatEndOfChain = 0xFFFFFFFF;
inline constexpr std::uint32_t kFatFree = 0x7FFFFFFF;
inline constexpr std::uint32_t kFatBadCluster = 0xFFFFFFFD;
// Unused slots of the indirect FAT and of the bad-block list read as the erased value.
inline constexpr std::uint32_t kUnusedTableEntry = 0xFFFFFFFF;

// Directory entry mode bits.
namespace mode {
inline constexpr std::uint16_t kRead = 0x0001;
inline constexpr std::uint16_t kWrite = 0x0002;
inline constexpr std::uint16_t kExecute = 0x0004;
inline constexpr std::uint16_t kProtected = 0x0008;
inline constexpr std::uint16_t kFile = 0x0010;
inline constexpr std::uint16_t kDirectory = 0x0020;
inline constexpr std::uint16_t kClosed = 0x0080;
inline constexpr std::uint16_t k0400 = 0x0400;  // set on everything the console creates
inline constexpr std::uint16_t kPocketStation = 0x0800;
inline constexpr std::uint16_t kPs1 = 0x1000;
inline constexpr std::uint16_t kHidden = 0x2000;
inline constexpr std::uint16_t kExists = 0x8000;

// The root's "." is an ordinary readable directory; its ".." is hidden and, as on every console-made
// card, lacks the read bit.
inline constexpr std::uint16_t kRootDot = kExists | k0400 | kDirectory | kRead | kWrite | kExecute;  // 0x8427
inline constexpr std::uint16_t kRootDotDot = kExists | kHidden | k0400 | kDirectory | kWrite | kExecute;  // 0xA426
}  // namespace mode

// Time of day, always Japan time (UTC+9) whatever the console's settings.
struct Ps2Time {
  std::uint8_t reserved = 0;  // 0: 0
  std::uint8_t second = 0;    // 1
  std::uint8_t minute = 0;    // 2
  std::uint8_t hour = 0;      // 3
  std::uint8_t day = 1;       // 4: 1..31
  std::uint8_t month = 1;     // 5: 1..12
  Le16 year;                  // 6: four digits

  friend bool operator==(const Ps2Time& a, const Ps2Time& b) {
    return a.reserved == b.reserved && a.second == b.second && a.minute == b.minute && a.hour == b.hour &&
           a.day == b.day && a.month == b.month && a.year.get() == b.year.get();
  }
};
static_assert(sizeof(Ps2Time) == 8 && alignof(Ps2Time) == 1);

// Page 0 of the card. The console copies its whole in-memory device record over the page, so the
// bytes after 0x154 hold driver bookkeeping; they are written as a console writes them so a
// formatted card matches a console-formatted one byte for byte.
struct Ps2Superblock {
  std::array<char, 28> magic;                  // 0x000: kSuperblockMagic
  std::array<char, 12> version;                // 0x01C: "1.2.0.0", NUL-padded
  Le16 page_len;                               // 0x028: 512
  Le16 pages_per_cluster;                      // 0x02A: 2
  Le16 pages_per_block;                        // 0x02C: 16 or 32
  Le16 unused_02e;                             // 0x02E: 0xFF00
  Le32 clusters_per_card;                      // 0x030: byte 0x031 doubles as the FAT cluster count
  Le32 alloc_offset;                           // 0x034: absolute cluster of relative cluster 0
  Le32 alloc_end;                              // 0x038: allocatable clusters (up to the backup blocks)
  Le32 rootdir_cluster;                        // 0x03C: relative, always 0
  Le32 backup_block1;                          // 0x040: last block
  Le32 backup_block2;                          // 0x044: second-to-last block, kept erased
  std::array<std::uint8_t, 8> padding_048;     // 0x048: 0
  std::array<Le32, 32> ifc_list;               // 0x050: absolute clusters of the indirect FAT; unused 0
  std::array<LeS32, 32> bad_block_list;        // 0x0D0: -1 = no entry
  std::uint8_t card_type;                      // 0x150: 2 = PS2 card
  std::uint8_t card_flags;                     // 0x151: kCardFlagsPs2
  Le16 unused_152;                             // 0x152: 0
  // Driver bookkeeping the console leaves behind.
  Le32 cluster_size;                           // 0x154: 1024
  Le32 fat_entries_per_cluster;                // 0x158: 256
  Le32 clusters_per_block;                     // 0x15C: pages_per_block / 2
  Le32 cardform;                               // 0x160: -1 while formatting
  Le32 rootdir_cluster2;                       // 0x164: 0
  Le32 unknown_168;                            // 0x168: 0
  Le32 unknown_16c;                            // 0x16C: 0
  Le32 max_allocatable_clusters;               // 0x170: 1000 * (clusters_per_card / 1000) + 1
  Le32 unknown_174;                            // 0x174: 0
  Le32 unknown_178;                            // 0x178: 0
  Le32 unknown_17c;                            // 0x17C: -1
  Le32 unknown_180;                            // 0x180: 0
  Le32 unknown_184;                            // 0x184: -1
  Le32 unknown_188;                            // 0x188: -1
  std::array<std::uint8_t, 0x74> erased_tail;  // 0x18C: FFh, read back from the erased card
};
static_assert(sizeof(Ps2Superblock) == kPs2PageBytes && alignof(Ps2Superblock) == 1);
static_assert(offsetof(Ps2Superblock, clusters_per_card) == 0x30);
static_assert(offsetof(Ps2Superblock, ifc_list) == 0x50);
static_assert(offsetof(Ps2Superblock, bad_block_list) == 0xD0);
static_assert(offsetof(Ps2Superblock, card_type) == 0x150);
static_assert(offsetof(Ps2Superblock, cluster_size) == 0x154);
static_assert(offsetof(Ps2Superblock, max_allocatable_clusters) == 0x170);
static_assert(offsetof(Ps2Superblock, erased_tail) == 0x18C);

// One directory entry; two fill a cluster.
struct Ps2DirEntry {
  Le16 mode;                                   // 0x00: mode bits
  Le16 unused_02;                              // 0x02: 0
  Le32 length;                                 // 0x04: bytes of a file; entries of a directory
  Ps2Time created;                             // 0x08
  Le32 cluster;                                // 0x10: first relative cluster; in ".": the parent's
  Le32 dir_entry;                              // 0x14: in ".": index of this directory in its parent
  Ps2Time modified;                            // 0x18
  Le32 attributes;                             // 0x20: user attribute, normally 0
  std::array<std::uint8_t, 28> unused_24;      // 0x24: 0
  std::array<char, 32> name;                   // 0x40: NUL-terminated, at most 31 characters
  std::array<std::uint8_t, 416> unused_60;     // 0x60: 0
};
static_assert(sizeof(Ps2DirEntry) == 512 && alignof(Ps2DirEntry) == 1);
static_assert(offsetof(Ps2DirEntry, created) == 0x08);
static_assert(offsetof(Ps2DirEntry, modified) == 0x18);
static_assert(offsetof(Ps2DirEntry, name) == 0x40);

}  // namespace tq::ps2fs
