#pragma once
// The write-back cache of erase blocks. Every change to the card collects here, block by block, in
// the cache file "~RO2D.tmp" of the working folder; the commit erases and programs each cached block
// once. A block holds page records back to back; a page of a slot is either current (read from the
// card or written by the file system) or still to be fetched from the card before the commit. The
// file is made when the first block is cached and grows by the slots used, so a command that only
// reads the card never makes it.

#include <array>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/link/card_access.h"
#include "core/ps2fs/backup_blocks.h"
#include "core/ps2fs/card_layout.h"
#include "core/ps2fs/fs_error.h"
#include "core/ps2fs/write_order.h"

namespace tq::ps2fs {

class TBlockCache {
 public:
  static constexpr const char* kFileName = "~RO2D.tmp";
  // The fewest slots; an open card gets one slot for each of its blocks the adapter can address, so
  // an operation never touches more blocks than the cache holds.
  static constexpr std::size_t kMinSlots = 1024;  // an 8 MB card has exactly 1024 blocks
  static constexpr int kMaxPagesPerBlock = 64;
  // Page states of a slot.
  static constexpr std::uint8_t kPageCurrent = 17;
  static constexpr std::uint8_t kPageMissing = 255;

  explicit TBlockCache(link::TCardAccess& access);
  ~TBlockCache();
  TBlockCache(const TBlockCache&) = delete;
  TBlockCache& operator=(const TBlockCache&) = delete;

  // Takes "~RO2D.tmp" in `work_folder` (which ends in a separator) as the cache file and empties the
  // cache. The file is opened, or made, when the first block is cached; a folder it cannot be made
  // in fails here.
  FsStatus Open(const std::string& work_folder);
  void Close();
  const std::string& path() const { return path_; }

  // The mounted card's backup blocks: with them, the commit rewrites each block through them so that
  // a cut is repaired at the next mount; without them (no card mounted, or a card whose superblock
  // names none that can be used) blocks are rewritten in place. Kept across Reset.
  void UseBackupBlocks(std::optional<BackupBlocks> backup) { backup_ = backup; }
  const std::optional<BackupBlocks>& Backup() const { return backup_; }

  // Empties the cache; the block size and the number of slots follow the open card (1024 slots of
  // 16-page blocks when none is open).
  void Reset();

  // A cluster addressed by its first page, through the cache. A write says where its block goes in
  // the commit (write_order.h); a write that leaves the cluster as the card holds it changes nothing.
  FsStatus CachedReadCluster(int page, std::span<std::uint8_t, layout::kClusterBytes> out);
  FsStatus CachedWriteCluster(int page, std::span<const std::uint8_t, layout::kClusterBytes> data,
                              WriteOrder order = write_order::kOther);

  // Commit in steps, for a caller that reports progress: fetch the pages a changed slot still lacks,
  // then write the slots CommitOrder names, in that order. CommitCache does all of it and empties
  // the cache.
  FsStatus CompletePages();
  // The slots whose blocks differ from the card, in the order they must reach it.
  std::vector<std::size_t> CommitOrder() const;
  FsStatus WriteSlot(std::size_t slot);
  FsStatus CommitCache();

  std::size_t SlotCount() const { return slot_count_; }
  std::size_t SlotCapacity() const { return slot_capacity_; }
  int BlockBytes() const { return block_bytes_; }
  int PagesPerBlock() const { return block_bytes_ / static_cast<int>(link::kPageRecordBytes); }
  std::uint16_t SlotBlock(std::size_t slot) const { return slot_table_[slot]; }
  std::uint8_t PageState(std::size_t slot, int page_in_block) const {
    return page_state_[slot * kMaxPagesPerBlock + static_cast<std::size_t>(page_in_block)];
  }
  bool SlotChanged(std::size_t slot) const;

 private:
  off_t SlotOffset(std::size_t slot) const { return static_cast<off_t>(slot) * block_bytes_; }
  int BlockOf(int page) const;
  int PageInBlock(int page) const;
  std::optional<std::size_t> FindSlot(int block) const;
  FsStatus SlotAvailable() const;
  FsStatus AddSlot(int block, std::uint8_t state);
  // Brings slot into the block buffer; the buffer keeps the last slot loaded or added, kept equal to
  // the file by WriteRecord, so work within one block reads the file once.
  FsStatus ReadSlot(std::size_t slot);
  FsStatus WriteRecord(std::size_t slot, int page_in_block, const link::PageRecord& record);
  FsStatus FetchPage(int page, link::PageRecord& record);
  FsStatus FileFailure(const char* what);
  // Opens the cache file for a first slot, making it (empty) when it is missing.
  FsStatus OpenFile();
  void SetPageState(std::size_t slot, int page_in_block, std::uint8_t state) {
    page_state_[slot * kMaxPagesPerBlock + static_cast<std::size_t>(page_in_block)] = state;
  }
  std::uint8_t* PageIn(int page_in_block) {
    return block_.data() + static_cast<std::size_t>(page_in_block) * link::kPageRecordBytes;
  }

  static constexpr WriteOrder kNoWriteYet = 0xFFFF;

  link::TCardAccess& access_;
  std::string path_;
  int fd_ = -1;
  bool usable_ = false;  // Open found the file or a folder it can be made in
  std::vector<std::uint8_t> block_;       // one erase block of page records
  // Per slot in use (they grow as slots are added, so a small operation touches small tables):
  std::vector<std::uint8_t> page_state_;    // kMaxPagesPerBlock bytes a slot
  std::vector<std::uint8_t> page_changed_;  // the same, 1 where the page may differ from the card
  std::vector<WriteOrder> slot_order_;
  std::vector<std::uint16_t> slot_table_;  // first page of the block each slot holds
  std::size_t slot_capacity_ = kMinSlots;
  std::size_t slot_count_ = 0;
  std::size_t last_slot_ = 0;
  bool block_holds_last_slot_ = false;
  int block_bytes_ = link::kDefaultBlockBytes;
  std::optional<BackupBlocks> backup_;
};

}  // namespace tq::ps2fs
