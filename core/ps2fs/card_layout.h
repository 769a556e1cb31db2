#pragma once
// What the file system reads of the on-card structures, as offsets and values. The structures
// themselves (superblock page, directory entry, time of day) are defined once, in
// ps2_format_layout.h; the offsets here are checked against them.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/common/bytes.h"
#include "core/ps2fs/ps2_format_layout.h"

namespace tq::ps2fs::layout {

inline constexpr std::size_t kPageDataBytes = 512;
inline constexpr std::size_t kClusterBytes = 1024;  // two pages
inline constexpr std::size_t kEntryBytes = 512;     // two entries per cluster
inline constexpr int kPagesPerCluster = 2;

// FAT entries (relative cluster numbers). Bit 31 marks a cluster in use; the rest links to the next
// cluster of the chain. A freed file chain keeps its stale links with bit 31 cleared.
inline constexpr std::uint32_t kInUseBit = kFatInUseBit;
inline constexpr std::uint32_t kEndOfChain = kFatEndOfChain;
inline constexpr std::uint32_t kFreeEntry = kFatFree;
inline constexpr std::uint32_t kLinkMask = 0x7FFFFFFFu;
inline constexpr std::uint32_t kNoCluster = 0xFFFFFFFFu;  // "." and "..", and the end of a directory

inline constexpr std::size_t kMaxFatClusters = 128;  // the indirect FAT is read from one page
inline constexpr std::size_t kFatTableEntries = kMaxFatClusters * ps2fs::kFatEntriesPerCluster;  // 32768
inline constexpr std::size_t kIfcTableEntries = 256;

// The mount compares the magic without its closing space.
inline constexpr std::string_view kMagic = kSuperblockMagic.substr(0, 27);

inline constexpr std::size_t kFatClusterCountOffset = 0x31;
inline constexpr std::size_t kIfcListOffset = 0x50;

// Mode bits the file system tests.
inline constexpr std::uint16_t kModeExists = mode::kExists;
inline constexpr std::uint16_t kModeDirectory = mode::kDirectory;

inline constexpr std::size_t kLengthOffset = 4;
inline constexpr std::size_t kFirstClusterOffset = 16;
inline constexpr std::size_t kEntryIndexOffset = 20;
inline constexpr std::size_t kAttributesOffset = 32;
inline constexpr std::size_t kNameOffset = 64;
inline constexpr std::size_t kMaxNameChars = 256;

static_assert(offsetof(Ps2Superblock, clusters_per_card) + 1 == kFatClusterCountOffset);
static_assert(offsetof(Ps2Superblock, ifc_list) == kIfcListOffset);
static_assert(offsetof(Ps2DirEntry, length) == kLengthOffset);
static_assert(offsetof(Ps2DirEntry, cluster) == kFirstClusterOffset);
static_assert(offsetof(Ps2DirEntry, dir_entry) == kEntryIndexOffset);
static_assert(offsetof(Ps2DirEntry, attributes) == kAttributesOffset);
static_assert(offsetof(Ps2DirEntry, name) == kNameOffset);
static_assert(sizeof(Ps2DirEntry) == kEntryBytes);

}  // namespace tq::ps2fs::layout
