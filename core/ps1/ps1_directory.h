#pragma once
// The decoded PS1 directory: one record per slot, from the slot's directory frame and, for a save's
// first block, its header frame.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/ps1/ps1_layout.h"

namespace tq::ps1 {

struct TPs1FileitemRec {
  bool IsLink = false;          // a later block of a chain (state low nibble 2 or more)
  std::string FileName;         // the directory frame's name; empty for a later block
  std::string Title;            // the header frame's title, 8-bit characters as stored
  std::uint32_t Size = 0;       // the directory frame's size in bytes
  bool IsFree = false;          // the state's high nibble is not 5
  bool HasNext = false;         // NextBlock is not FFFFh
  std::uint16_t NextBlock = 0;  // slot of the chain's next block
  std::uint8_t BlockState = 0;  // the state's low nibble
  std::uint32_t IconFlag = 0;   // the header frame's byte 2, low nibble
  Ps1Frame DirFrame{};
  Ps1Frame HeaderFrame{};
};

// The 15 slots and, after them, a sixteenth record that stands for the card itself in the catalog.
struct TPs1SlotTable {
  static constexpr int kCardRecord = kSlotCount;
  int SlotCount = 0;  // slots decoded by the last scan
  std::array<TPs1FileitemRec, kSlotCount + 1> Items{};
};

using TPS1NodeIPEvent = std::function<void(int index, TPs1FileitemRec&)>;

using FrameBytes = std::span<const std::uint8_t, kFrameBytes>;

// Clears record `slot` and fills it from a directory frame.
void DecodeDirFrame(TPs1SlotTable& table, int slot, FrameBytes frame);
// Adds a header frame's fields to record `slot`.
void DecodeHeaderFrame(TPs1SlotTable& table, int slot, FrameBytes frame);

// Characters up to the first NUL, at most the field's length: names and titles that fill their whole
// field carry no terminator.
std::string FieldText(std::span<const std::uint8_t> field);

}  // namespace tq::ps1
