#pragma once
// The entry record: what a directory listing reports of one entry, and the directory context that
// every changing operation takes back.

#include <array>
#include <cstdint>
#include <string>

#include "core/ps2fs/card_layout.h"

namespace tq::ps2fs {

struct TfileIP {
  bool isDir = false;                 // a directory; also true for "." and ".."
  bool absent = false;                // the slot is in use but the entry was deleted
  std::string name;
  std::uint16_t parentEntryOffset = 0;   // the entry that describes the directory holding this one
  std::uint32_t parentEntryCluster = 0;  // (0/0 at root level: the root's "." entry)
  std::uint16_t dotOffset = 0;           // the "." of the directory holding this entry
  std::uint32_t dotCluster = 0;          // = that directory's first cluster
  std::uint16_t entryOffset = 0;         // where this entry lies
  std::uint32_t entryCluster = 0;
  std::uint16_t nextOffset = 0;          // the cursor after this entry
  std::uint32_t nextCluster = 0;         // layout::kNoCluster when the directory has no more slots
  std::uint32_t firstCluster = 0;        // layout::kNoCluster for "." and ".."
  std::array<std::uint8_t, 32> entryHead{};  // bytes 0..31 of the entry on the card

  std::uint16_t Mode() const;
  // File size in bytes, or a directory's slot count.
  std::uint32_t Length() const;
  bool IsDotEntry() const { return name == "." || name == ".."; }
  // A live file: not a directory and not deleted.
  bool IsLiveFile() const { return !isDir && !absent; }
  // A save directory: a directory other than "." and "..".
  bool IsSaverDirectory() const { return isDir && !IsDotEntry(); }

  // The context for changes in the root directory: the root's "." entry describes it.
  static TfileIP Root();
};

// A 512-byte header of an entry as a save file holds it: the entry head, zero attributes, the name.
std::array<std::uint8_t, layout::kEntryBytes> BuildEntryHeader(const TfileIP& record);

}  // namespace tq::ps2fs
