#include "core/ps2fs/card_volume.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tq::ps2fs {
using namespace layout;

namespace {

std::uint16_t ModeOf(EntryBytes entry) { return LoadLe16(entry.data()); }
bool Exists(EntryBytes entry) { return (ModeOf(entry) & kModeExists) != 0; }
bool FirstWordIs(EntryBytes entry, std::uint8_t fill) {
  return std::all_of(entry.begin(), entry.begin() + 4, [fill](std::uint8_t b) { return b == fill; });
}
std::string NameOf(EntryBytes entry) {
  const char* name = reinterpret_cast<const char*>(entry.data() + kNameOffset);
  return std::string(name, strnlen(name, kMaxNameChars));
}
bool IsAbsentSlot(EntryBytes entry) {
  const std::uint16_t mode = ModeOf(entry);
  return mode != 0x0000 && mode != 0xFFFF && !Exists(entry) && LoadLe16(entry.data() + 2) == 0;
}
bool AttributesZero(EntryBytes entry) {
  return std::all_of(entry.begin() + kAttributesOffset, entry.begin() + kNameOffset,
                     [](std::uint8_t b) { return b == 0; });
}
EntryBytes SlotOf(std::span<const std::uint8_t, kClusterBytes> cluster, std::uint16_t offset) {
  return EntryBytes(cluster.data() + (offset & kEntryBytes), kEntryBytes);
}

}  // namespace

bool ParseEntryBytes(EntryBytes entry, TfileIP& record) {
  record.entryHead.fill(0);
  if (LoadLe16(entry.data() + 2) != 0) return false;
  const std::uint16_t mode = ModeOf(entry);
  if (mode == 0x0000 || mode == 0xFFFF) return false;
  std::copy_n(entry.begin(), record.entryHead.size(), record.entryHead.begin());
  record.name = NameOf(entry);
  if (!Exists(entry)) {
    // A deleted entry still occupies its slot; what it was is no longer trusted.
    record.absent = true;
    return true;
  }
  record.absent = false;
  if (!record.name.empty() && record.name[0] == '.') {
    record.isDir = true;
    record.firstCluster = kNoCluster;
  } else {
    record.isDir = (mode & kModeDirectory) != 0;
    record.firstCluster = LoadLe32(entry.data() + kFirstClusterOffset);
  }
  return true;
}

bool IsLiveSlot(EntryBytes entry) { return Exists(entry) && !FirstWordIs(entry, 0xFF); }

bool IsFreeSlot(EntryBytes entry) {
  const bool blank = FirstWordIs(entry, 0xFF) || FirstWordIs(entry, 0x00);
  if (blank) return true;
  if (!IsAbsentSlot(entry)) return false;
  const std::string name = NameOf(entry);
  return name != "." && name != "..";
}

bool IsDeadSlot(EntryBytes entry) { return !Exists(entry) || FirstWordIs(entry, 0xFF); }

EntryBytes TCardVolume::CursorEntry() const { return SlotOf(cluster_, cursor_offset_); }

bool TCardVolume::ParseEntry(TfileIP& record) const { return ParseEntryBytes(CursorEntry(), record); }

FsStatus TCardVolume::Advance() {
  const std::uint16_t offset = cursor_offset_;
  cursor_offset_ = static_cast<std::uint16_t>((offset + kEntryBytes) % kClusterBytes);
  if (cursor_offset_ != 0) return {};
  const std::uint32_t value = fat_.Get(cursor_cluster_);
  if (value == kEndOfChain || (value & kInUseBit) == 0) {
    cursor_cluster_ = kNoCluster;
    return {};
  }
  const std::uint32_t next = value & kLinkMask;
  if (auto in_card = CheckCluster(next, "the next cluster of a directory"); !in_card) return in_card;
  if (++visited_ > fat_.ClusterLimit()) {
    return Fail(FsError::Corrupt, "A directory's cluster chain loops at cluster " + std::to_string(next) +
                                      "; the card's file system is damaged.");
  }
  cursor_cluster_ = next;
  return {};
}

FsResult<bool> TCardVolume::ReadFirstEntry(TfileIP& record) {
  if (auto mounted = RequireMounted(); !mounted) return mounted.failure();
  if (cursor_cluster_ == kNoCluster) {
    more_ = false;
    return false;
  }
  if (auto in_card = CheckCluster(cursor_cluster_, "a directory cluster"); !in_card) return in_card.failure();
  // A listing stops once it has seen the directory's length in entries, and a looping chain repeats
  // its entries: the repeats would make up the length and hide the entries the loop cut off. So the
  // whole chain is checked before the walk starts.
  if (auto chain = fat_.FollowChain(cursor_cluster_); !chain) return chain.failure();
  const std::uint32_t value = fat_.Get(cursor_cluster_);
  more_ = !(value == kEndOfChain && cursor_offset_ != 0);
  if ((value & kInUseBit) == 0) return false;
  if (auto read = LoadCursorCluster(); !read) return read.failure();

  dot_ = {cursor_cluster_, cursor_offset_};
  record.dotCluster = cursor_cluster_;
  record.dotOffset = cursor_offset_;
  record.parentEntryCluster = parent_entry_.cluster;
  record.parentEntryOffset = parent_entry_.offset;
  record.entryCluster = cursor_cluster_;
  record.entryOffset = cursor_offset_;
  const bool parsed = ParseEntry(record);
  if (auto advanced = Advance(); !advanced) return advanced.failure();
  record.nextCluster = cursor_cluster_;
  record.nextOffset = cursor_offset_;
  return parsed;
}

FsResult<bool> TCardVolume::ReadNextEntry(TfileIP& record) {
  if (auto mounted = RequireMounted(); !mounted) return mounted.failure();
  if (!more_ || cursor_cluster_ == kNoCluster) {
    more_ = false;
    return false;
  }
  if (auto in_card = CheckCluster(cursor_cluster_, "a directory cluster"); !in_card) return in_card.failure();
  const std::uint32_t value = fat_.Get(cursor_cluster_);
  if (value == kEndOfChain) {
    more_ = cursor_offset_ == 0;
  } else {
    more_ = (value & kInUseBit) != 0 || cursor_offset_ == 0;
  }
  if (cursor_offset_ == 0) {
    if (auto read = LoadCursorCluster(); !read) return read.failure();
  }
  record.entryCluster = cursor_cluster_;
  record.entryOffset = cursor_offset_;
  // An entry with attributes set is not one this system understands; the listing stops there.
  const bool parsed = ParseEntry(record) && AttributesZero(CursorEntry());
  if (parsed && record.isDir && !record.absent && record.name == ".") dot_ = {cursor_cluster_, cursor_offset_};
  record.dotCluster = dot_.cluster;
  record.dotOffset = dot_.offset;
  record.parentEntryCluster = parent_entry_.cluster;
  record.parentEntryOffset = parent_entry_.offset;
  if (auto advanced = Advance(); !advanced) return advanced.failure();
  record.nextCluster = cursor_cluster_;
  record.nextOffset = cursor_offset_;
  return parsed;
}

FsResult<bool> TCardVolume::EnterDir(const TfileIP& record) {
  if (auto mounted = RequireMounted(); !mounted) return mounted.failure();
  if (record.firstCluster == kNoCluster || record.entryCluster == kNoCluster) return false;
  if (auto in_card = CheckCluster(record.firstCluster, "a directory's first cluster"); !in_card) {
    return in_card.failure();
  }
  cursor_cluster_ = record.firstCluster;
  cursor_offset_ = 0;
  dot_ = {record.firstCluster, 0};
  parent_entry_ = {record.entryCluster, record.entryOffset};
  visited_ = 1;
  return true;
}

FsStatus TCardVolume::PushDir(const TfileIP& record) {
  if (stack_.size() >= kMaxDirDepth) {
    return Fail(FsError::Corrupt, "Directories on the card nest deeper than " + std::to_string(kMaxDirDepth) +
                                      " levels; the card's file system is damaged.");
  }
  stack_.push_back({record, more_, visited_, loaded_, generation_, cluster_});
  return {};
}

FsStatus TCardVolume::PopDir(TfileIP& record) {
  if (stack_.empty()) return {};
  SavedDir saved = std::move(stack_.back());
  stack_.pop_back();
  record = std::move(saved.record);
  more_ = saved.more;
  visited_ = saved.visited;
  cursor_cluster_ = record.nextCluster;
  cursor_offset_ = record.nextOffset;
  dot_ = {record.dotCluster, record.dotOffset};
  // At a cluster's first slot the next ReadNextEntry reads the cluster anyway.
  if (cursor_cluster_ == kNoCluster || cursor_offset_ == 0) return {};
  if (saved.loaded == cursor_cluster_ && saved.generation == generation_) {
    cluster_ = saved.cluster;
    loaded_ = saved.loaded;
    return {};
  }
  return LoadCursorCluster();
}

FsStatus TCardVolume::LoadCursorCluster() {
  loaded_ = kNoCluster;
  if (auto read = ReadCluster(cursor_cluster_, cluster_); !read) return read;
  loaded_ = cursor_cluster_;
  return {};
}

FsResult<DirContext> TCardVolume::ContextOf(const TfileIP& context) const {
  DirContext directory;
  if (context.isDir && !context.IsDotEntry()) {
    directory = {context.firstCluster, context.entryCluster, context.entryOffset};
  } else {
    directory = {context.dotCluster, context.parentEntryCluster, context.parentEntryOffset};
  }
  if (directory.firstCluster == kNoCluster) {
    return Fail(FsError::WrongEntry, "The entry \"" + context.name + "\" does not name a directory.");
  }
  return directory;
}

FsResult<std::uint32_t> TCardVolume::StoredLength(const DirContext& directory) {
  ClusterBuffer holder{};
  if (auto read = CachedRead(directory.lengthCluster, holder); !read) return read.failure();
  return LoadLe32(holder.data() + (directory.lengthOffset & kEntryBytes) + kLengthOffset);
}

FsResult<FreeSlot> TCardVolume::FindFreeSlot(const TfileIP& context, ClusterSpan buffer,
                                             std::optional<std::uint64_t> clusters_after) {
  if (auto mounted = RequireMounted(); !mounted) return mounted.failure();
  auto directory = ContextOf(context);
  if (!directory) return directory.failure();
  auto chain = fat_.FollowChain(directory->firstCluster);
  if (!chain) return chain.failure();
  auto length = StoredLength(*directory);
  if (!length) return length.failure();

  // Slots past the length are where a write that grew the folder and was cut before its length
  // leaves its entry. Such an entry is not part of the folder, yet what it reaches may be in use:
  // writing beside it would let the next length take it in, sharing clusters with the new entry.
  std::optional<FreeSlot> free;
  std::uint32_t in_buffer = kNoCluster;
  std::uint32_t index = 0;
  for (std::uint32_t cluster : *chain) {
    const bool past_length_here = index + 2 > *length;
    if (free && !past_length_here) {
      index += 2;
      continue;
    }
    if (auto read = CachedRead(cluster, buffer); !read) return read.failure();
    in_buffer = cluster;
    for (std::uint16_t offset : {std::uint16_t{0}, static_cast<std::uint16_t>(kEntryBytes)}) {
      const EntryBytes slot = SlotOf(buffer, offset);
      if (index >= *length && IsLiveSlot(slot)) {
        return Fail(FsError::Corrupt, "The folder the new entry belongs in holds an entry past its length of " +
                                          std::to_string(*length) +
                                          " entries, left by a write that was cut short; nothing was written. "
                                          "Check the card's file system before writing to this folder.");
      }
      if (!free && IsFreeSlot(slot)) free = FreeSlot{cluster, offset, index};
      ++index;
    }
  }
  if (free && free->cluster != in_buffer) {
    if (auto read = CachedRead(free->cluster, buffer); !read) return read.failure();
  }
  if (free && free->index < *length) return *free;
  return CountSlotFirst(*directory, free, chain->back(), index, *length, clusters_after, buffer);
}

FsResult<FreeSlot> TCardVolume::CountSlotFirst(const DirContext& directory, std::optional<FreeSlot> slot,
                                               std::uint32_t last_cluster, std::uint32_t slots_in_chain,
                                               std::uint32_t length, std::optional<std::uint64_t> clusters_after,
                                               ClusterSpan buffer) {
  // A folder made in this operation is reached by nothing until the operation's commit: its slots
  // and its length go with the rest of it.
  const bool on_card = !fat_.HandedOut(directory.firstCluster);
  if (!clusters_after || !on_card || !cache_.CommitOrder().empty()) {
    if (slot) return *slot;
    auto added = fat_.ExtendChain(last_cluster);
    if (!added) return added.failure();
    if (auto read = CachedRead(*added, buffer); !read) return read.failure();
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    return FreeSlot{*added, 0, slots_in_chain};
  }
  // The new entry's slot lies past the folder's length. Writing the entry and then the length would
  // leave, after a cut between the two, a live entry the folder does not count: not part of the
  // folder, yet holding clusters. So the slot is made part of the folder first, in a commit of its
  // own that writes no entry: the slot emptied (zero-filled, as the console makes a folder's new
  // cluster; a new cluster is added first when the chain has no slot left), the FAT link to a new
  // cluster, then the length that counts the slot. A cut inside it leaves at most an empty cluster
  // past the length. The entry then goes into a slot the folder counts: a rewrite of one block,
  // which the backup blocks make whole.
  // An operation that would not fit changes nothing, this commit included.
  const std::uint64_t needed = *clusters_after + (slot ? 0 : 1);
  if (fat_.CountFree() < needed) {
    return Fail(FsError::CardFull, "The memory card is full: " + std::to_string(needed) + " free clusters are needed, " +
                                       std::to_string(fat_.CountFree()) + " are left. Delete a saver to make room.");
  }
  if (!slot) {
    auto added = fat_.ExtendChain(last_cluster);
    if (!added) return added.failure();
    std::fill(buffer.begin(), buffer.end(), 0);
    slot = FreeSlot{*added, 0, slots_in_chain};
  } else {
    std::fill_n(buffer.begin() + slot->offset, kEntryBytes, 0);
  }
  // Counted by nothing yet, so it goes before the FAT and the length.
  if (auto written = cache_.CachedWriteCluster(PageOfCluster(slot->cluster), buffer, write_order::kUnreachable);
      !written) {
    return written.failure();
  }
  if (auto stored = WriteFatBack(); !stored) return stored.failure();
  if (auto counted = StoreLength(directory.lengthCluster, directory.lengthOffset, std::max(length, slot->index + 1));
      !counted) {
    return counted.failure();
  }
  if (auto committed = Commit(); !committed) return committed.failure();
  return *slot;
}

FsResult<FreeSlot> TCardVolume::SlotOfEntry(const TfileIP& record) {
  if (auto mounted = RequireMounted(); !mounted) return mounted.failure();
  auto chain = fat_.FollowChain(record.dotCluster);
  if (!chain) return chain.failure();
  const auto at = std::find(chain->begin(), chain->end(), record.entryCluster);
  if (at == chain->end()) {
    return Fail(FsError::Corrupt, "The entry \"" + record.name + "\" lies in cluster " +
                                      std::to_string(record.entryCluster) +
                                      ", which its directory's chain does not hold; the card's file system is damaged.");
  }
  const auto position = static_cast<std::uint32_t>(at - chain->begin());
  const std::uint16_t offset = (record.entryOffset & kEntryBytes) != 0 ? kEntryBytes : 0;
  return FreeSlot{record.entryCluster, offset, position * 2 + (offset != 0 ? 1u : 0u)};
}

FsResult<std::uint32_t> TCardVolume::CountEntries(const TfileIP& context) {
  auto directory = ContextOf(context);
  if (!directory) return directory.failure();
  return CountEntriesFrom(directory->firstCluster);
}

FsResult<std::uint32_t> TCardVolume::CountEntriesFrom(std::uint32_t first_cluster) {
  if (auto mounted = RequireMounted(); !mounted) return mounted.failure();
  auto chain = fat_.FollowChain(first_cluster);
  if (!chain) return chain.failure();
  ClusterBuffer buffer{};
  std::uint32_t count = 0;
  bool first_live = false;
  bool second_live = false;
  for (std::uint32_t cluster : *chain) {
    if (auto read = CachedRead(cluster, buffer); !read) return read.failure();
    count += 2;
    first_live = IsLiveSlot(SlotOf(buffer, 0));
    second_live = IsLiveSlot(SlotOf(buffer, kEntryBytes));
  }
  // A last cluster half used counts its one slot; deleted entries in earlier slots count as slots.
  if (first_live && !second_live) --count;
  return count;
}

FsStatus TCardVolume::RemoveEntry(const TfileIP& record) {
  if (auto mounted = RequireMounted(); !mounted) return mounted;
  if (auto in_card = CheckCluster(record.entryCluster, "an entry's cluster"); !in_card) return in_card;
  if (record.isDir && record.IsDotEntry()) {
    fat_.Set(record.entryCluster, fat_.Get(record.entryCluster) & ~kInUseBit);
    return {};
  }
  ClusterBuffer buffer{};
  if (auto read = CachedRead(record.entryCluster, buffer); !read) return read;
  buffer[(record.entryOffset & kEntryBytes) + 1] &= static_cast<std::uint8_t>(~(kModeExists >> 8));
  if (auto written = CachedWrite(record.entryCluster, buffer); !written) return written;
  if (!record.isDir) {
    if (auto freed = fat_.FreeChain(record.firstCluster); !freed) return freed;
  }
  if (auto unlinked = UnlinkDirCluster(record, buffer); !unlinked) return unlinked;
  if (!record.isDir) return WriteFatBack();
  return {};
}

FsStatus TCardVolume::UnlinkDirCluster(const TfileIP& record, ConstClusterSpan content) {
  if (!IsDeadSlot(SlotOf(content, 0)) || !IsDeadSlot(SlotOf(content, kEntryBytes))) return {};
  const std::uint32_t cluster = record.entryCluster;
  // A directory's first cluster belongs to the directory's own entry in its parent and is released
  // with it, never unlinked from its own chain.
  if (cluster == record.dotCluster) return {};
  auto predecessor = fat_.FindPredecessor(record.dotCluster, cluster);
  if (!predecessor) return predecessor.failure();
  const std::uint32_t value = fat_.Get(cluster);
  if (value == kEndOfChain) {
    if (*predecessor) fat_.Set(**predecessor, kEndOfChain);
    fat_.Set(cluster, kFreeEntry);
  } else if (*predecessor) {
    fat_.Set(**predecessor, value);
    fat_.Set(cluster, kFreeEntry);
  } else {
    // A broken chain: the cluster is still released, the chain is left as it is.
    fat_.Set(cluster, value & ~kInUseBit);
  }
  return {};
}

}  // namespace tq::ps2fs
