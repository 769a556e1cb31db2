#include "core/scene/frame_pace.h"

namespace tq::scene {

FramePace PaceOf(Stage stage, bool window_active) {
  switch (stage) {
    case Stage::MediaFlyIn:
    case Stage::PageFlyIn:
    case Stage::SaveFlyIn:
      return kFullRate;
    case Stage::ChooseMedium:
    case Stage::ChooseSave:
    case Stage::SaveOpened:
      break;
  }
  return window_active ? kSettledRate : kBackgroundRate;
}

}  // namespace tq::scene
