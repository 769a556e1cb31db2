#pragma once
// The run-length form of an icon texture: 16-bit little-endian words. A code word with bit 15 set
// is followed by (65536 - code) literal texels; any other code by one texel to repeat `code` times.
// Texels fill the texture row by row from the top left until the texture is full or the words run
// out; a run longer than the room left in the texture is cut at its last texel.

#include <span>

#include "core/common/bytes.h"
#include "core/scene/icon_error.h"

namespace tq::scene {

// `stream` is exactly the texture's run-length data (its announced byte count, already checked to
// lie inside the file). A run whose texels are not all inside `stream` is refused, leaving the
// texture partly painted; the caller clears the slot.
IconStatus DecodeRunLengthTexture(Bytes stream, std::span<std::uint8_t> texture);

}  // namespace tq::scene
