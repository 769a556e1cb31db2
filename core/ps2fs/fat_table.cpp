/*
 * Keeps the card's file allocation table in memory so the volume can walk, grow and free cluster
 * chains. An entry with the in-use bit links through its masked low bits to the next cluster, and
 * kEndOfChain ends a chain. The expected order is Clear, then AppendPage for each table page in
 * order, then SetGeometry, because cluster_limit_ bounds every walk and allocation and stays 0
 * until SetGeometry sets it. Each change goes through Changed, and each cluster that AllocChain or
 * ExtendChain hands out is flagged in handed_out_. FollowChain is the shared bounded, loop-checked
 * walk that FreeChain and FindPredecessor build on.
 */
#include "core/ps2fs/fat_table.h"

#include <algorithm>
#include <string>

namespace tq::ps2fs {
using namespace layout;

namespace {

bool InUse(std::uint32_t value) { return (value & kInUseBit) != 0; }

}  // namespace

TFatTable::TFatTable() : changed_(kMaxFatClusters, false), handed_out_(kFatTableEntries, false) {
  // Reserved, not filled: only the pages a card's table uses are ever touched.
  entries_.reserve(kFatTableEntries);
}

// Resets the table to its freshly built state, so no stale entries, changed flags or geometry
// carry over to the next card.
void TFatTable::Clear() {
  entries_.clear();
  std::fill(changed_.begin(), changed_.end(), false);
  ForgetHandedOut();
  loaded_ = 0;
  fat_cluster_count_ = 0;
  cluster_limit_ = 0;
}

void TFatTable::AppendPage(std::span<const std::uint8_t> page_data) {
  // Each entry is 4 little-endian bytes; a page past kFatTableEntries adds nothing, and a trailing
  // partial entry is dropped.
  const std::size_t count = std::min(page_data.size() / 4, kFatTableEntries - loaded_);
  // Never shrinks: if SetGeometry already padded the table, the loaded page overwrites padding in
  // place.
  entries_.resize(std::max(entries_.size(), loaded_ + count), kEndOfChain);
  for (std::size_t i = 0; i < count; ++i) entries_[loaded_ + i] = LoadLe32(page_data.data() + 4 * i);
  loaded_ += count;
}

void TFatTable::SetGeometry(std::uint16_t fat_cluster_count, std::uint32_t cluster_limit) {
  fat_cluster_count_ = fat_cluster_count;
  cluster_limit_ = std::min<std::uint32_t>(cluster_limit, static_cast<std::uint32_t>(kFatTableEntries));
  // Every entry the FAT clusters or the card's clusters reach; those never loaded read as in use.
  const std::size_t reached = std::max<std::size_t>(static_cast<std::size_t>(fat_cluster_count) * kFatEntriesPerCluster,
                                                    cluster_limit_);
  entries_.resize(std::max(entries_.size(), std::min(reached, kFatTableEntries)), kEndOfChain);
}

std::uint32_t TFatTable::Get(std::uint32_t cluster) const {
  // Clusters outside the table read as end of chain, so a walk stops there instead of indexing
  // past the vector.
  return cluster < entries_.size() ? entries_[cluster] : kEndOfChain;
}

void TFatTable::Set(std::uint32_t cluster, std::uint32_t value) {
  // Writing an unchanged value does not call Changed.
  if (cluster >= entries_.size() || entries_[cluster] == value) return;
  entries_[cluster] = value;
  Changed(cluster);
}

std::span<const std::uint32_t> TFatTable::FatCluster(std::size_t i) const {
  return std::span<const std::uint32_t>(entries_).subspan(i * kFatEntriesPerCluster, kFatEntriesPerCluster);
}

std::size_t TFatTable::AllocatableEnd() const {
  // The last entry of the FAT is never handed out, nor any cluster beyond the end of the card.
  const std::size_t fat_entries = static_cast<std::size_t>(fat_cluster_count_) * kFatEntriesPerCluster;
  // With no FAT clusters set the end is 0, so CountFree returns 0 and FindFree reports a full
  // card.
  return std::min<std::size_t>(fat_entries == 0 ? 0 : fat_entries - 1, cluster_limit_);
}

std::uint32_t TFatTable::CountFree() const {
  const std::size_t end = AllocatableEnd();
  return static_cast<std::uint32_t>(
      std::count_if(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(std::min(end, entries_.size())),
                    [](std::uint32_t value) { return !InUse(value); }));
}

FsResult<std::uint32_t> TFatTable::FindFree() const {
  const std::size_t end = AllocatableEnd();
  for (std::size_t c = 0; c < end; ++c) {
    // Takes the lowest-numbered free cluster, so the result depends only on the table's contents.
    if (!InUse(entries_[c])) return static_cast<std::uint32_t>(c);
  }
  return Fail(FsError::CardFull, "The memory card is full: no free cluster is left. Delete a saver to make room.");
}

FsResult<std::uint32_t> TFatTable::AllocChain() {
  auto found = FindFree();
  if (!found) return found;
  entries_[*found] = kEndOfChain;
  Changed(*found);
  // Flagged so callers can tell a cluster made during the current operation, which nothing on the
  // card reaches yet, from one already on the card.
  handed_out_[*found] = true;
  return found;
}

FsResult<std::uint32_t> TFatTable::ExtendChain(std::uint32_t last) {
  if (last >= cluster_limit_) {
    return Fail(FsError::Corrupt, "A chain on the card ends at cluster " + std::to_string(last) +
                                      ", which lies outside the card; the card's file system is damaged.");
  }
  auto found = FindFree();
  if (!found) return found;
  // The old last cluster gains a link with the in-use bit, and the new cluster becomes the chain's
  // end.
  entries_[last] = *found | kInUseBit;
  entries_[*found] = kEndOfChain;
  Changed(last);
  Changed(*found);
  handed_out_[*found] = true;
  return found;
}

FsStatus TFatTable::FreeChain(std::uint32_t first) {
  if (InUse(first)) return {};
  auto chain = FollowChain(first);
  if (!chain) return chain.failure();
  for (std::uint32_t c : *chain) {
    // Only the in-use bit is cleared, so each freed entry keeps its link value.
    entries_[c] &= ~kInUseBit;
    Changed(c);
  }
  return {};
}

FsResult<std::vector<std::uint32_t>> TFatTable::FollowChain(std::uint32_t first, std::size_t max_clusters) const {
  auto outside = [](std::uint32_t from, std::uint32_t to) {
    return Fail(FsError::Corrupt, "Cluster " + std::to_string(from) + " links to cluster " + std::to_string(to) +
                                      ", which lies outside the card; the card's file system is damaged.");
  };
  if (first >= cluster_limit_) {
    return Fail(FsError::Corrupt, "A chain starts at cluster " + std::to_string(first) +
                                      ", which lies outside the card; the card's file system is damaged.");
  }
  std::vector<std::uint32_t> chain;
  // Every visited cluster is below cluster_limit_, so a chain repeating any cluster is caught
  // before it exceeds cluster_limit_ steps.
  std::vector<bool> visited(cluster_limit_, false);
  std::uint32_t current = first;
  while (chain.size() < max_clusters) {
    chain.push_back(current);
    visited[current] = true;
    const std::uint32_t value = entries_[current];
    // The cluster whose entry ends the walk is still part of the returned chain.
    if (value == kEndOfChain || !InUse(value)) break;
    const std::uint32_t next = value & kLinkMask;
    if (next >= cluster_limit_) return outside(current, next);
    if (visited[next]) {
      return Fail(FsError::Corrupt, "The chain through cluster " + std::to_string(current) +
                                        " loops back to cluster " + std::to_string(next) +
                                        "; the card's file system is damaged.");
    }
    current = next;
  }
  return chain;
}

FsResult<std::optional<std::uint32_t>> TFatTable::FindPredecessor(std::uint32_t first, std::uint32_t cluster) const {
  auto chain = FollowChain(first);
  if (!chain) return chain.failure();
  for (std::uint32_t c : *chain) {
    const std::uint32_t value = entries_[c];
    // Returns nothing when the cluster is the chain's first or is not in the chain at all.
    if (value != kEndOfChain && InUse(value) && (value & kLinkMask) == cluster) {
      return std::optional<std::uint32_t>(c);
    }
  }
  return std::optional<std::uint32_t>();
}

}  // namespace tq::ps2fs
