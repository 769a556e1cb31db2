/*
 * Moves the scene on by one frame: AdvanceLight walks the light over a sphere, and AdvanceCamera
 * changes the eye and world angles in the way the current stage needs. Both change the state they
 * are given in place and are meant to be called once per full-rate step.
 */
#include "core/scene/frame_motion.h"

#include <cmath>

namespace tq::scene {
namespace {

// Stage 5 turns the save slowly for ever; the angle starts over after this many radians.
constexpr float kTurnRestart = 360.0f;

}  // namespace

Vec3 AdvanceLight(LightPath& light) {
  // The position comes from the angles before they move, so a fresh path with a = 0 gives (15, 0,
  // 0).
  const Vec3 position{kLightRadius * std::cos(light.a),
                      kLightRadius * std::sin(light.a) * std::cos(light.b),
                      -kLightRadius * std::sin(light.a) * std::sin(light.b)};
  light.a += 0.005f;
  light.b += 0.03f;
  // Each angle restarts only once it has passed its limit, so a reaches just over 3 before it
  // drops back to 0.
  if (light.a > 3.0f) light.a = 0.0f;
  if (light.b > 30.0f) light.b = 0.0f;
  return position;
}

void AdvanceCamera(SceneState& state) {
  switch (state.stage) {
    case Stage::MediaFlyIn:
      // The test comes before the step, so the last step can take eye.z up to 2.5 past the target.
      if (state.eye.z < kFlyInDoneEyeZ) {
        state.eye.z += 2.5f;
        state.angles.y += 0.2f;
      }
      break;
    case Stage::ChooseMedium:
    case Stage::ChooseSave:
      // The angles are set again on every frame, so a choice stage always shows the same still
      // view, whatever the fly-in left behind.
      state.angles = Angles{0.0f, 0.1f, 0.0f};
      break;
    case Stage::PageFlyIn:
      if (state.eye.z < kFlyInDoneEyeZ) {
        state.eye.z += 2.5f;
        state.angles.y += 0.2f;
        state.angles.x += 0.2f;
      }
      break;
    case Stage::SaveFlyIn:
      if (state.eye.z < kSaveFlyInDoneEyeZ) state.eye.z += 5.0f;
      break;
    case Stage::SaveOpened:
      state.angles.x = 0.0f;
      state.angles.z = 0.0f;
      state.angles.y += 0.01f;
      // At 0.01 a frame the angle needs 36000 frames to reach the restart value.
      if (state.angles.y >= kTurnRestart) state.angles.y = 0.0f;
      break;
  }
}

}  // namespace tq::scene
