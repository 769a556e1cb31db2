/*
 * Picks the draw interval and the motion steps per frame for each stage, and halves the rate of a
 * window that is not active.
 */
#include "core/scene/frame_pace.h"

namespace tq::scene {

FramePace PaceOf(Stage stage, bool window_active) {
  FramePace pace = kFullRate;
  switch (stage) {
    case Stage::MediaFlyIn:
    case Stage::PageFlyIn:
    case Stage::SaveFlyIn:
      // Fly-ins return here, before the halving, so they stay at the full rate even in an inactive
      // window.
      return kFullRate;
    case Stage::ChooseMedium:
    case Stage::ChooseSave:
      pace = kStillRate;
      break;
    case Stage::SaveOpened:
      pace = kTurningRate;
      break;
  }
  // For example, an opened save in an inactive window goes from {48, 3} to {96, 6}.
  if (!window_active) pace = FramePace{2 * pace.interval_ms, 2 * pace.steps_per_frame};
  return pace;
}

}  // namespace tq::scene
