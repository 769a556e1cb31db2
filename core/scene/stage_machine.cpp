#include "core/scene/stage_machine.h"

namespace tq::scene {

void CaptionTimerTick(SceneState& state) {
  state.caption_index = state.caption_index >= kCaptionCount ? 1 : state.caption_index + 1;
}

void AdvanceShape(IconSlot& slot) {
  if (slot.shape_count <= 1) return;
  slot.current_shape = slot.current_shape + 1 >= slot.shape_count ? 0 : slot.current_shape + 1;
}

void StageTimerTick(SceneState& state) {
  switch (state.stage) {
    case Stage::MediaFlyIn:
      if (state.eye.z >= kFlyInDoneEyeZ) state.stage = Stage::ChooseMedium;
      break;
    case Stage::ChooseMedium:
      break;
    case Stage::PageFlyIn:
      if (state.eye.z >= kFlyInDoneEyeZ) {
        state.stage = Stage::ChooseSave;
        state.panels.saver_list_panel = true;
        state.panels.saver_panel = false;
      }
      break;
    case Stage::ChooseSave:
      for (int i = 0; i < state.page_count && i < kIconSlotCount; ++i) {
        AdvanceShape(state.slots[static_cast<std::size_t>(i)]);
      }
      break;
    case Stage::SaveFlyIn:
      // The list's panel goes at the first tick of the fly-in. With a fast renderer the fly-in can
      // be over before that tick, and the two panels must still never stand together.
      state.panels.saver_list_panel = false;
      if (state.eye.z >= kSaveFlyInDoneEyeZ) {
        state.stage = Stage::SaveOpened;
        state.panels.saver_panel = true;
      }
      break;
    case Stage::SaveOpened:
      AdvanceShape(state.slots[0]);
      break;
  }
}

}  // namespace tq::scene
