#pragma once
// The bytes a console-style format puts on a PS2 memory card, computed in memory: where the
// superblock, indirect FAT, FAT and root directory lie for a card's geometry, and the page records
// of the blocks that hold them.

#include <cstdint>
#include <vector>

#include "core/common/result.h"
#include "core/ps2fs/ps2_format_layout.h"

namespace tq::ps2fs {

enum class FormatError : std::uint8_t {
  CardNotOpen,          // no PS2 card or SmartMedia card is open
  UnsupportedGeometry,  // the card's size or block size has no PS2 file-system layout
  TransferFailed,       // the adapter failed while the card was being written
};

template <class T>
using FormatResult = Result<T, FormatError>;
using FormatStatus = Status<FormatError>;

// Where everything lies on a freshly formatted card of a given geometry. Cluster numbers are
// absolute unless named relative.
struct Ps2CardLayout {
  std::uint32_t page_count = 0;
  std::uint32_t pages_per_block = 0;
  std::uint32_t block_count = 0;
  std::uint32_t clusters_per_block = 0;
  std::uint32_t clusters_per_card = 0;
  std::uint32_t ifc_cluster = 0;         // the one indirect-FAT cluster
  std::uint32_t first_fat_cluster = 0;
  std::uint32_t fat_clusters = 0;
  std::uint32_t alloc_offset = 0;        // relative cluster 0, the root directory
  std::uint32_t alloc_end = 0;           // relative clusters 0 .. alloc_end-1 are allocatable
  std::uint32_t backup_block1 = 0;
  std::uint32_t backup_block2 = 0;
  std::uint32_t max_allocatable_clusters = 0;
  std::uint32_t system_blocks = 0;       // blocks 0 .. system_blocks-1 are programmed by the format
};

// The layout for a card of `page_count` pages in blocks of `pages_per_block`; fails for geometries
// the file system or the adapter's 16-bit page numbers cannot serve.
FormatResult<Ps2CardLayout> ComputeFormatLayout(std::int64_t page_count, std::int64_t pages_per_block);

Ps2Superblock BuildSuperblock(const Ps2CardLayout& layout);

// The page records of blocks 0 .. system_blocks-1 back to back, as the format programs them. The
// spare bytes are left FFh: they never travel to the card, whose adapter computes its own.
std::vector<std::uint8_t> BuildSystemBlocks(const Ps2CardLayout& layout, const Ps2Time& format_time);

// Card time is Japan time; this converts a moment (seconds since 1970-01-01 UTC) to it.
Ps2Time Ps2TimeFromUnixSeconds(std::int64_t unix_seconds);
// The PC's current time as card time.
Ps2Time Ps2TimeNow();

}  // namespace tq::ps2fs
