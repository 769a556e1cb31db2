#pragma once
// How often the scene is worth drawing. A fly-in moves the camera one fixed step a frame, so it is
// drawn at the full rate and arrives in the frames the stage counts on. A settled stage changes only
// with the light's walk, the highlight's flicker and an opened save's slow turn: it is drawn less
// often, each frame taking the steps of the full-rate frames it stands for, so everything moves at
// the speed it would at the full rate. A page or the media standing still are drawn least often; an
// opened save keeps enough frames for its turn to look smooth. A window the user is not working in
// is drawn at half its rate.

#include "core/scene/scene_state.h"

namespace tq::scene {

struct FramePace {
  int interval_ms = 16;
  int steps_per_frame = 1;  // steps of the per-frame motion (light, camera, turn) each frame takes
  friend bool operator==(const FramePace&, const FramePace&) = default;
};

inline constexpr FramePace kFullRate{16, 1};
inline constexpr FramePace kTurningRate{48, 3};
inline constexpr FramePace kStillRate{80, 5};

FramePace PaceOf(Stage stage, bool window_active);

}  // namespace tq::scene
