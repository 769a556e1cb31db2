#pragma once
// The file-system check of a PS2 card (on the card port or a SmartMedia card holding a PS2 card
// image). It reads the card page by page, straight from the page device and before anything mounts
// it, so that it sees the card as an interrupted write left it: first the backup blocks, then the
// superblock, the indirect FAT and the FAT, then every directory and file reachable from the root.
// It changes nothing; fs_repair.h mends what can be mended without guessing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/link/page_device.h"
#include "core/ps2fs/fs_error.h"

namespace tq::ps2fs {

enum class FsDamage : std::uint8_t {
  InterruptedWrite,  // backup block 2 names a block whose rewrite was cut short
  LostChain,         // clusters marked in use that no entry reaches
  FreeInUse,         // a cluster an entry reaches is marked free in the FAT
  CrossLinked,       // one cluster in the chains of two entries
  OutsideCard,       // an entry or a link names a cluster beyond the card
  Loop,              // a chain that comes back to one of its own clusters
  BadDotEntry,       // a directory whose first two entries are not "." and ".."
  ShortChain,        // a file or a folder whose chain ends before its length does
  ErasedEntry,       // a slot inside a folder's length that reads as erased flash: what it held is gone
  LongChain,         // a folder's chain holds clusters past its length, with no entry in them
  EntryPastLength,   // a live entry past its folder's length, whole: a write cut before the length
  BrokenEntryPastLength,  // the same, but what it holds is damaged or its name is taken
  Unreadable,        // superblock or FAT placed outside the card, nesting too deep
};

struct FsFinding {
  FsDamage kind;
  std::string text;  // what was found, where, in words a user can act on
};

// An erase-block rewrite the backup blocks say was under way (facts of the console's protocol:
// pages 0 and 1 of backup block 2 name the target block; backup block 1 holds its new image).
struct PendingRewrite {
  std::uint32_t target_block = 0;
  std::uint32_t backup_block1 = 0;
  std::uint32_t backup_block2 = 0;
  // Both marks are there: backup block 1 is complete and the console copies it into the target.
  // With only the first mark the copy into backup block 1 may be partial: the console discards it.
  bool complete = false;
};

// How a repair mends a folder whose chain runs past its length (LongChain, EntryPastLength): the
// length, in the entry at (length_cluster, length_offset), comes to count the whole entries past it;
// then the chain ends at the last cluster the length needs, and the clusters after it are lost
// clusters that the next round frees.
struct FolderFix {
  std::string folder;  // as the findings name it
  std::uint32_t length_cluster = 0;
  std::uint16_t length_offset = 0;
  std::uint32_t old_length = 0;
  std::uint32_t new_length = 0;
  std::uint32_t last_cluster = 0;  // the chain ends here; layout::kNoCluster: it already does
};

struct FsCheckReport {
  std::vector<FsFinding> findings;
  std::optional<PendingRewrite> pending;
  // Relative clusters a repair may free: in use, reached by no entry.
  std::vector<std::uint32_t> lost_clusters;
  std::vector<FolderFix> folder_fixes;

  bool Clean() const { return findings.empty(); }
  // Everything found is of a kind a repair resolves: lost chains, an interrupted write, and folders
  // whose chain runs past their length with nothing or whole entries there.
  bool Repairable() const;
  std::size_t Count(FsDamage kind) const;
};

// Checks the card the page device serves (opened: its geometry known). Fails only when the card
// cannot be read or holds no PS2 file system; damage is what the report lists.
FsResult<FsCheckReport> CheckPs2FileSystem(link::PageDevice& pages);

}  // namespace tq::ps2fs
