#pragma once
// A PS1 save's icon: up to three 16 x 16 four-bit frames with a 16-colour palette, taken from the
// save's header frame. It is shown as three nested boxes, one per shape, each textured with one
// frame drawn twice its size, so the shape animation flips through the frames.

#include <cstddef>
#include <cstdint>

#include "core/common/bytes.h"
#include "core/scene/icon_error.h"
#include "core/scene/icon_slot.h"

namespace tq::scene {

// Offsets in the PC copy: a 512-byte header, then the save's first 2048 bytes.
inline constexpr std::size_t kPs1CopyHeaderBytes = 512;
inline constexpr std::size_t kPs1DisplayFlagOffset = 514;  // low 4 bits: number of frames
inline constexpr std::size_t kPs1PaletteOffset = 608;      // 16 colours of 16 bits
inline constexpr std::size_t kPs1FirstFrameOffset = 640;   // frames follow one another
inline constexpr std::size_t kPs1FrameBytes = 128;         // 16 rows of 8 bytes, low nibble first
inline constexpr int kPs1FrameSide = 16;
inline constexpr int kPs1MaxFrames = 3;

// Reads the icon from the copy into the slot at the given scene position. A copy too short for the
// frames its display flag announces is refused and leaves the slot empty.
IconStatus ReadPs1Icon(Bytes copy, IconSlot& slot, IconPosition position);

}  // namespace tq::scene
