#pragma once
// The in-memory FAT of a mounted card and the chain operations on it. Changes stay in memory until
// the volume writes the table back through the block cache.
//
// Every walk is bounded by the clusters the card really has: a link beyond them or back to a cluster
// already visited marks the card as corrupt and fails the operation instead of looping or reading
// outside the card.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "core/ps2fs/card_layout.h"
#include "core/ps2fs/fs_error.h"

namespace tq::ps2fs {

class TFatTable {
 public:
  TFatTable();

  // Fills the table with EndOfChain, as before a load: entries never loaded read as in use.
  void Clear();
  // Appends the 128 entries of one FAT page.
  void AppendPage(std::span<const std::uint8_t> page_data);
  // The FAT clusters the superblock names, and the count of relative clusters that exist on the card.
  void SetGeometry(std::uint16_t fat_cluster_count, std::uint32_t cluster_limit);

  std::uint32_t Get(std::uint32_t cluster) const;
  void Set(std::uint32_t cluster, std::uint32_t value);
  std::size_t LoadedEntries() const { return loaded_; }
  std::uint16_t FatClusterCount() const { return fat_cluster_count_; }
  // Relative clusters 0 .. ClusterLimit()-1 exist on the card and are described by the FAT.
  std::uint32_t ClusterLimit() const { return cluster_limit_; }
  // The 256 entries of FAT cluster i, as they are written back.
  std::span<const std::uint32_t> FatCluster(std::size_t i) const;

  // The clusters AllocChain and ExtendChain could still hand out.
  std::uint32_t CountFree() const;
  // A new one-cluster chain: the lowest free entry becomes EndOfChain.
  FsResult<std::uint32_t> AllocChain();
  // Appends the lowest free cluster after `last` and returns it; nothing changes on failure.
  FsResult<std::uint32_t> ExtendChain(std::uint32_t last);
  // Releases a file's chain by clearing bit 31 of each entry. A first cluster with bit 31 set (the
  // "no cluster" of "." and "..") releases nothing. The chain is checked before anything changes.
  FsStatus FreeChain(std::uint32_t first);

  // Which FAT clusters changed since they were last written back (or loaded), so a write-back
  // touches only those.
  bool FatClusterChanged(std::size_t i) const { return i < changed_.size() && changed_[i]; }
  void MarkFatClusterWritten(std::size_t i) {
    if (i < changed_.size()) changed_[i] = false;
  }
  // Clusters handed out by AllocChain or ExtendChain since the load or the last ForgetHandedOut:
  // nothing on the card reaches them yet, so what they hold can be written before anything else.
  bool HandedOut(std::uint32_t cluster) const { return cluster < handed_out_.size() && handed_out_[cluster]; }
  void ForgetHandedOut() { std::fill(handed_out_.begin(), handed_out_.end(), false); }

  // The clusters of the chain that starts at `first`, in order, at most `max_clusters` of them. The
  // chain ends at EndOfChain or at an entry without the in-use bit.
  FsResult<std::vector<std::uint32_t>> FollowChain(
      std::uint32_t first, std::size_t max_clusters = std::numeric_limits<std::size_t>::max()) const;
  // The cluster of the chain from `first` whose entry links to `cluster`; nullopt when none does.
  FsResult<std::optional<std::uint32_t>> FindPredecessor(std::uint32_t first, std::uint32_t cluster) const;

 private:
  FsResult<std::uint32_t> FindFree() const;
  std::size_t AllocatableEnd() const;

  void Changed(std::size_t entry) { changed_[entry / kFatEntriesPerCluster] = true; }

  // Grows with the FAT pages loaded and the geometry, up to kFatTableEntries: a small card touches a
  // small table. Entries beyond it read as EndOfChain.
  std::vector<std::uint32_t> entries_;
  std::vector<bool> changed_;     // per FAT cluster
  std::vector<bool> handed_out_;  // per entry
  std::size_t loaded_ = 0;
  std::uint16_t fat_cluster_count_ = 0;
  std::uint32_t cluster_limit_ = 0;
};

}  // namespace tq::ps2fs
