#pragma once
// What changes from one frame to the next: the light's walk over its sphere, and the camera and
// world angles of the stage (the fly-ins, the tumble, the slow turn of an opened save).

#include "core/scene/scene_state.h"

namespace tq::scene {

inline constexpr float kLightRadius = 15.0f;

// The light's position for this frame, a point on a sphere of radius 15 about the origin; then
// its angles move on (a by 0.005 up to 3, b by 0.03 up to 30, each starting over at 0).
Vec3 AdvanceLight(LightPath& light);

// The stage's per-frame camera and angle change.
void AdvanceCamera(SceneState& state);

}  // namespace tq::scene
