/*
 * Computes where a console-style format puts the superblock, indirect FAT, FAT and root directory
 * for a card's geometry, then builds those first blocks in memory as page records.
 * ComputeFormatLayout checks the geometry and derives the layout. BuildSystemBlocks takes that
 * layout, starts from an all-erased buffer and writes four things into it through the cluster
 * helpers: the superblock from BuildSuperblock, the indirect FAT, the FAT and the root cluster.
 * The time helpers turn a Unix moment into the Japan-time stamps the root entries carry.
 */
#include "core/ps2fs/ps2_format_image.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "core/link/page_number.h"
#include "core/link/page_record.h"

namespace tq::ps2fs {
namespace {

using link::kAddressablePages;
using link::kPageDataBytes;
using link::kPageRecordBytes;

// The smallest card that exists (a 4 MB SmartMedia card).
constexpr std::int64_t kSmallestCardPages = 8192;
// Cluster 0 holds the superblock; clusters 1-7 stay empty, as on console-made cards.
constexpr std::uint32_t kIfcCluster = 8;
// The driver hands out only whole thousands of clusters (plus one) so that bad blocks can be
// replaced without the visible capacity changing.
constexpr std::uint32_t kAllocationGranule = 1000;

// Data bytes of one page inside a buffer of page records.
std::uint8_t* PageData(std::vector<std::uint8_t>& records, std::uint32_t page) {
  // Each page takes a whole record, with its data bytes at the record's start. The page must lie
  // inside the buffer.
  return records.data() + static_cast<std::size_t>(page) * kPageRecordBytes;
}

// Writes `bytes` at byte `offset` of absolute cluster `cluster`, across its two pages.
void PutClusterBytes(std::vector<std::uint8_t>& records, std::uint32_t cluster, std::size_t offset,
                     const void* bytes, std::size_t count) {
  const auto* source = static_cast<const std::uint8_t*>(bytes);
  // A cluster's bytes are split over two page records, with the other record bytes between them,
  // so the copy breaks at each page boundary and resumes at the next record's data.
  while (count > 0) {
    const std::uint32_t page = cluster * kPs2PagesPerCluster + static_cast<std::uint32_t>(offset / kPageDataBytes);
    const std::size_t in_page = offset % kPageDataBytes;
    const std::size_t n = std::min(count, kPageDataBytes - in_page);
    std::memcpy(PageData(records, page) + in_page, source, n);
    source += n;
    offset += n;
    count -= n;
  }
}

// Word `index` starts at byte index*4, so index 256 would fall at byte 1024, just past a 1024-byte
// cluster.
void PutClusterWord(std::vector<std::uint8_t>& records, std::uint32_t cluster, std::uint32_t index,
                    std::uint32_t value) {
  std::uint8_t bytes[4];
  StoreLe32(bytes, value);
  PutClusterBytes(records, cluster, index * 4u, bytes, sizeof bytes);
}

template <std::size_t N>
void CopyText(std::array<char, N>& field, std::string_view text) {
  // The field is zeroed and then given at most N characters, so text as long as the field keeps no
  // NUL. The 28-character magic fills the 28-byte field exactly.
  field.fill('\0');
  std::copy_n(text.begin(), std::min(text.size(), N), field.begin());
}

Ps2DirEntry RootEntry(std::uint16_t mode_bits, std::uint32_t length, std::string_view name,
                      const Ps2Time& time) {
  Ps2DirEntry entry{};
  entry.mode = mode_bits;
  entry.length = length;
  entry.created = time;
  entry.modified = time;
  // Relative cluster 0 and slot 0 make the root its own parent.
  entry.cluster = 0;
  entry.dir_entry = 0;
  CopyText(entry.name, name);
  return entry;
}

FormatResult<Ps2CardLayout> Unsupported(const std::string& message) {
  return Fail(FormatError::UnsupportedGeometry, message);
}

}  // namespace

FormatResult<Ps2CardLayout> ComputeFormatLayout(std::int64_t page_count, std::int64_t pages_per_block) {
  if (pages_per_block != 16 && pages_per_block != 32) {
    return Unsupported("the card has erase blocks of " + std::to_string(pages_per_block) +
                       " pages; a PS2 card file system needs blocks of 16 or 32 pages");
  }
  // The checks run in this order: block size, too large, too small, then divisibility. A 64 MB
  // card is therefore reported as too large before anything else about it.
  if (page_count > kAddressablePages) {
    return Unsupported("the card has " + std::to_string(page_count) +
                       " pages, but the adapter can address only the first 65536 (32 MB); a card this "
                       "large cannot hold a PS2 card file system through this adapter");
  }
  if (page_count < kSmallestCardPages) {
    return Unsupported("the card reports only " + std::to_string(page_count) +
                       " pages, too few for a PS2 card file system (at least 8192 are needed)");
  }
  // FAT clusters are counted by the second byte of clusters_per_card, so the card must hold a whole
  // number of FAT clusters' worth of clusters.
  const std::int64_t fat_span_pages = kFatEntriesPerCluster * kPs2PagesPerCluster;
  // A FAT cluster maps 256 clusters, that is 512 pages, so 8192 pages pass and give 16 FAT
  // clusters.
  if (page_count % pages_per_block != 0 || page_count % fat_span_pages != 0) {
    return Unsupported("the card reports " + std::to_string(page_count) +
                       " pages, not a whole number of blocks and FAT clusters");
  }

  Ps2CardLayout layout;
  layout.page_count = static_cast<std::uint32_t>(page_count);
  layout.pages_per_block = static_cast<std::uint32_t>(pages_per_block);
  layout.block_count = layout.page_count / layout.pages_per_block;
  layout.clusters_per_block = layout.pages_per_block / kPs2PagesPerCluster;
  layout.clusters_per_card = layout.page_count / kPs2PagesPerCluster;
  layout.ifc_cluster = kIfcCluster;
  layout.first_fat_cluster = kIfcCluster + 1;
  // For 16384 pages in blocks of 16, this makes 8192 clusters and 32 FAT clusters. The second byte
  // of 0x2000 is 0x20, which is 32.
  layout.fat_clusters = layout.clusters_per_card / kFatEntriesPerCluster;
  layout.alloc_offset = layout.first_fat_cluster + layout.fat_clusters;
  layout.backup_block1 = layout.block_count - 1;
  layout.backup_block2 = layout.block_count - 2;
  // The same card gives backup blocks 1023 and 1022, alloc_offset 41, and alloc_end 1022*8-41 =
  // 8135. No cluster of either backup block is allocatable.
  layout.alloc_end = layout.backup_block2 * layout.clusters_per_block - layout.alloc_offset;
  layout.max_allocatable_clusters =
      kAllocationGranule * (layout.clusters_per_card / kAllocationGranule) + 1;
  // The root fills absolute cluster alloc_offset, pages 82 and 83 in the example. Page 83 lies in
  // block 5, so blocks 0..5 are programmed and system_blocks is 6.
  const std::uint32_t root_last_page = layout.alloc_offset * kPs2PagesPerCluster + 1;
  layout.system_blocks = root_last_page / layout.pages_per_block + 1;
  return layout;
}

Ps2Superblock BuildSuperblock(const Ps2CardLayout& layout) {
  // Value-initialising the superblock leaves every field not set below at 0. That includes the
  // padding and ifc_list entries 1..31.
  Ps2Superblock sb{};
  CopyText(sb.magic, kSuperblockMagic);
  CopyText(sb.version, kSuperblockVersion);
  sb.page_len = static_cast<std::uint16_t>(kPs2PageBytes);
  sb.pages_per_cluster = static_cast<std::uint16_t>(kPs2PagesPerCluster);
  sb.pages_per_block = static_cast<std::uint16_t>(layout.pages_per_block);
  sb.unused_02e = 0xFF00;
  sb.clusters_per_card = layout.clusters_per_card;
  sb.alloc_offset = layout.alloc_offset;
  sb.alloc_end = layout.alloc_end;
  sb.rootdir_cluster = 0;
  sb.backup_block1 = layout.backup_block1;
  sb.backup_block2 = layout.backup_block2;
  sb.ifc_list[0] = layout.ifc_cluster;
  for (auto& bad : sb.bad_block_list) bad = -1;
  sb.card_type = kCardTypePs2;
  sb.card_flags = kCardFlagsPs2;

  sb.cluster_size = static_cast<std::uint32_t>(kPs2ClusterBytes);
  sb.fat_entries_per_cluster = kFatEntriesPerCluster;
  sb.clusters_per_block = layout.clusters_per_block;
  sb.cardform = 0xFFFFFFFF;
  sb.max_allocatable_clusters = layout.max_allocatable_clusters;
  sb.unknown_17c = 0xFFFFFFFF;
  sb.unknown_184 = 0xFFFFFFFF;
  sb.unknown_188 = 0xFFFFFFFF;
  sb.erased_tail.fill(0xFF);
  return sb;
}

std::vector<std::uint8_t> BuildSystemBlocks(const Ps2CardLayout& layout, const Ps2Time& format_time) {
  // Starting from FFh makes every byte not written below read as erased, including the spare bytes
  // and the unused indirect-FAT slots.
  std::vector<std::uint8_t> records(
      static_cast<std::size_t>(layout.system_blocks) * layout.pages_per_block * kPageRecordBytes, 0xFF);

  const Ps2Superblock superblock = BuildSuperblock(layout);
  PutClusterBytes(records, 0, 0, &superblock, sizeof superblock);

  // The indirect FAT lists the FAT clusters; its unused entries keep the erased value.
  for (std::uint32_t i = 0; i < layout.fat_clusters; ++i) {
    // In the example this writes clusters 9..40 into slots 0..31.
    PutClusterWord(records, layout.ifc_cluster, i, layout.first_fat_cluster + i);
  }

  // The root directory's one-cluster chain, then free clusters up to alloc_end; entries for the
  // clusters beyond it (reserve and backup blocks) are never handed out and stay at the erased value.
  for (std::uint32_t n = 0; n < layout.fat_clusters * kFatEntriesPerCluster; ++n) {
    // In the example, entry 0 ends the root's chain, entries 1..8134 are free, and entries
    // 8135..8191 get the end-of-chain value, which equals the erased value.
    const std::uint32_t value = n == 0 ? kFatEndOfChain : n < layout.alloc_end ? kFatFree : kFatEndOfChain;
    // Entry n lies in FAT cluster n/256, word n%256. For example, n = 300 goes to cluster 10, word
    // 44.
    PutClusterWord(records, layout.first_fat_cluster + n / kFatEntriesPerCluster, n % kFatEntriesPerCluster,
                   value);
  }

  // The console zero-fills the root cluster before writing its two entries. The root's "." counts
  // the root's entries.
  const std::array<std::uint8_t, kPs2ClusterBytes> zeros{};
  PutClusterBytes(records, layout.alloc_offset, 0, zeros.data(), zeros.size());
  // The root's "." has length 2, counting "." and "..". The ".." entry has length 0. The two
  // 512-byte entries together fill the 1024-byte cluster.
  const Ps2DirEntry dot = RootEntry(mode::kRootDot, 2, ".", format_time);
  const Ps2DirEntry dot_dot = RootEntry(mode::kRootDotDot, 0, "..", format_time);
  PutClusterBytes(records, layout.alloc_offset, 0, &dot, sizeof dot);
  PutClusterBytes(records, layout.alloc_offset, sizeof dot, &dot_dot, sizeof dot_dot);
  return records;
}

Ps2Time Ps2TimeFromUnixSeconds(std::int64_t unix_seconds) {
  using namespace std::chrono;
  constexpr std::int64_t kJapanOffsetSeconds = 9 * 3600;
  // Adding nine hours and then splitting the time as if it were UTC gives Japan's calendar date
  // and time of day. For example, 0 becomes 1970-01-01 09:00:00.
  const sys_seconds moment{seconds{unix_seconds + kJapanOffsetSeconds}};
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  // floor rounds down even before 1970, so the time of day always lies in [0, 24 h).
  const hh_mm_ss<seconds> time{moment - day};
  Ps2Time t;
  t.second = static_cast<std::uint8_t>(time.seconds().count());
  t.minute = static_cast<std::uint8_t>(time.minutes().count());
  t.hour = static_cast<std::uint8_t>(time.hours().count());
  t.day = static_cast<std::uint8_t>(static_cast<unsigned>(date.day()));
  t.month = static_cast<std::uint8_t>(static_cast<unsigned>(date.month()));
  t.year = static_cast<std::uint16_t>(static_cast<int>(date.year()));
  return t;
}

Ps2Time Ps2TimeNow() {
  using namespace std::chrono;
  // Fractions of a second are dropped.
  return Ps2TimeFromUnixSeconds(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace tq::ps2fs
