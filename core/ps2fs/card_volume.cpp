/*
 * Mounts the card and serves its clusters. MountCard opens the card, checks the superblock, lets
 * the backup blocks finish or drop an interrupted rewrite, then loads the indirect FAT page and
 * every FAT cluster into fat_ before the volume counts as mounted. Reads go either straight to the
 * card page by page or through the block cache. Writes always go through the cache, tagged with a
 * commit order taken from the FAT's handed-out clusters and from how the change affects directory
 * entries. generation_ rises with every cursor reset and every commit.
 */
#include "core/ps2fs/card_volume.h"

#include "core/ps2fs/backup_blocks.h"
#include "core/ps2fs/mount_warnings.h"

#include <algorithm>
#include <cstring>

namespace tq::ps2fs {
using namespace layout;

// Reserving the depth limit up front means pushes up to kMaxDirDepth saved directories do not
// reallocate the stack.
TCardVolume::TCardVolume(link::TCardAccess& access, TBlockCache& cache) : access_(access), cache_(cache) {
  stack_.reserve(kMaxDirDepth);
}

FsStatus TCardVolume::RequireMounted() const {
  if (mounted_) return {};
  return Fail(FsError::NotMounted, "No memory card is mounted; scan the card first.");
}

// `c` is relative to the data area; anything at or past the FAT's cluster limit is reported as
// corruption, with `what` naming the use.
FsStatus TCardVolume::CheckCluster(std::uint32_t c, const char* what) const {
  if (c < fat_.ClusterLimit()) return {};
  return Fail(FsError::Corrupt, std::string("The card names cluster ") + std::to_string(c) + " as " + what +
                                    ", which lies outside the card; the card's file system is damaged.");
}

FsStatus TCardVolume::FetchPage(int page, link::PageRecord& record) {
  auto fetched = access_.Pages().ReadPage(link::PageNo{static_cast<std::uint32_t>(page)}, record);
  if (fetched) return {};
  return Fail(FsError::LinkFailed, "Reading page " + std::to_string(page) + " of the card failed (" +
                                       fetched.message() + "); check the adapter and the card, then scan again.");
}

// Every mount failure after OpenCard closes the card again, so a failed mount does not leave it
// open; mounted_ is already false by then.
FsStatus TCardVolume::FailMount(FsError code, std::string message) {
  if (access_.Opened()) access_.CloseCard();
  return Fail(code, std::move(message));
}

// Setting loaded_ to kNoCluster forces the next cursor load to read the card, and bumping
// generation_ makes the value differ from any recorded before the reset.
void TCardVolume::ResetCursor() {
  cursor_cluster_ = 0;
  cursor_offset_ = 0;
  more_ = false;
  dot_ = {};
  parent_entry_ = {};
  visited_ = 1;
  loaded_ = kNoCluster;
  ++generation_;
  stack_.clear();
}

void TCardVolume::Unmount() {
  mounted_ = false;
  cache_.UseBackupBlocks(std::nullopt);
  ResetCursor();
  if (access_.Opened()) access_.CloseCard();
}

// Clearing mounted_ and the backup blocks first means a failure at any later step leaves an
// unmounted volume whose cache would write in place.
FsStatus TCardVolume::MountCard() {
  mounted_ = false;
  warnings_.clear();
  cache_.UseBackupBlocks(std::nullopt);
  if (!access_.Initialised()) {
    return Fail(FsError::NoCard, "The adapter link is not set up; restart the program.");
  }
  if (access_.Opened()) access_.CloseCard();
  if (auto opened = access_.OpenCard(); !opened) {
    if (opened.code() == link::CardError::Ps1Card) {
      return FailMount(FsError::NoCard, "The card port holds a PS1 card, not a PS2 memory card.");
    }
    if (opened.code() == link::CardError::UnusableCard) return FailMount(FsError::NoCard, opened.message());
    return FailMount(FsError::NoCard, "No PS2 memory card answered (" + opened.message() +
                                          "); insert the card, check the adapter and scan again.");
  }
  const int pages_per_block = access_.PagesPerBlock();
  // The power-of-two test clears the lowest set bit: 16 & 15 is 0 and passes, while 24 & 23 is 16
  // and fails. The upper bound keeps a block within the cache's per-slot page states.
  if (pages_per_block < 2 || pages_per_block > TBlockCache::kMaxPagesPerBlock ||
      (pages_per_block & (pages_per_block - 1)) != 0) {
    return FailMount(FsError::Corrupt, "The card reports " + std::to_string(pages_per_block) +
                                           " pages per erase block; only 2 to 64 (a power of two) can be used.");
  }
  // Page numbers of the commands are 16 bits wide: larger cards are used up to that point only.
  const int card_pages = access_.Geometry().ReachablePages();
  // For example, 16384 reachable pages give 8192 clusters; the cluster bounds below are absolute
  // cluster numbers checked against this.
  const auto card_clusters = static_cast<std::uint32_t>(card_pages / kPagesPerCluster);

  if (auto read = FetchPage(0, superblock_); !read) return FailMount(read.code(), read.message());
  // Only the first 27 bytes of page 0 are compared.
  if (std::memcmp(superblock_.data(), kMagic.data(), kMagic.size()) != 0) {
    return FailMount(FsError::NotFormatted,
                     "The card is not formatted as a PS2 memory card; `tq format` formats it as one (whatever it holds is lost).");
  }

  Ps2Superblock superblock;
  // The raw page is copied into the typed superblock for the backup-block lookup and the mount
  // warnings.
  std::memcpy(&superblock, superblock_.data(), sizeof superblock);
  // A rewrite cut short is finished (or dropped) before anything of the file system is read, as the
  // console does when the card is inserted.
  const auto backup = BackupBlocksOf(superblock, access_.Geometry(), superblock.alloc_offset.get());
  cache_.UseBackupBlocks(backup);
  bool completed_rewrite = false;
  if (backup) {
    auto recovered = RecoverInterruptedRewrite(access_, *backup);
    if (!recovered) {
      return FailMount(recovered.code(), "The card holds a write interrupted earlier that could not be completed: " +
                                             recovered.message());
    }
    // A completed rewrite is reported later as the first mount warning.
    completed_rewrite = *recovered == BackupRecovery::Completed;
  }

  // The FAT cluster count is read as a single byte, so it is at most 255 before the limit of 128
  // is checked below.
  fat_cluster_count_ = superblock_[kFatClusterCountOffset];
  // The indirect FAT's cluster is a whole 32-bit word: its low byte alone could point into the card
  // when the word points far outside it.
  const std::uint32_t ifc_cluster = LoadLe32(superblock_.data() + kIfcListOffset);
  if (ifc_cluster >= card_clusters) {
    return FailMount(FsError::Corrupt, "The card's superblock places the indirect FAT at cluster " +
                                           std::to_string(ifc_cluster) + ", outside the card; the card is damaged.");
  }
  // The indirect FAT is placed by an absolute cluster, unlike the relative clusters of
  // ReadCluster. For example, cluster 8 is page 16.
  ifc_page_ = static_cast<int>(ifc_cluster) * kPagesPerCluster;
  if (fat_cluster_count_ == 0 || ifc_page_ == 0) {
    return FailMount(FsError::Corrupt, "The card's superblock names no FAT; the card cannot be used until it is "
                                       "formatted again.");
  }
  if (fat_cluster_count_ > kMaxFatClusters) {
    return FailMount(FsError::Corrupt, "The card's superblock names " + std::to_string(fat_cluster_count_) +
                                           " FAT clusters, more than the 128 this program can hold; the card is "
                                           "damaged or too large.");
  }
  if (ifc_page_ + 1 >= card_pages) {
    return FailMount(FsError::Corrupt, "The card's superblock places the indirect FAT at page " +
                                           std::to_string(ifc_page_) + ", outside the card; the card is damaged.");
  }

  // Entries past the FAT count keep kEndOfChain; only the first fat_cluster_count_ words of the
  // page are read, each the absolute cluster of one FAT cluster.
  ifc_table_.fill(kEndOfChain);
  if (auto read = FetchPage(ifc_page_, page_); !read) return FailMount(read.code(), read.message());
  for (std::size_t i = 0; i < fat_cluster_count_; ++i) {
    ifc_table_[i] = LoadLe32(page_.data() + 4 * i);
    if (ifc_table_[i] >= card_clusters) {
      return FailMount(FsError::Corrupt, "The card's indirect FAT places FAT cluster " + std::to_string(i) +
                                             " at cluster " + std::to_string(ifc_table_[i]) +
                                             ", outside the card; the card is damaged.");
    }
  }

  fat_.Clear();
  for (std::size_t i = 0; i < fat_cluster_count_; ++i) {
    for (int half = 0; half < kPagesPerCluster; ++half) {
      const int page = static_cast<int>(ifc_table_[i]) * kPagesPerCluster + half;
      // Each FAT cluster is two pages, appended in order, taking only the 512 data bytes of each
      // page record.
      if (auto read = FetchPage(page, page_); !read) return FailMount(read.code(), read.message());
      fat_.AppendPage(std::span<const std::uint8_t>(page_.data(), kPageDataBytes));
    }
  }
  // Data clusters start right after the last FAT cluster. For example, a last FAT cluster at 40
  // makes relative cluster 0 absolute cluster 41.
  alloc_offset_ = ifc_table_[fat_cluster_count_ - 1] + 1;
  if (alloc_offset_ >= card_clusters) {
    return FailMount(FsError::Corrupt, "The card's FAT leaves no room for data clusters; the card is damaged.");
  }
  // The data area holds the remaining clusters: 8192 - 41 = 8151 in the example above.
  fat_.SetGeometry(fat_cluster_count_, card_clusters - alloc_offset_);
  warnings_ = ps2fs::MountWarnings(superblock, MountedGeometry{access_.PageCount(), pages_per_block, alloc_offset_});
  if (completed_rewrite) warnings_.insert(warnings_.begin(), kCompletedRewriteWarning);
  if (!backup) {
    warnings_.push_back("The card's superblock names backup blocks " + std::to_string(superblock.backup_block1.get()) +
                        " and " + std::to_string(superblock.backup_block2.get()) +
                        ", which cannot be used; changes are written in place, so pulling the card or the adapter "
                        "during a write can damage other saves. Back up the saves and format the card.");
  }

  ResetCursor();
  // The cache is emptied after the backup blocks are set, since Reset keeps them.
  cache_.Reset();
  mounted_ = true;
  return {};
}

// This path bypasses the cache, so changes not yet committed are not seen here.
FsStatus TCardVolume::ReadCluster(std::uint32_t c, ClusterSpan out) {
  if (auto mounted = RequireMounted(); !mounted) return mounted;
  if (auto in_card = CheckCluster(c, "a cluster to read"); !in_card) return in_card;
  for (int half = 0; half < kPagesPerCluster; ++half) {
    if (auto read = FetchPage(PageOfCluster(c) + half, page_); !read) return read;
    std::copy_n(page_.begin(), kPageDataBytes, out.begin() + half * kPageDataBytes);
  }
  return {};
}

FsStatus TCardVolume::CachedRead(std::uint32_t c, ClusterSpan out) {
  if (auto mounted = RequireMounted(); !mounted) return mounted;
  if (auto in_card = CheckCluster(c, "a cluster to read"); !in_card) return in_card;
  return cache_.CachedReadCluster(PageOfCluster(c), out);
}

FsStatus TCardVolume::CachedWrite(std::uint32_t c, ConstClusterSpan data) {
  if (auto mounted = RequireMounted(); !mounted) return mounted;
  if (auto in_card = CheckCluster(c, "a cluster to write"); !in_card) return in_card;
  // The order is worked out before the write, because OrderOf compares the new data with the
  // cluster as the cache holds it now.
  return cache_.CachedWriteCluster(PageOfCluster(c), data, OrderOf(c, data));
}

bool TCardVolume::InRootDirectory(std::uint32_t c) const {
  // The root directory is the chain from relative cluster 0; if the chain cannot be followed, the
  // cluster counts as outside the root.
  auto chain = fat_.FollowChain(0);
  return chain && std::find(chain->begin(), chain->end(), c) != chain->end();
}

WriteOrder TCardVolume::OrderOf(std::uint32_t c, ConstClusterSpan data) {
  // What no entry on the card reaches yet goes first; a cluster of a directory is placed by what its
  // change does to the entries in it (write_order.h).
  if (fat_.HandedOut(c)) return write_order::kUnreachable;
  ClusterBuffer before{};
  // If the current content cannot be read, the write falls back to the default order.
  if (!cache_.CachedReadCluster(PageOfCluster(c), before)) return write_order::kOther;
  return DirectoryWriteOrder(before, data, InRootDirectory(c) ? 0 : 1);
}

void TCardVolume::Committed() {
  // Once the commit is on the card, the clusters handed out are reachable from its entries and no
  // longer need to go first.
  fat_.ForgetHandedOut();
  ++generation_;
}

FsStatus TCardVolume::WriteFatBack() {
  if (auto mounted = RequireMounted(); !mounted) return mounted;
  ClusterBuffer packed{};
  for (std::size_t i = 0; i < fat_cluster_count_; ++i) {
    // A FAT cluster the operation did not change is neither cached nor rewritten.
    if (!fat_.FatClusterChanged(i)) continue;
    const auto entries = fat_.FatCluster(i);
    for (std::size_t k = 0; k < entries.size(); ++k) StoreLe32(packed.data() + 4 * k, entries[k]);
    // FAT clusters sit at absolute clusters from the indirect FAT, so their pages are not shifted
    // by alloc_offset_. The packed buffer is reused, each entry stored little-endian.
    const int page = static_cast<int>(ifc_table_[i]) * kPagesPerCluster;
    if (auto written = cache_.CachedWriteCluster(page, packed, write_order::kFat); !written) return written;
    // A cluster is marked written only after its cached write succeeds, so a failure leaves it
    // changed and it is stored again on the next call.
    fat_.MarkFatClusterWritten(i);
  }
  return {};
}

FsStatus TCardVolume::StoreLength(std::uint32_t cluster, std::uint16_t offset, std::uint32_t length) {
  ClusterBuffer buffer{};
  if (auto read = CachedRead(cluster, buffer); !read) return read;
  // `offset & 512` picks the cluster's half that holds the entry: any offset from 512 to 1023 puts
  // the length at byte 516. The read-modify-write keeps the other entry intact.
  StoreLe32(buffer.data() + (offset & 512) + kLengthOffset, length);
  return CachedWrite(cluster, buffer);
}

}  // namespace tq::ps2fs
