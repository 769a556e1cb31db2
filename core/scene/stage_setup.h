#pragma once
// What runs each time the render host has started: the stage's content is (re)built and the camera
// and world angles are put at the stage's starting point.

#include <filesystem>
#include <optional>
#include <vector>

#include "core/scene/media_browser.h"
#include "core/scene/page_layout.h"
#include "core/scene/scene_state.h"

namespace tq::scene {

enum class StageContent { MediaBoxes, Page, SelectedIcon };

struct StageStart {
  StageContent content;
  Vec3 eye;
  // The angles the stage starts from; none keeps the rest angles.
  std::optional<Angles> angles;
};

// The stage setup table: the fly-in stages start far away (z = -100), the others close by.
StageStart StageStartOf(Stage stage);

// Runs the stage setup for the current stage. Returns the icons that could not be shown.
std::vector<IconLoadProblem> SetUpStage(SceneState& state, const MediaBrowser& browser,
                                        const std::filesystem::path& work_folder);

}  // namespace tq::scene
