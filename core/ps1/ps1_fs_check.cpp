/*
 * Finds damage in a PS1 directory and frees the blocks that no save reaches. CheckPs1FileSystem
 * reads the header frame and the 15 directory frames into a fresh table and hands it to
 * CheckPs1Directory. That check compares every check byte, follows each first block's chain while
 * noting which save owns each slot, and then lists the in-use link blocks that nobody owns.
 * FreeOrphanBlocks takes those orphan slots, and the report calls itself repairable only when
 * orphans are its sole finding.
 */
#include "core/ps1/ps1_fs_check.h"

#include <algorithm>
#include <array>

#include "core/ps1/ps1_frames.h"

namespace tq::ps1 {

namespace {

// An owner entry that no chain has claimed; -1 is never a valid slot.
constexpr int kNoSave = -1;

std::string Slot(int s) { return "slot " + std::to_string(s); }

}  // namespace

bool Ps1CheckReport::Repairable() const {
  // all_of is true for an empty list, so a report with no findings also counts as repairable.
  return std::all_of(findings.begin(), findings.end(),
                     [](const Ps1Finding& finding) { return finding.kind == Ps1Damage::OrphanBlock; });
}

std::size_t Ps1CheckReport::Count(Ps1Damage kind) const {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(), [kind](const Ps1Finding& f) { return f.kind == kind; }));
}

Ps1CheckReport CheckPs1Directory(const TPs1SlotTable& table) {
  Ps1CheckReport report;
  const auto add = [&report](Ps1Damage kind, std::string text) { report.findings.push_back({kind, std::move(text)}); };

  for (int s = 0; s < kSlotCount; ++s) {
    const Ps1Frame& frame = table.Items[static_cast<std::size_t>(s)].DirFrame;
    // The check byte is recomputed from the directory frame kept in the record, as the card held
    // it.
    const std::uint8_t expected = ComputeFrameCheck(frame);
    if (frame[kCheckByteOffset] != expected) {
      add(Ps1Damage::BadCheckByte, "The directory frame of " + Slot(s) + " has check byte " +
                                       std::to_string(frame[kCheckByteOffset]) + " where its bytes give " +
                                       std::to_string(expected) + ".");
    }
  }

  const auto item = [&table](int s) -> const TPs1FileitemRec& { return table.Items[static_cast<std::size_t>(s)]; };
  // owner[s] is the first slot of the save whose chain reached s. One table tells a loop (this
  // save), a cross link (another save) and, afterwards, an orphan (no save).
  std::array<int, kSlotCount> owner;
  owner.fill(kNoSave);
  for (int first = 0; first < kSlotCount; ++first) {
    if (item(first).IsFree || item(first).IsLink) continue;
    const std::string save = "the save in " + Slot(first) + " (\"" + item(first).FileName + "\")";
    owner[static_cast<std::size_t>(first)] = first;
    // The number of findings before this save's walk, so that the size check below runs only if
    // the chain itself gave no finding.
    const std::size_t found_before = report.findings.size();
    int blocks = 1;
    int slot = first;
    // Each pass claims a slot that no save held before, and a claimed slot ends the walk, so a
    // save takes at most 15 passes.
    while (item(slot).HasNext) {
      const int next = item(slot).NextBlock;
      if (!IsValidSlot(next)) {
        add(Ps1Damage::BrokenChain, "The chain of " + save + " links " + Slot(slot) + " to " + std::to_string(next) +
                                        ", outside the slots 0 to 14.");
        break;
      }
      const int held_by = owner[static_cast<std::size_t>(next)];
      if (held_by == first) {
        add(Ps1Damage::BrokenChain, "The chain of " + save + " loops back to " + Slot(next) + ".");
        break;
      }
      if (held_by != kNoSave) {
        add(Ps1Damage::CrossLinked, "Slot " + std::to_string(next) + " is in the chains of both the save in " + Slot(held_by) + " and " +
                                        save + ".");
        break;
      }
      if (item(next).IsFree || !item(next).IsLink) {
        add(Ps1Damage::BrokenChain, "The chain of " + save + " links " + Slot(slot) + " to " + Slot(next) + ", which " +
                                        (item(next).IsFree ? "is free." : "starts a save of its own."));
        break;
      }
      owner[static_cast<std::size_t>(next)] = first;
      ++blocks;
      slot = next;
    }
    const std::uint32_t size = item(first).Size;
    const std::uint64_t needed = (std::uint64_t{size} + kBlockBytes - 1) / kBlockBytes;
    // A size of zero is not checked. A size one byte over a whole block needs two blocks, so a
    // chain of one block is reported.
    if (report.findings.size() == found_before && size != 0 && needed != static_cast<std::uint64_t>(blocks)) {
      add(Ps1Damage::SizeMismatch, "The size of " + save + " is " + std::to_string(size) + " bytes (" +
                                       std::to_string(needed) + " blocks), but its chain holds " +
                                       std::to_string(blocks) + ".");
    }
  }

  for (int s = 0; s < kSlotCount; ++s) {
    // Only in-use link blocks can be orphans. A first block always owns itself, through the loop
    // above.
    if (item(s).IsFree || !item(s).IsLink || owner[static_cast<std::size_t>(s)] != kNoSave) continue;
    report.orphan_slots.push_back(s);
  }
  if (!report.orphan_slots.empty()) {
    std::string slots;
    for (int s : report.orphan_slots) slots += (slots.empty() ? "" : ", ") + std::to_string(s);
    // All orphans go into a single finding, so Count(OrphanBlock) is 1 whenever any exist.
    // orphan_slots holds each of them.
    add(Ps1Damage::OrphanBlock, std::to_string(report.orphan_slots.size()) + " block(s) in use belong to no save "
                                "(slots " + slots + "), left by a delete or a copy that was cut short; freeing "
                                "them loses nothing.");
  }
  return report;
}

CardServiceResult<Ps1CheckReport> CheckPs1FileSystem(link::TCardAccess& access) {
  TPs1SlotTable table;
  link::PageRecord buffer{};
  if (auto read = ReadFrame(access, 0, buffer); !read) return read.failure();
  // An unformatted card is refused here, before any directory frame is read.
  if (buffer[0] != 'M' || buffer[1] != 'C') {
    return Fail(CardServiceError::NoCard,
                "The PS1 card does not start with \"MC\": it is not formatted, so it holds no saves to check.");
  }
  // The header's check is taken now, because the directory reads below reuse the buffer.
  const std::uint8_t header_check = ComputeFrameCheck(Bytes(buffer.data(), kFrameBytes));
  const std::uint8_t header_stored = buffer[kCheckByteOffset];
  for (int s = 0; s < kSlotCount; ++s) {
    if (auto read = ReadFrame(access, DirectoryFrameOf(s), buffer); !read) return read.failure();
    DecodeDirFrame(table, s, FrameBytes(buffer.data(), kFrameBytes));
  }
  table.SlotCount = kSlotCount;
  Ps1CheckReport report = CheckPs1Directory(table);
  // The header's finding goes to the front, ahead of the findings for the directory frames.
  if (header_stored != header_check) {
    report.findings.insert(report.findings.begin(),
                           {Ps1Damage::BadCheckByte, "The card's header frame has check byte " +
                                                         std::to_string(header_stored) + " where its bytes give " +
                                                         std::to_string(header_check) + "."});
  }
  return report;
}

// Reads each frame fresh from the card instead of using a scan's table. It stops at the first
// failure, and the slots before that stay freed.
CardServiceStatus FreeOrphanBlocks(link::TCardAccess& access, const std::vector<int>& slots) {
  link::PageRecord buffer{};
  for (int s : slots) {
    if (auto read = ReadFrame(access, DirectoryFrameOf(s), buffer); !read) return read;
    // Keeps the low nibble, so a later block keeps its place in the chain, and replaces the high
    // nibble with the deleted state.
    buffer[0] = static_cast<std::uint8_t>((buffer[0] & kStateBlockMask) | kStateDeleted);
    FrameChecksum(MutableBytes(buffer.data(), kFrameBytes));
    if (auto written = WriteFrame(access, DirectoryFrameOf(s), buffer); !written) return written;
  }
  return {};
}

}  // namespace tq::ps1
