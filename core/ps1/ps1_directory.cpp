/*
 * Turns the raw directory and header frames of a slot into its slot-table record. The directory
 * decode resets the record, so for a given slot it has to run before the header decode, or it
 * would wipe the title and icon.
 */
#include "core/ps1/ps1_directory.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace tq::ps1 {

std::string FieldText(std::span<const std::uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return std::string(field.begin(), end);
}

void DecodeDirFrame(TPs1SlotTable& table, int slot, FrameBytes frame) {
  assert(slot >= 0 && slot < static_cast<int>(table.Items.size()));
  TPs1FileitemRec& record = table.Items[static_cast<std::size_t>(slot)];
  // The reset drops the name, title and header bytes left from an earlier decode of this slot.
  record = TPs1FileitemRec{};
  std::copy(frame.begin(), frame.end(), record.DirFrame.begin());

  Ps1DirectoryFrame dir;
  std::memcpy(&dir, frame.data(), sizeof dir);
  record.NextBlock = dir.next_slot;
  record.HasNext = record.NextBlock != kNoNextBlock;
  record.Size = dir.size;
  record.IsFree = !IsInUseState(dir.state);
  record.BlockState = dir.state & kStateBlockMask;
  // Low nibble 1 marks a save's first block. Any higher value marks a later block, which carries
  // no name of its own.
  record.IsLink = record.BlockState >= 2;
  if (!record.IsLink) record.FileName = FieldText(dir.name);
}

void DecodeHeaderFrame(TPs1SlotTable& table, int slot, FrameBytes frame) {
  assert(slot >= 0 && slot < static_cast<int>(table.Items.size()));
  TPs1FileitemRec& record = table.Items[static_cast<std::size_t>(slot)];
  Ps1HeaderFrame header;
  std::memcpy(&header, frame.data(), sizeof header);
  // Only the low nibble of the byte is kept.
  record.IconFlag = header.icon_flag & 0x0Fu;
  record.Title = FieldText(header.title);
  std::copy(frame.begin(), frame.end(), record.HeaderFrame.begin());
}

}  // namespace tq::ps1
