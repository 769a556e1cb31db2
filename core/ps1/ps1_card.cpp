/*
 * TPs1Card keeps a table of the PS1 card's directory slots. ScanPS1Card fills it, and every
 * directory write here keeps it in step with the card. Free-slot, lookup and slot checks answer
 * from the table without reading the card. Importing a save writes all data frames first and the
 * directory frames after, last block to first. Export and delete follow a save's chain through the
 * table, and whole-card images go through the image functions with the same progress.
 */
#include "core/ps1/ps1_card.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/common/progress.h"
#include "core/ps1/ps1_chain.h"
#include "core/ps1/ps1_frames.h"
#include "core/ps1/ps1_image.h"
#include "core/ps1/ps1_saver_file.h"

namespace tq::ps1 {
namespace {

FrameBytes FirstFrameOf(const link::PageRecord& buffer) { return FrameBytes(buffer.data(), kFrameBytes); }

std::string SlotText(int slot) { return "slot " + std::to_string(slot); }

}  // namespace

TPs1Card::TPs1Card(link::TCardAccess& access, TCardServiceEvents events)
    : access_(access), events_(std::move(events)) {}

void TPs1Card::SetProgress(Progress* progress) { progress_ = progress; }

CardServiceStatus TPs1Card::ScanPS1Card() {
  ProgressSteps steps(progress_);
  steps.Begin(kLastSlot);
  // SlotCount grows as each slot is decoded, so a failed or stopped scan leaves the number of
  // slots read so far.
  table_.SlotCount = 0;
  link::PageRecord buffer{};
  for (int s = 0; s <= kLastSlot && !steps.Stopped(); ++s) {
    if (auto read = ReadFrame(access_, DirectoryFrameOf(s), buffer); !read) return read;
    DecodeDirFrame(table_, s, FirstFrameOf(buffer));
    // Only a save's first block has a header worth reading; a free block's first frame is whatever
    // the last save there left.
    const TPs1FileitemRec& record = table_.Items[static_cast<std::size_t>(s)];
    // Only a slot that is neither free nor a later block of a save costs a second frame read.
    if (!record.IsLink && !record.IsFree) {
      if (auto read = ReadFrame(access_, FirstDataFrameOf(s), buffer); !read) return read;
      DecodeHeaderFrame(table_, s, FirstFrameOf(buffer));
    }
    table_.SlotCount = s + 1;
    steps.At(s);
  }
  if (steps.Stopped()) return Fail(CardServiceError::Cancelled, "The PS1 card scan was stopped.");

  // Events fire only after a full, unstopped scan: the card record first, then each slot 0 to
  // kLastSlot in order.
  Fire(events_.OnPS1MainNode, TPs1SlotTable::kCardRecord, table_.Items[TPs1SlotTable::kCardRecord]);
  for (int s = 0; s <= kLastSlot; ++s) Fire(events_.OnPS1rootNode, s, table_.Items[static_cast<std::size_t>(s)]);
  return {};
}

bool TPs1Card::FindFreePS1Slot(int& slot) const {
  // A negative start is taken as 0. On success `slot` is the first free slot at or after it; on
  // failure it ends at kLastSlot + 1.
  slot = std::max(slot, 0);
  while (slot <= kLastSlot) {
    // Free means the directory frame's state byte is not in use, judged by IsInUseState rather
    // than by the record's IsFree.
    if (!IsInUseState(table_.Items[static_cast<std::size_t>(slot)].DirFrame[0])) return true;
    ++slot;
  }
  return false;
}

int TPs1Card::FreePS1Slots() const {
  int free = 0;
  for (int s = 0; s <= kLastSlot; ++s) {
    if (!IsInUseState(table_.Items[static_cast<std::size_t>(s)].DirFrame[0])) ++free;
  }
  return free;
}

CardServiceStatus TPs1Card::CheckRoomForPS1Saver(int blocks) const {
  const int free = FreePS1Slots();
  if (free >= blocks) return {};
  return Fail(CardServiceError::NotEnoughSpace, "Not enough free space to create saver. The save needs " +
                                                    std::to_string(blocks) + " blocks; the card has " +
                                                    std::to_string(free) + " free.");
}

std::vector<int> TPs1Card::PS1SaverSlots() const {
  std::vector<int> saves;
  for (int s = 0; s <= kLastSlot; ++s) {
    const TPs1FileitemRec& record = table_.Items[static_cast<std::size_t>(s)];
    if (!record.IsFree && !record.IsLink) saves.push_back(s);
  }
  return saves;
}

std::optional<int> TPs1Card::FindPS1SaverByName(const std::string& name) const {
  std::optional<int> found;
  for (int s : PS1SaverSlots()) {
    // No break: when several saves share the name, the highest slot wins; nullopt when none has
    // it.
    if (table_.Items[static_cast<std::size_t>(s)].FileName == name) found = s;
  }
  return found;
}

CardServiceStatus TPs1Card::CheckSaverSlot(int slot) const {
  if (!IsValidSlot(slot)) {
    return Fail(CardServiceError::OutsideCard, "There is no " + SlotText(slot) + "; a PS1 card has slots 0 to 14.");
  }
  const TPs1FileitemRec& record = table_.Items[static_cast<std::size_t>(slot)];
  if (record.IsFree) return Fail(CardServiceError::NoSaver, "No saver in " + SlotText(slot) + ".");
  if (record.IsLink) {
    return Fail(CardServiceError::NoSaver, SlotText(slot) + " holds a later block of a save, not its start.");
  }
  return {};
}

CardServiceStatus TPs1Card::WriteDirectoryFrame(int slot, const Ps1Frame& frame) {
  link::PageRecord buffer{};
  std::copy(frame.begin(), frame.end(), buffer.begin());
  if (auto written = WriteFrame(access_, DirectoryFrameOf(slot), buffer); !written) return written;
  // The table follows the card, so later operations before the next scan see the change.
  DecodeDirFrame(table_, slot, FrameBytes(frame));
  return {};
}

CardServiceStatus TPs1Card::ImportPS1Saver(Bytes file, const std::string& source) {
  auto info = ReadPs1SaverBytes(file, source);
  if (!info) return info.failure();
  const int blocks = info->Blocks;
  // The save's declared size must fit in the blocks it carries: a save of 2 blocks may declare at
  // most 2 × kBlockBytes.
  if (static_cast<std::uint64_t>(info->Size) > static_cast<std::uint64_t>(blocks) * kBlockBytes) {
    return Fail(CardServiceError::FileTooShort, "\"" + source + "\" says its save holds " + std::to_string(info->Size) +
                                                    " bytes but carries only " + std::to_string(blocks) +
                                                    " blocks. The card was not changed.");
  }

  std::vector<int> slots;
  // FindFreePS1Slot moves `slot` to the next free one and ++slot moves past it. With slots 2, 5
  // and 9 free and a save of 2 blocks, this gives {2, 5}.
  for (int slot = 0; static_cast<int>(slots.size()) < blocks && FindFreePS1Slot(slot); ++slot) slots.push_back(slot);
  if (slots.empty()) return Fail(CardServiceError::NoFreeSlot, "Every slot of the PS1 card is in use.");
  if (static_cast<int>(slots.size()) < blocks) {
    return Fail(CardServiceError::NotEnoughSpace, "Not enough free space to create saver. The save needs " +
                                                      std::to_string(blocks) + " blocks; the card has " +
                                                      std::to_string(slots.size()) + " free.");
  }
  ProgressSteps steps(progress_);
  // One step per data frame plus one per directory frame: 2 blocks take 2 × kFramesPerBlock + 2
  // steps.
  steps.Begin(blocks * kFramesPerBlock + blocks);
  link::PageRecord buffer{};
  // The file's data frames start after its first kSaverFileFrameBytes and are taken block by
  // block, in the order of `slots`.
  auto next = file.begin() + kSaverFileFrameBytes;
  for (int k = 0; k < blocks; ++k) {
    for (int i = 0; i < kFramesPerBlock; ++i, next += kFrameBytes) {
      std::copy_n(next, kFrameBytes, buffer.begin());
      if (auto written = WriteFrame(access_, FirstDataFrameOf(slots[static_cast<std::size_t>(k)]) + i, buffer);
          !written) {
        return written;
      }
      steps.Advance();
      // A stop is honoured only here, in the data loop; once directory writing starts it runs to
      // the end.
      if (steps.Stopped()) {
        return Fail(CardServiceError::Cancelled,
                    "Creating the saver was stopped before its directory was written; the card's saves are unchanged.");
      }
    }
  }

  // Directory frames go from the last block to the first, so the first block's frame, the one a
  // scan takes as a save's start, is written last.
  for (int k = blocks - 1; k >= 0; --k) {
    Ps1Frame frame{};
    // Only the first block keeps the file's own directory frame; the frames of later blocks start
    // zeroed.
    if (k == 0) std::copy_n(file.begin(), kFrameBytes, frame.begin());
    Ps1DirectoryFrame dir;
    std::memcpy(&dir, frame.data(), sizeof dir);
    const bool last = k == blocks - 1;
    dir.next_slot = last ? kNoNextBlock : static_cast<std::uint16_t>(slots[static_cast<std::size_t>(k + 1)]);
    dir.state = k == 0 ? kStateFirstBlock : last ? kStateLastBlock : kStateMiddleBlock;
    std::memcpy(frame.data(), &dir, sizeof dir);
    // The checksum is recomputed after next_slot and state have changed.
    FrameChecksum(frame);
    if (auto written = WriteDirectoryFrame(slots[static_cast<std::size_t>(k)], frame); !written) return written;
    steps.Advance();
  }
  // WriteDirectoryFrame decoded only the directory frame, so the table gets the header from the
  // file's first data frame.
  DecodeHeaderFrame(table_, slots.front(), FrameBytes(file.data() + kSaverFileFrameBytes, kFrameBytes));
  return {};
}

CardServiceStatus TPs1Card::ExportPS1Saver(std::ostream& out, int slot) {
  auto bytes = ReadPS1Saver(slot);
  if (!bytes) return bytes.failure();
  return WriteBytes(out, *bytes);
}

CardServiceResult<std::vector<std::uint8_t>> TPs1Card::ReadPS1Saver(int slot) {
  if (auto ok = CheckSaverSlot(slot); !ok) return ok.failure();
  const std::uint32_t size = table_.Items[static_cast<std::size_t>(slot)].Size;
  if (size == 0) {
    return Fail(CardServiceError::EmptySave, "The saver in " + SlotText(slot) + " has a size of 0 bytes.");
  }
  // The chain is limited to the block count the save's size needs.
  auto chain = FollowChain(table_, slot, BlocksForSize(size));
  if (!chain) return chain.failure();

  std::vector<std::uint8_t> file;
  file.reserve(kSaverFileFrameBytes + chain->size() * kBlockBytes);
  ProgressSteps steps(progress_);
  steps.Begin(static_cast<int>(size / kFrameBytes) + 1);
  link::PageRecord buffer{};
  // The exported file starts with the directory frame as read from the card, followed by every
  // data frame of each chained block, in chain order.
  if (auto read = ReadFrame(access_, DirectoryFrameOf(slot), buffer); !read) return read.failure();
  file.insert(file.end(), buffer.begin(), buffer.begin() + kFrameBytes);
  for (int block_slot : *chain) {
    for (int i = 0; i < kFramesPerBlock; ++i) {
      if (auto read = ReadFrame(access_, FirstDataFrameOf(block_slot) + i, buffer); !read) return read.failure();
      file.insert(file.end(), buffer.begin(), buffer.begin() + kFrameBytes);
      steps.Advance();
      if (steps.Stopped()) return Fail(CardServiceError::Cancelled, "The backup was stopped.");
    }
  }
  return file;
}

CardServiceStatus TPs1Card::DeletePS1Saver(int frame) {
  // The argument is one above the save's first slot: 1 means slot 0.
  const int first = frame - 1;
  if (auto ok = CheckSaverSlot(first); !ok) return ok;
  auto chain = FollowChain(table_, first);
  if (!chain) return chain.failure();

  ProgressSteps steps(progress_);
  steps.Begin(static_cast<int>(chain->size()) - 1);
  for (int s : *chain) {
    Ps1Frame dir = table_.Items[static_cast<std::size_t>(s)].DirFrame;
    // Keeps the block bits of the state byte and adds the deleted state. The frame is taken from
    // the table, so it must match the card.
    dir[0] = static_cast<std::uint8_t>((dir[0] & kStateBlockMask) | kStateDeleted);
    FrameChecksum(dir);
    if (auto written = WriteDirectoryFrame(s, dir); !written) return written;
    steps.Advance();
  }
  return {};
}

CardServiceStatus TPs1Card::PS1CardToFile(std::ostream& out) {
  // A whole-card image of the Pss kind.
  return WriteCardImage(access_, out, Ps1ImageKind::Pss, progress_);
}

CardServiceStatus TPs1Card::FileToPS1Card(Bytes image, const std::string& source) {
  // Writes a whole image of the Pss kind, named by `source` in messages.
  return WriteImageToCard(access_, image, Ps1ImageKind::Pss, source, progress_);
}

}  // namespace tq::ps1
