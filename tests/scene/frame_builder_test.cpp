/*
 * Checks the frame description the scene builds: the order and rest angle of the world rotation,
 * the fixed projection, the view from the eye to the origin, and the draw lists DescribeFrame
 * makes for the medium stage and for a save page. The fixtures fill a SceneState, call
 * DescribeFrame and read the items back in draw order: plain items first, then the chosen one,
 * then four Highlight shine passes. The render states each mode asks for are checked on their own.
 */
#include "core/scene/frame_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/scene/media_boxes.h"
#include "core/scene/page_layout.h"

namespace tq::scene {
namespace {

// A quarter turn in radians.
constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

// Compares each component within 1e-4, because quarter-turn rotations leave float round-off.
void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

TEST(WorldRotationTest, TurnsAboutZThenXThenYWithTheRestAngleAdded) {
  // With y cancelling the rest angle, z then x takes (1, 0, 0) to (0, 1, 0) and then (0, 0, 1);
  // x first would leave it at (1, 0, 0) and z would then give (0, 1, 0).
  const Matrix4 world = WorldRotation(Angles{kHalfPi, -kRestAngleY, kHalfPi});
  ExpectNear(TransformPoint({1, 0, 0}, world), {0, 0, 1}, "z then x");

  // Only the y turn: a quarter turn beyond the rest angle takes +x to -z.
  const Matrix4 turn = WorldRotation(Angles{0, kHalfPi - kRestAngleY, 0});
  ExpectNear(TransformPoint({1, 0, 0}, turn), {0, 0, -1}, "about y");
}

TEST(ProjectionTest, FixedMatrixWithNearPlaneAtOne) {
  const Matrix4 p = SceneProjection();
  // Entry 11 copies z into w, and entry 14 subtracts 1 from z, so depth (z - 1) / z is 0 at z = 1.
  // The entries are whole numbers, so they are compared exactly.
  const float expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p.m[static_cast<std::size_t>(i)], expected[i]) << i;
}

TEST(ViewTest, CameraLooksFromTheEyeAtTheOrigin) {
  SceneState state;
  state.eye = {0, 5, -20};
  const FrameDescription frame = DescribeFrame(state, {});
  // The eye at (0, 5, -20) stands sqrt(425), about 20.6, from the origin, so the origin lands that
  // far along +z in view space.
  const float distance = std::sqrt(25.0f + 400.0f);
  ExpectNear(TransformPoint(state.eye, frame.view), {0, 0, 0}, "eye");
  ExpectNear(TransformPoint({0, 0, 0}, frame.view), {0, 0, distance}, "origin straight ahead");
  EXPECT_GT(TransformPoint({0, 10, 0}, frame.view).y, 0.0f) << "y stays up";
  EXPECT_EQ(frame.clear_colour, (Rgb{0x30, 0x00, 0x80}));
}

class MediaFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two detected media. The second one is drawn with picture index 2, as checked below.
    const std::vector<std::uint8_t> codes = {1, 3};
    SetDetectedMedia(state, codes);
    BuildMediaBoxes(state);
    state.stage = Stage::ChooseMedium;
    state.angles = Angles{0.0f, 0.1f, 0.0f};
  }
  SceneState state;
};

// Selecting the second medium gives six items: medium 0 plain, medium 1 blended, then four shine
// passes.
TEST_F(MediaFrameTest, HighlightedMediumIsBlendedAndFollowedByFourShinePasses) {
  state.selected_medium = 1;
  FrameInputs inputs;
  inputs.shine_start_frame = 8;
  inputs.light_position = {1, 2, 3};
  const FrameDescription frame = DescribeFrame(state, inputs);

  ASSERT_EQ(frame.items.size(), 6u);
  const DrawItem& plain = frame.items[0];
  EXPECT_EQ(plain.role, DrawRole::Item);
  EXPECT_EQ(plain.mode, RenderMode::Plain);
  EXPECT_EQ(plain.mesh.source, MeshSource::MediumBox);
  EXPECT_EQ(plain.mesh.vertices.size(), kBoxVertices);
  EXPECT_EQ(plain.texture.source, TextureSource::MediumPicture);
  EXPECT_EQ(plain.texture.index, 0);
  EXPECT_EQ(plain.material, WhiteMaterial());

  const DrawItem& chosen = frame.items[1];
  EXPECT_EQ(chosen.mode, RenderMode::Blended);
  EXPECT_EQ(chosen.mesh.index, 1);
  EXPECT_EQ(chosen.texture.index, 2);  // the SmartMedia picture

  // The shine frames count on from shine_start_frame and wrap from 9 to 0. Emissive red and blue
  // grow with the pass number: pass 3 gives 0.45 red and 1.02 blue.
  const int frames[4] = {8, 9, 0, 1};
  const Matrix4 rotation = WorldRotation(state.angles);
  for (int pass = 1; pass <= 4; ++pass) {
    const DrawItem& shine = frame.items[static_cast<std::size_t>(1 + pass)];
    EXPECT_EQ(shine.role, DrawRole::Highlight);
    EXPECT_EQ(shine.mode, RenderMode::Blended);
    EXPECT_EQ(shine.mesh.source, MeshSource::HighlightPlane);
    EXPECT_EQ(shine.texture.source, TextureSource::ShineFrame);
    EXPECT_EQ(shine.texture.index, frames[pass - 1]) << "pass " << pass;
    EXPECT_FLOAT_EQ(shine.material.emissive.red, 0.15f * pass);
    EXPECT_FLOAT_EQ(shine.material.emissive.blue, 0.34f * pass);
    EXPECT_EQ(shine.material.diffuse, (ColourF{0, 0, 0, 1}));
    // The plane's centre stands a quarter below the medium's and turns with the world.
    ExpectNear(TransformPoint({0, 0, 0}, shine.world),
               TransformPoint({-4.0f, -0.25f, 0.0f}, rotation), "shine centre");
  }
  ExpectNear(frame.light.position, {1, 2, 3}, "light");
  EXPECT_EQ(frame.light.index, 1);
}

TEST_F(MediaFrameTest, UnknownMediumIsNotDrawn) {
  // An unknown code drops that medium, so the only item left is mesh 1.
  state.media[0].code = 0x7F;
  const FrameDescription frame = DescribeFrame(state, {});
  ASSERT_EQ(frame.items.size(), 1u);
  EXPECT_EQ(frame.items[0].mesh.index, 1);
}

TEST(RenderStatesTest, BlendedModeAddsWithoutDepthWritesOrCulling) {
  const RenderStates blended = RenderStatesOf(RenderMode::Blended);
  EXPECT_TRUE(blended.alpha_blending);
  EXPECT_FALSE(blended.depth_writes);
  EXPECT_EQ(blended.cull, CullMode::None);
  const RenderStates plain = RenderStatesOf(RenderMode::Plain);
  EXPECT_FALSE(plain.alpha_blending);
  EXPECT_TRUE(plain.depth_writes);
  EXPECT_EQ(plain.cull, CullMode::CounterClockwise);
}

class PageFrameTest : public ::testing::Test {
 protected:
  // Places a slot at its position on a page of page_count icons, with the given number of shapes.
  void Load(int slot, int shapes) {
    PrepareIconSlot(state.slots[static_cast<std::size_t>(slot)],
                    PagePosition(slot, state.page_count), static_cast<std::uint32_t>(shapes), 3);
  }
  SceneState state;
};

// Gives six items: slot 0 plain, slot 1 drawing shape 2 straight from the slot's own vertex
// storage (the same data pointer), then four shine passes in front of the cleared slot 2. Slot 3
// lies beyond page_count 3 and is not drawn.
TEST_F(PageFrameTest, PageDrawsEachIconsCurrentShapeAndShinesInFrontOfTheHighlightedOne) {
  state.stage = Stage::ChooseSave;
  state.page_count = 3;
  Load(0, 1);
  Load(1, 3);
  state.slots[1].current_shape = 2;
  // Slot 2's icon could not be read: nothing to draw, but the highlight still shows the choice.
  ClearIconSlot(state.slots[2]);
  // The position is set again after clearing so that the shine has a place to stand.
  state.slots[2].position = PagePosition(2, 3);
  state.page_selection = 2;
  Load(3, 1);  // beyond the page: never drawn

  const FrameDescription frame = DescribeFrame(state, {});
  ASSERT_EQ(frame.items.size(), 6u);
  EXPECT_EQ(frame.items[0].mode, RenderMode::Plain);
  EXPECT_EQ(frame.items[1].mesh.source, MeshSource::IconSlot);
  EXPECT_EQ(frame.items[1].mesh.shape, 2u);
  EXPECT_EQ(frame.items[1].mesh.vertices.data(), state.slots[1].ShapeVertices(2).data());
  EXPECT_EQ(frame.items[1].texture.source, TextureSource::IconSlot);
  EXPECT_EQ(frame.items[1].texture.texels.size(), kIconTextureBytes);
  for (std::size_t i = 2; i < 6; ++i) EXPECT_EQ(frame.items[i].role, DrawRole::Highlight);
  // Icon 2 of 3 stands at (4, 2, 0): the shine is 2 above and 2 behind it.
  ExpectNear(TransformPoint({0, 0, 0}, frame.items[2].world),
             TransformPoint({4, 4, 2}, WorldRotation(state.angles)), "shine centre");
}

// In both stages only slot 0 is drawn, plain and with no shine, although slot 1 is loaded.
TEST_F(PageFrameTest, OpenedSaveIsSlotZeroAloneAndPlain) {
  for (Stage stage : {Stage::SaveFlyIn, Stage::SaveOpened}) {
    state.stage = stage;
    state.page_count = 4;
    state.page_selection = 0;
    Load(0, 1);
    Load(1, 1);
    const FrameDescription frame = DescribeFrame(state, {});
    ASSERT_EQ(frame.items.size(), 1u);
    EXPECT_EQ(frame.items[0].mesh.index, 0);
    EXPECT_EQ(frame.items[0].mode, RenderMode::Plain);
  }
}

}  // namespace
}  // namespace tq::scene
