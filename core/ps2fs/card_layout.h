#pragma once
// On-card structures of the PS2 memory card file system: the superblock in page 0, the FAT entry
// values and the 512-byte directory entry. All numbers on the card are little-endian.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/common/bytes.h"

namespace tq::ps2fs::layout {

inline constexpr std::size_t kPageDataBytes = 512;
inline constexpr std::size_t kClusterBytes = 1024;  // two pages
inline constexpr std::size_t kEntryBytes = 512;     // two entries per cluster
inline constexpr int kPagesPerCluster = 2;

// FAT entries (relative cluster numbers). Bit 31 marks a cluster in use; the rest links to the next
// cluster of the chain. A freed file chain keeps its stale links with bit 31 cleared.
inline constexpr std::uint32_t kInUseBit = 0x80000000u;
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFFu;
inline constexpr std::uint32_t kFreeEntry = 0x7FFFFFFFu;
inline constexpr std::uint32_t kLinkMask = 0x7FFFFFFFu;
inline constexpr std::uint32_t kNoCluster = 0xFFFFFFFFu;  // "." and "..", and the end of a directory

inline constexpr std::size_t kFatEntriesPerCluster = kClusterBytes / 4;                  // 256
inline constexpr std::size_t kMaxFatClusters = 128;  // the indirect FAT is read from one page
inline constexpr std::size_t kFatTableEntries = kMaxFatClusters * kFatEntriesPerCluster;  // 32768
inline constexpr std::size_t kIfcTableEntries = 256;

// The page numbers of the adapter's commands are 16 bits wide.
inline constexpr int kMaxAddressablePages = 65536;

inline constexpr std::string_view kMagic = "Sony PS2 Memory Card Format";  // 27 characters compared

// Time of day as the console stores it (Japan time).
struct TimeOfDay {
  std::uint8_t unused;   // 0
  std::uint8_t seconds;  // 1
  std::uint8_t minutes;  // 2
  std::uint8_t hours;    // 3
  std::uint8_t day;      // 4
  std::uint8_t month;    // 5
  Le16 year;             // 6
};
static_assert(sizeof(TimeOfDay) == 8);

// Page 0 up to the indirect-FAT-cluster list; the mount reads only the magic, the second byte of
// the cluster count (the number of FAT clusters) and the low byte of the first list entry.
struct SuperblockHead {
  char magic[28];                 // 00h "Sony PS2 Memory Card Format "
  char version[12];               // 1Ch "1.2.0.0"
  Le16 pageBytes;                 // 28h
  Le16 pagesPerCluster;           // 2Ah
  Le16 pagesPerBlock;             // 2Ch
  Le16 unused;                    // 2Eh
  Le32 clustersPerCard;           // 30h; byte 31h = FAT clusters on cards below 65536 clusters
  Le32 allocOffset;               // 34h
  Le32 allocEnd;                  // 38h
  Le32 rootDirCluster;            // 3Ch
  Le32 backupBlock1;              // 40h
  Le32 backupBlock2;              // 44h
  std::uint8_t padding[8];        // 48h
  Le32 ifcList[32];               // 50h
};
static_assert(sizeof(SuperblockHead) == 0xD0);
inline constexpr std::size_t kFatClusterCountOffset = 0x31;
inline constexpr std::size_t kIfcListOffset = 0x50;

// Mode bits the file system tests.
inline constexpr std::uint16_t kModeExists = 0x8000;
inline constexpr std::uint16_t kModeDirectory = 0x0020;

// The first 32 bytes of a directory entry, as the entry record keeps them.
struct EntryHead {
  Le16 mode;           // 00h
  Le16 reserved;       // 02h: nonzero marks the slot unused
  Le32 length;         // 04h: file size in bytes, or a directory's slot count
  TimeOfDay created;   // 08h
  Le32 firstCluster;   // 10h
  Le32 entryIndex;     // 14h: in a "." entry, the directory's own slot index in its parent
  TimeOfDay modified;  // 18h
};
static_assert(sizeof(EntryHead) == 32);

struct DirEntry {
  EntryHead head;                 // 000h
  std::uint8_t attributes[32];    // 020h: zero in every entry a listing accepts
  char name[448];                 // 040h: up to the first zero byte, at most 256 characters taken
};
static_assert(sizeof(DirEntry) == kEntryBytes);
inline constexpr std::size_t kLengthOffset = 4;
inline constexpr std::size_t kFirstClusterOffset = 16;
inline constexpr std::size_t kEntryIndexOffset = 20;
inline constexpr std::size_t kAttributesOffset = 32;
inline constexpr std::size_t kNameOffset = 64;
inline constexpr std::size_t kMaxNameChars = 256;

}  // namespace tq::ps2fs::layout
