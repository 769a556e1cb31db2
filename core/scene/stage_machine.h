#pragma once
// The two timers of the main window: the caption timer (every 1000 ms) moves the caption lines on;
// the stage timer (every 200 ms) ends the fly-ins, shows the stage's button panels and steps the
// icons' shape animation.

#include "core/scene/scene_state.h"

namespace tq::scene {

inline constexpr int kCaptionTimerMs = 1000;
inline constexpr int kStageTimerMs = 200;

void CaptionTimerTick(SceneState& state);
void StageTimerTick(SceneState& state);

// One step of an icon's shape animation: the next shape, back to the first after the last. Icons
// of a single shape stand still.
void AdvanceShape(IconSlot& slot);

}  // namespace tq::scene
