#pragma once
// The media of the card choice: one card-shaped box per detected medium, side by side.

#include <cstdint>
#include <span>

#include "core/scene/scene_state.h"

namespace tq::scene {

// Medium i of `media_count` stands at x = 4 (m - 1) - 8 i on the x axis, so the row is centred.
IconPosition MediumPosition(int index, int media_count);

// Replaces the media with the detected codes (card port first), keeping at most kMaxMedia, and
// highlights the first.
void SetDetectedMedia(SceneState& state, std::span<const std::uint8_t> detected_codes);

// Places every medium and builds its box: the medium's picture on the front, an edge strip of the
// same picture around. A medium of an unknown kind keeps its place in the row but gets no box.
void BuildMediaBoxes(SceneState& state);

}  // namespace tq::scene
