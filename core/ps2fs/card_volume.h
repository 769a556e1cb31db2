#pragma once
// The mounted PS2 memory card: superblock, indirect FAT and FAT in memory, the directory cursor and
// stack, and the file operations built on them. Reads for listings and exports go straight to the
// card; every change goes through the block cache and reaches the card at the next commit.

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/link/card_access.h"
#include "core/ps2fs/block_cache.h"
#include "core/ps2fs/card_layout.h"
#include "core/ps2fs/fat_table.h"
#include "core/ps2fs/fs_error.h"
#include "core/ps2fs/tfileip.h"
#include "core/ps2fs/write_order.h"

namespace tq::ps2fs {

using ClusterBuffer = std::array<std::uint8_t, layout::kClusterBytes>;
using ClusterSpan = std::span<std::uint8_t, layout::kClusterBytes>;
using ConstClusterSpan = std::span<const std::uint8_t, layout::kClusterBytes>;
using EntryBytes = std::span<const std::uint8_t, layout::kEntryBytes>;
using EntryHeaderBytes = std::array<std::uint8_t, layout::kEntryBytes>;

// Decodes one 512-byte entry into `record`. False for a slot marked unused. A deleted entry keeps the
// `isDir` and `firstCluster` of the entry previously read into the same record.
bool ParseEntryBytes(EntryBytes entry, TfileIP& record);

// Slot classes of the directory operations.
bool IsLiveSlot(EntryBytes entry);      // exists, and not erased flash
bool IsFreeSlot(EntryBytes entry);      // a deleted entry other than "." / "..", or a blank slot
bool IsDeadSlot(EntryBytes entry);      // nothing lives here any more

// Where a new entry goes in a directory.
struct FreeSlot {
  std::uint32_t cluster = 0;
  std::uint16_t offset = 0;
  std::uint32_t index = 0;  // slots counted from the directory's "."
};

// The directory a context record names, and the entry that holds that directory's length. A record
// of a directory (the root record included) names the directory it describes, whose length lies in
// its own entry; a record of a file, ".", or ".." names the directory holding it, whose length lies
// in the entry the record calls its parent entry.
struct DirContext {
  std::uint32_t firstCluster = 0;
  std::uint32_t lengthCluster = 0;
  std::uint16_t lengthOffset = 0;
};

// What a saver stream (a ".psu" layout) needs on the card past its directory's first cluster: the
// directory's further clusters and every file's, from its headers, leaving the stream where it was.
// None when the stream cannot be looked ahead in, or a header is one the import refuses, or the
// stream ends before its headers say.
std::optional<std::uint64_t> ClustersAfterSaverDirectory(std::istream& in);

class TCardVolume {
 public:
  static constexpr std::size_t kMaxDirDepth = 64;

  TCardVolume(link::TCardAccess& access, TBlockCache& cache);

  // ---- Mount and clusters -----------------------------------------------------------------------
  // Opens the card, checks the superblock and loads the indirect FAT and the FAT. Resets the
  // directory cursor and stack and empties the block cache. The card stays open afterwards.
  FsStatus MountCard();
  bool Mounted() const { return mounted_; }
  // Changes with every mount and every commit: equal values mean the card was not touched between.
  std::uint64_t Generation() const { return generation_; }
  // What the last successful mount found odd but could read (mount_warnings.h); empty for a card
  // as a console formats it.
  const std::vector<std::string>& MountWarnings() const { return warnings_; }
  // Forgets the mounted state, as when the component is finalised; the card is closed if open.
  void Unmount();

  // Relative cluster `c` straight from the card (as last committed).
  FsStatus ReadCluster(std::uint32_t c, ClusterSpan out);
  // Relative cluster `c` through the block cache (with the changes not yet committed).
  FsStatus CachedRead(std::uint32_t c, ClusterSpan out);
  FsStatus CachedWrite(std::uint32_t c, ConstClusterSpan data);
  // Stores the FAT clusters changed since they were last stored through the cache.
  FsStatus WriteFatBack();
  // Tells the volume that the cache reached the card: the clusters handed out so far are reachable
  // from the card's entries from now on.
  void Committed();
  // Commits the cache without progress, then the above.
  FsStatus Commit();
  // Writes `length` into the length field of the entry at (cluster, offset), through the cache.
  FsStatus StoreLength(std::uint32_t cluster, std::uint16_t offset, std::uint32_t length);

  int PageOfCluster(std::uint32_t c) const { return static_cast<int>((c + alloc_offset_) * layout::kPagesPerCluster); }
  std::uint16_t FatClusterCount() const { return fat_cluster_count_; }
  int IfcPage() const { return ifc_page_; }
  std::uint32_t AllocOffset() const { return alloc_offset_; }
  const std::array<std::uint32_t, layout::kIfcTableEntries>& IfcTable() const { return ifc_table_; }
  TFatTable& Fat() { return fat_; }
  const TFatTable& Fat() const { return fat_; }
  TBlockCache& Cache() { return cache_; }

  // ---- Directories ------------------------------------------------------------------------------
  // Decodes the entry under the cursor.
  bool ParseEntry(TfileIP& record) const;
  // A listing: ReadFirstEntry (the directory's "."), then ReadNextEntry until it gives false. A false
  // value ends the listing; a failure means the card could not be read or is damaged.
  FsResult<bool> ReadFirstEntry(TfileIP& record);
  FsResult<bool> ReadNextEntry(TfileIP& record);
  // Points the cursor at the directory the record describes; false for "." and "..".
  FsResult<bool> EnterDir(const TfileIP& record);
  FsStatus PushDir(const TfileIP& record);
  FsStatus PopDir(TfileIP& record);
  std::size_t DirDepth() const { return stack_.size(); }
  // Forgets the directories saved above `depth`, as after an operation that failed inside them.
  void DropDirsAbove(std::size_t depth) {
    if (stack_.size() > depth) stack_.resize(depth);
  }

  FsResult<DirContext> ContextOf(const TfileIP& context) const;
  // The first slot free for a new entry in the context's directory, or a new cluster appended to it.
  // `buffer` returns the content of the slot's cluster. Refused when a live entry lies past the
  // directory's length (a cut write left it; the check reports it). A directory already on the card
  // comes to count a slot past its length in a commit of its own, so call it before the operation
  // caches anything else.
  // `clusters_after` is what the rest of the operation will allocate, for a caller that knows its
  // input to be whole: only then, and when the card has that much free, may a slot be prepared in a
  // commit of its own; without it the slot and the folder's growth wait for the operation's commit.
  FsResult<FreeSlot> FindFreeSlot(const TfileIP& context, ClusterSpan buffer,
                                  std::optional<std::uint64_t> clusters_after = std::nullopt);
  // The length stored in the directory's own entry, through the cache.
  FsResult<std::uint32_t> StoredLength(const DirContext& directory);
  // The slot count stored as a directory's length.
  FsResult<std::uint32_t> CountEntries(const TfileIP& context);
  FsResult<std::uint32_t> CountEntriesFrom(std::uint32_t first_cluster);
  // Counts the context's directory and stores the count as that directory's length.
  FsStatus StoreEntryCount(const TfileIP& context);
  // Clears the entry's exists bit (files: releases the data chain and writes the FAT back) and unlinks
  // its directory cluster when both of the cluster's slots are dead.
  FsStatus RemoveEntry(const TfileIP& record);
  FsStatus UnlinkDirCluster(const TfileIP& record, ConstClusterSpan content);

  // ---- Files ------------------------------------------------------------------------------------
  // Creates a file from a header and its padded data in the context's directory. `clusters_after`:
  // see FindFreeSlot.
  FsStatus CreateFileFromStream(std::istream& stream, TfileIP& context,
                                std::optional<std::uint64_t> clusters_after = std::nullopt);
  // Creates a directory from its header and its "." and ".." headers; returns the number of file
  // entries that follow in the stream and turns `context` into the new directory's context.
  // `clusters_after`: what the directory's files and further clusters need (see FindFreeSlot).
  FsResult<std::int32_t> CreateDirFromStream(std::istream& stream, TfileIP& context,
                                             std::optional<std::uint64_t> clusters_after = std::nullopt);
  // The halves of a replace that never leaves the card without the old entry or the new one: the
  // directory (or file) of the stream takes the slot of `old`, an entry of the same name in the
  // context's directory, instead of a free one. The old entry's clusters stay in use, so the new
  // clusters never share them, and the slot's cluster is written after everything it will reach (its
  // entry is live before and after, which puts it last in the commit). Once that commit is on the
  // card, the old clusters are reached by nothing and the caller releases them in a second commit.
  FsResult<std::int32_t> CreateDirInPlaceOf(std::istream& stream, const TfileIP& old, TfileIP& context);
  FsStatus CreateFileInPlaceOf(std::istream& stream, const TfileIP& old, TfileIP& context);
  // The slot an entry lies in, counted from its directory's ".".
  FsResult<FreeSlot> SlotOfEntry(const TfileIP& record);
  // Writes a live file's header and the clusters its length needs, or a "." / ".." header alone.
  // `after_cluster` runs after each data cluster written.
  FsStatus WriteEntryToStream(std::ostream& stream, const TfileIP& record,
                              const std::function<void()>& after_cluster = {});
  // One export step: the cluster `current` into `buffer`, then `current` moves along the chain.
  FsResult<bool> NextDataCluster(std::uint32_t& current, ClusterSpan buffer);
  // Creates the single file of an entry file (its header, then its data) in the context's directory
  // and commits.
  FsStatus ImportEntry(std::istream& entry_file, TfileIP& context);
  // Deletes one file and commits.
  FsStatus DeleteEntry(const TfileIP& record);
  // Writes a live file as an entry file: its header, then its data.
  FsStatus ExportFile(std::ostream& entry_file, const TfileIP& record);

 private:
  struct Position {
    std::uint32_t cluster = 0;
    std::uint16_t offset = 0;
  };
  struct SavedDir {
    TfileIP record;
    bool more = false;
    std::uint32_t visited = 0;
    // The cluster under the cursor when the directory was left, so that coming back costs no read.
    std::uint32_t loaded = layout::kNoCluster;
    std::uint64_t generation = 0;
    ClusterBuffer cluster{};
  };

  FsStatus RequireMounted() const;
  // The common part of creating a directory or a file in `slot` (whose cluster's content is
  // `slot_cluster`); a non-null `required_name` is the name the stream's header must carry.
  FsResult<std::int32_t> CreateDirInSlot(std::istream& stream, EntryHeaderBytes& header, TfileIP& context,
                                         const FreeSlot& slot, ClusterSpan slot_cluster);
  FsStatus CreateFileInSlot(std::istream& stream, EntryHeaderBytes& header, TfileIP& context, const FreeSlot& slot,
                            ClusterSpan slot_cluster);
  // FindFreeSlot's step for a slot past the directory's length (`slot`, or none: a cluster is
  // added): the directory comes to count it before the entry is written.
  FsResult<FreeSlot> CountSlotFirst(const DirContext& directory, std::optional<FreeSlot> slot,
                                    std::uint32_t last_cluster, std::uint32_t slots_in_chain, std::uint32_t length,
                                    std::optional<std::uint64_t> clusters_after, ClusterSpan buffer);
  // Reads the stream's next header and makes every check it must pass before anything is allocated.
  FsStatus ReadHeader(std::istream& stream, EntryHeaderBytes& header, bool want_directory,
                      const std::string* required_name);
  bool InRootDirectory(std::uint32_t c) const;
  WriteOrder OrderOf(std::uint32_t c, ConstClusterSpan data);
  FsStatus CheckCluster(std::uint32_t c, const char* what) const;
  FsStatus FetchPage(int page, link::PageRecord& record);
  FsStatus FailMount(FsError code, std::string message);
  FsStatus Advance();
  // Reads the cluster under the cursor into cluster_.
  FsStatus LoadCursorCluster();
  EntryBytes CursorEntry() const;
  void ResetCursor();

  link::TCardAccess& access_;
  TBlockCache& cache_;
  bool mounted_ = false;

  link::PageRecord superblock_{};
  link::PageRecord page_{};
  std::uint16_t fat_cluster_count_ = 0;
  int ifc_page_ = 0;
  std::array<std::uint32_t, layout::kIfcTableEntries> ifc_table_{};
  TFatTable fat_;
  std::uint32_t alloc_offset_ = 0;
  std::vector<std::string> warnings_;

  // The directory cursor.
  std::uint32_t cursor_cluster_ = 0;  // layout::kNoCluster at the end of the directory
  std::uint16_t cursor_offset_ = 0;
  bool more_ = false;                 // slots remain after the one under the cursor
  Position dot_;                      // the "." of the directory being read
  Position parent_entry_;             // the entry describing the directory being read
  std::uint32_t visited_ = 1;         // clusters of the directory entered so far
  ClusterBuffer cluster_{};
  std::uint32_t loaded_ = layout::kNoCluster;  // the cluster whose bytes cluster_ holds
  std::uint64_t generation_ = 0;               // counts the commits: the card may differ after one
  std::vector<SavedDir> stack_;
};

}  // namespace tq::ps2fs
