// The per-frame motion together with the stage timer: how long each fly-in lasts, when the timer
// ends it, and which panels stand at each step.
#include "core/scene/frame_motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/scene/stage_machine.h"
#include "core/scene/stage_setup.h"
#include "tests/scene/scene_test_browser.h"

namespace tq::scene {
namespace {

class FlyInTest : public ::testing::Test {
 protected:
  // Sets the stage and runs its setup with the fake browser and a folder that does not exist.
  void Start(Stage stage) {
    state.stage = stage;
    SetUpStage(state, browser, "/nonexistent");
  }
  // Moves the camera n frames with no timer tick, so each test drives frames and ticks separately.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) AdvanceCamera(state);
  }

  testing::FakeBrowser browser;
  SceneState state;
};

// After 31 frames the eye is still 2.5 short of -20, and a tick keeps the stage. Once the 32nd
// frame lands, further frames hold the eye, and the next tick moves to ChooseMedium with every
// panel off.
TEST_F(FlyInTest, MediaArriveAfterThirtyTwoFramesTurningOnTheWay) {
  Start(Stage::MediaFlyIn);
  Frames(31);
  EXPECT_FLOAT_EQ(state.eye.z, -22.5f);
  StageTimerTick(state);
  EXPECT_EQ(state.stage, Stage::MediaFlyIn);

  Frames(1);
  EXPECT_FLOAT_EQ(state.eye.z, -20.0f);
  EXPECT_NEAR(state.angles.y, 6.4f, 1e-4f);
  Frames(5);
  EXPECT_FLOAT_EQ(state.eye.z, -20.0f);  // and stays there
  EXPECT_NEAR(state.angles.y, 6.4f, 1e-4f);
  StageTimerTick(state);
  EXPECT_EQ(state.stage, Stage::ChooseMedium);
  EXPECT_EQ(state.panels, PanelState{});
}

TEST_F(FlyInTest, PageTumblesUprightAndItsTickShowsTheListPanel) {
  state.panels.saver_panel = true;
  Start(Stage::PageFlyIn);
  // The x angle starts at -6.399 and gains 0.2 a frame: 32 frames give 6.4, leaving 0.001.
  EXPECT_FLOAT_EQ(state.angles.x, -6.399f);
  Frames(32);
  EXPECT_FLOAT_EQ(state.eye.z, -20.0f);
  EXPECT_NEAR(state.angles.x, 0.001f, 1e-4f);
  StageTimerTick(state);
  EXPECT_EQ(state.stage, Stage::ChooseSave);
  EXPECT_TRUE(state.panels.saver_list_panel);
  EXPECT_FALSE(state.panels.saver_panel);
}

// The eye reaches -15 after 17 frames and -10 on the 18th, then holds. Ticks move to SaveOpened
// only after that.
TEST_F(FlyInTest, OpenedSaveStopsAtMinusTenAfterEighteenFrames) {
  state.panels.saver_list_panel = true;
  Start(Stage::SaveFlyIn);
  StageTimerTick(state);  // the first tick of the fly-in takes the list's panel away
  EXPECT_FALSE(state.panels.saver_list_panel);
  EXPECT_EQ(state.stage, Stage::SaveFlyIn);

  Frames(17);
  EXPECT_FLOAT_EQ(state.eye.z, -15.0f);
  StageTimerTick(state);
  EXPECT_EQ(state.stage, Stage::SaveFlyIn);
  Frames(1);
  EXPECT_FLOAT_EQ(state.eye.z, -10.0f);
  Frames(3);
  EXPECT_FLOAT_EQ(state.eye.z, -10.0f);
  StageTimerTick(state);
  EXPECT_EQ(state.stage, Stage::SaveOpened);
  EXPECT_TRUE(state.panels.saver_panel);
}

// When the fly-in is over before any tick, a single tick must both drop the list panel and show
// the saver panel.
TEST_F(FlyInTest, FlyInOverBeforeTheFirstTickStillNeverShowsBothPanels) {
  state.panels.saver_list_panel = true;
  Start(Stage::SaveFlyIn);
  Frames(18);
  StageTimerTick(state);
  EXPECT_EQ(state.stage, Stage::SaveOpened);
  EXPECT_TRUE(state.panels.saver_panel);
  EXPECT_FALSE(state.panels.saver_list_panel);
}

TEST_F(FlyInTest, ChoosingStagesHoldTheWorldNearlyStill) {
  for (Stage stage : {Stage::ChooseMedium, Stage::ChooseSave}) {
    Start(stage);
    EXPECT_EQ(state.angles, kRestAngles);
    Frames(3);
    EXPECT_EQ(state.angles, (Angles{0.0f, 0.1f, 0.0f}));
    EXPECT_FLOAT_EQ(state.eye.z, -20.0f);
  }
}

// Each frame zeroes x and z and adds 0.01 to y. At 359.995 the step reaches 360.005 and y starts
// over at 0, not at 0.005.
TEST_F(FlyInTest, OpenedSaveTurnsAHundredthPerFrameAndStartsOverAt360) {
  Start(Stage::SaveOpened);
  EXPECT_FLOAT_EQ(state.eye.z, -30.0f);
  state.angles = Angles{0.5f, 1.0f, 0.25f};
  Frames(1);
  EXPECT_EQ(state.angles.x, 0.0f);
  EXPECT_EQ(state.angles.z, 0.0f);
  EXPECT_FLOAT_EQ(state.angles.y, 1.01f);

  state.angles.y = 359.995f;
  Frames(1);
  EXPECT_EQ(state.angles.y, 0.0f);
}

// Each point lies 15 from the origin. a never passes 3 and b never passes 30. After 1099 steps, a
// has restarted once (1099 - 600 = 499 steps) and b once (1099 - 1000 = 99 steps).
TEST(LightPathTest, TheLightWalksASphereOfRadiusFifteenAndStartsOver) {
  LightPath light;
  EXPECT_EQ(AdvanceLight(light), (Vec3{15.0f, 0.0f, 0.0f}));
  for (int frame = 1; frame < 1100; ++frame) {
    const Vec3 p = AdvanceLight(light);
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 15.0f, 1e-3f);
    ASSERT_LE(light.a, 3.0f);
    ASSERT_LE(light.b, 30.0f);
  }
  // a starts over after about 600 steps of 0.005, b after about 1000 steps of 0.03.
  EXPECT_NEAR(light.a, 499 * 0.005f, 0.011f);
  EXPECT_NEAR(light.b, 99 * 0.03f, 0.061f);
}

// Only in ChooseSave, and only for slots inside page_count that have more than one shape, does
// each tick step the shape 1, 2, 0. Single-shape slots and slots beyond the page stay at 0, and
// other stages leave the shapes as they are.
TEST(ShapeAnimationTest, TimerStepsPageSlotsWithSeveralShapesOnlyInStageThree) {
  SceneState state;
  state.stage = Stage::ChooseSave;
  state.page_count = 2;
  PrepareIconSlot(state.slots[0], {}, 3, 36);
  PrepareIconSlot(state.slots[1], {}, 1, 36);
  PrepareIconSlot(state.slots[2], {}, 3, 36);  // left over from a longer page

  for (std::uint32_t expected : {1u, 2u, 0u}) {
    StageTimerTick(state);
    EXPECT_EQ(state.slots[0].current_shape, expected);
  }
  EXPECT_EQ(state.slots[1].current_shape, 0u);
  EXPECT_EQ(state.slots[2].current_shape, 0u);

  state.stage = Stage::SaveOpened;
  StageTimerTick(state);
  EXPECT_EQ(state.slots[0].current_shape, 1u);
  state.stage = Stage::ChooseMedium;
  StageTimerTick(state);
  EXPECT_EQ(state.slots[0].current_shape, 1u);
}

// The caption index starts at 1, counts to 12 and wraps back to 1.
TEST(CaptionTimerTest, CaptionIndexRunsOneToTwelveAndRoundAgain) {
  SceneState state;
  EXPECT_EQ(state.caption_index, 1);
  for (int tick = 2; tick <= 12; ++tick) {
    CaptionTimerTick(state);
    EXPECT_EQ(state.caption_index, tick);
  }
  CaptionTimerTick(state);
  EXPECT_EQ(state.caption_index, 1);
}

}  // namespace
}  // namespace tq::scene
