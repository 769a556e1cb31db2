/*
 * Checks SetUpStage, which moves the eye and world angles to a stage's start and builds what the
 * stage shows. That is the media boxes, the current page of icons, or the selected save's icon
 * alone. Each case starts from the same browser and from off values for eye and angles, so every
 * field checked must have been set by the setup itself.
 */
#include "core/scene/stage_setup.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/scene/media_boxes.h"
#include "tests/scene/scene_test_browser.h"

namespace tq::scene {
namespace {

using testing::FakeBrowser;
using testing::TempFolder;

struct SetupCase {
  Stage stage;
  float eye_z;
  Angles angles;
  StageContent content;
};

class StageSetupTest : public ::testing::TestWithParam<SetupCase> {};

TEST_P(StageSetupTest, EachStageStartsFromItsPlaceWithItsContent) {
  const SetupCase& c = GetParam();
  TempFolder work;
  FakeBrowser browser;
  browser.SetSavers(8);
  testing::GiveIcons(browser, work);
  browser.summary.page_start = 6;  // a page of 2
  browser.summary.chosen_index = 7;

  SceneState state;
  const std::vector<std::uint8_t> codes = {1, 2};
  SetDetectedMedia(state, codes);
  state.stage = c.stage;
  state.angles = Angles{1, 2, 3};
  state.eye = {9, 9, 9};

  EXPECT_TRUE(SetUpStage(state, browser, work.path()).empty());
  EXPECT_EQ(state.eye, (Vec3{0, 5, c.eye_z}));
  EXPECT_EQ(state.angles, c.angles);
  switch (c.content) {
    case StageContent::MediaBoxes:
      EXPECT_EQ(state.media[1].position.x, -4.0f);
      // A nonzero normal shows the boxes were built, and an unloaded slot 0 shows no icon was
      // read.
      EXPECT_NE(state.media[0].box[0].nz, 0.0f);
      EXPECT_FALSE(state.slots[0].loaded);
      break;
    case StageContent::Page:
      EXPECT_EQ(state.page_count, 2);
      EXPECT_EQ(state.slots[1].position.x, -4.0f);
      break;
    case StageContent::SelectedIcon:
      // The selected icon clears the page count and uses slot 0 alone, standing low at y = -2.
      EXPECT_EQ(state.page_count, 0);
      EXPECT_TRUE(state.slots[0].loaded);
      EXPECT_EQ(state.slots[0].position.y, -2.0f);
      break;
  }
}

// Fly-ins start far off at z = -100 and choosing stages at -20, while an opened save stands at
// -30. Only the page fly-in starts tilted about x.
INSTANTIATE_TEST_SUITE_P(
    Stages, StageSetupTest,
    ::testing::Values(SetupCase{Stage::MediaFlyIn, -100, Angles{0, 0, 0}, StageContent::MediaBoxes},
                      SetupCase{Stage::ChooseMedium, -20, kRestAngles, StageContent::MediaBoxes},
                      SetupCase{Stage::PageFlyIn, -100, Angles{-6.399f, 0, 0}, StageContent::Page},
                      SetupCase{Stage::ChooseSave, -20, kRestAngles, StageContent::Page},
                      SetupCase{Stage::SaveFlyIn, -100, Angles{0, 0, 0},
                                StageContent::SelectedIcon},
                      SetupCase{Stage::SaveOpened, -30, kRestAngles, StageContent::SelectedIcon}));

}  // namespace
}  // namespace tq::scene
