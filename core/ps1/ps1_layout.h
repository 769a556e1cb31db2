#pragma once
// The PS1 memory card as the system sees it: 1024 frames of 128 bytes, 16 blocks of 64 frames. Block 0
// holds the card's header frame and the directory frames of the 15 slots; block s + 1 is the data
// block of slot s, and its first frame is a save's header frame when the slot starts a save.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/common/bytes.h"

namespace tq::ps1 {

inline constexpr int kFrameBytes = 128;
inline constexpr int kFramesPerCard = 1024;
inline constexpr int kFramesPerBlock = 64;
inline constexpr int kBlockBytes = kFrameBytes * kFramesPerBlock;  // 8192
inline constexpr int kCardBytes = kFrameBytes * kFramesPerCard;    // 131072
inline constexpr int kSlotCount = 15;
inline constexpr int kLastSlot = kSlotCount - 1;
inline constexpr std::uint16_t kNoNextBlock = 0xFFFF;

// State byte: high nibble 5 = in use; low nibble 0 or 1 = a save's first block, 2 or more = a later one.
// Writers use the card format's own states: 51h for the first (or only) block, 52h for every middle
// block, 53h for the last; the console and other tools expect exactly these.
inline constexpr std::uint8_t kStateInUse = 0x50;
inline constexpr std::uint8_t kStateDeleted = 0xA0;
inline constexpr std::uint8_t kStateFirstBlock = 0x51;
inline constexpr std::uint8_t kStateMiddleBlock = 0x52;
inline constexpr std::uint8_t kStateLastBlock = 0x53;
inline constexpr std::uint8_t kStateUseMask = 0xF0;
inline constexpr std::uint8_t kStateBlockMask = 0x0F;

// The check byte covers every byte before it.
inline constexpr std::size_t kCheckByteOffset = 127;

using Ps1Frame = std::array<std::uint8_t, kFrameBytes>;

constexpr int DirectoryFrameOf(int slot) { return slot + 1; }
constexpr int FirstDataFrameOf(int slot) { return kFramesPerBlock * (slot + 1); }
constexpr bool IsValidSlot(int slot) { return slot >= 0 && slot <= kLastSlot; }
constexpr bool IsInUseState(std::uint8_t state) { return (state & kStateUseMask) == kStateInUse; }

// A directory frame (frames 1 to 15).
struct Ps1DirectoryFrame {
  std::uint8_t state;                   // 0x00: use and block kind, see kState*
  std::array<std::uint8_t, 3> unused1;  // 0x01
  Le32 size;                            // 0x04: the save's size in bytes (first block only)
  Le16 next_slot;                       // 0x08: slot of the chain's next block, FFFFh = last
  std::array<std::uint8_t, 21> name;    // 0x0A: file name, NUL-terminated unless all 21 are used
  std::array<std::uint8_t, 96> rest;    // 0x1F: not interpreted here
  std::uint8_t check;                   // 0x7F: XOR of bytes 0x00 to 0x7E
};
static_assert(sizeof(Ps1DirectoryFrame) == kFrameBytes);

// A save's header frame (first frame of its first data block).
struct Ps1HeaderFrame {
  std::array<std::uint8_t, 2> magic;    // 0x00: "SC"
  std::uint8_t icon_flag;               // 0x02: low nibble = number of icon frames
  std::uint8_t block_count;             // 0x03
  std::array<std::uint8_t, 92> title;   // 0x04: title, NUL-terminated unless all 92 are used
  std::array<std::uint8_t, 32> palette; // 0x60: the icon's 16 colours
};
static_assert(sizeof(Ps1HeaderFrame) == kFrameBytes);

}  // namespace tq::ps1
