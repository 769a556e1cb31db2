/*
 * Pairs each stage with the content it shows, its starting eye and its starting angles. SetUpStage
 * puts the camera and the world angles there first and then rebuilds that content.
 */
#include "core/scene/stage_setup.h"

#include "core/scene/media_boxes.h"

namespace tq::scene {

StageStart StageStartOf(Stage stage) {
  constexpr Angles kFlat{0.0f, 0.0f, 0.0f};
  switch (stage) {
    case Stage::MediaFlyIn:
      return {StageContent::MediaBoxes, {0.0f, 5.0f, -100.0f}, kFlat};
    case Stage::ChooseMedium:
      return {StageContent::MediaBoxes, {0.0f, 5.0f, -20.0f}, std::nullopt};
    case Stage::PageFlyIn:
      // Tilted almost a full turn back about x, so the page tumbles upright while flying in.
      return {StageContent::Page, {0.0f, 5.0f, -100.0f}, Angles{-6.399f, 0.0f, 0.0f}};
    case Stage::ChooseSave:
      return {StageContent::Page, {0.0f, 5.0f, -20.0f}, std::nullopt};
    case Stage::SaveFlyIn:
      return {StageContent::SelectedIcon, {0.0f, 5.0f, -100.0f}, kFlat};
    case Stage::SaveOpened:
      return {StageContent::SelectedIcon, {0.0f, 5.0f, -30.0f}, std::nullopt};
  }
  // A value outside the enum falls back to the same start as MediaFlyIn.
  return {StageContent::MediaBoxes, {0.0f, 5.0f, -100.0f}, kFlat};
}

std::vector<IconLoadProblem> SetUpStage(SceneState& state, const MediaBrowser& browser,
                                        const std::filesystem::path& work_folder) {
  const StageStart start = StageStartOf(state.stage);
  // A stage whose start has no angles gets the rest angles (0, 3.1, 0); the camera and angles are
  // set before the content is built.
  state.angles = start.angles.value_or(kRestAngles);
  state.eye = start.eye;
  // Only the page and the selected icon can report icon load problems, and the media boxes always
  // return an empty list.
  switch (start.content) {
    case StageContent::MediaBoxes:
      BuildMediaBoxes(state);
      return {};
    case StageContent::Page:
      return LayoutPage(state, browser, work_folder);
    case StageContent::SelectedIcon:
      return LoadSelectedIcon(state, browser, work_folder);
  }
  return {};
}

}  // namespace tq::scene
