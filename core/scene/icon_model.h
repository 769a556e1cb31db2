#pragma once
// The PS2 icon model: S key shapes of V vertices each (the shapes are the animation frames of the
// geometry), an animation section the scene does not use, and a 128 x 128 texture of 16-bit texels,
// stored plain or run-length coded. Untextured models get a texture painted from vertex colours.

#include <cstddef>
#include <cstdint>

#include "core/common/bytes.h"
#include "core/scene/icon_error.h"
#include "core/scene/icon_slot.h"

namespace tq::scene {

// Offsets from the start of the file as it lies on the card.
struct IconModelHeader {
  Le32 file_id;       // 0x00: identifier (0x00010000); not checked, real files vary
  Le32 shape_count;   // 0x04: S, key shapes per vertex
  Le32 texture_type;  // 0x08: bit 3 of the first byte set = run-length texture
  Le32 clip_value;    // 0x0C: back-face clipping value; unused
  Le32 vertex_count;  // 0x10: V, vertices per shape, 3 per triangle
};
static_assert(sizeof(IconModelHeader) == 20);

// Each vertex record: S positions (x, y, z, w as s16), the normal (x, y, z, w as s16), u and v
// (u16), the colour (red, green, blue, alpha bytes).
inline constexpr std::size_t kShapePositionBytes = 8;
inline constexpr std::size_t kVertexTailBytes = 16;
// The animation header's last u32 is the number of animation frames to skip.
inline constexpr std::size_t kAnimationHeaderBytes = 20;
inline constexpr std::size_t kAnimationKeyBytes = 8;
inline constexpr std::size_t kPlainTextureBytes = 32768;
inline constexpr std::uint8_t kRunLengthTextureBit = 0x08;

// Reads a model from the bytes of the file as stored on the card (a PC copy's 512-byte entry header
// already removed) into the slot at the given scene position. Vertex i of the file lands at index
// V - 1 - i of every shape. A malformed file is refused and leaves the slot empty.
IconStatus ReadIconModel(Bytes card_file, IconSlot& slot, IconPosition position);

}  // namespace tq::scene
