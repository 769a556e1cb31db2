#pragma once
// The order in which a commit writes the blocks it changed, so that a cut after any of them leaves
// the card consistent: entries are unlinked (the root's first) before the FAT frees their clusters;
// clusters no entry reaches yet are written before the FAT hands them to a chain; and the FAT is
// written before the entries that make its new chains reachable (a save's own entries before the
// root entry that links the save), and directory lengths follow their entries. A cut can then leave
// clusters in use that no entry reaches, but never an entry whose clusters are free or not yet
// written.

#include <array>
#include <cstdint>
#include <span>

#include "core/ps2fs/card_layout.h"

namespace tq::ps2fs {

using WriteOrder = std::uint16_t;

namespace write_order {
inline constexpr WriteOrder kUnlink = 0;          // + depth: the root directory (0) first
inline constexpr WriteOrder kUnreachable = 100;   // clusters handed out in this operation
inline constexpr WriteOrder kFat = 200;
inline constexpr WriteOrder kLink = 300;          // - depth: the root directory last
// Lengths and other fields, entries unchanged: last. A directory's length that grew before its new
// entry was written would let a reader take the erased slot after it for an entry; one that has not
// grown yet only hides the new entry.
inline constexpr WriteOrder kOther = 400;
}  // namespace write_order

// Where the write of one directory cluster goes, from its content before and after: a slot whose
// entry stops existing unlinks, one whose entry starts existing links.
WriteOrder DirectoryWriteOrder(std::span<const std::uint8_t, layout::kClusterBytes> before,
                               std::span<const std::uint8_t, layout::kClusterBytes> after, int depth);

// The order of a block that holds writes of orders `block` and `write`. A block is written once, so
// its parts travel together: a block that unlinks goes as early as its earliest unlink (what it also
// frees or links is then reached by nothing); one that links goes with its links, lengths included;
// any other goes as late as its latest part.
WriteOrder MergeWriteOrder(WriteOrder block, WriteOrder write);

}  // namespace tq::ps2fs
