/*
 * Checks how detected medium codes become placed boxes. SetDetectedMedia records at most two codes
 * and resets the highlight, and BuildMediaBoxes then places each medium and fills its box vertices
 * with a size chosen by its code. One medium stands at x = 0, and a pair stands at +4 and -4. The
 * tests always call the two in that order through Detected, then read the vertices back as
 * extents, texture coordinates and normals.
 */
#include "core/scene/media_boxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace tq::scene {
namespace {

// Running bounds of a box. Starting each minimum at 1e9 and each maximum at -1e9 lets the first
// vertex replace all six; an empty box leaves them inverted.
struct Extent {
  float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f, min_z = 1e9f, max_z = -1e9f;
};

Extent ExtentOf(const Medium& medium) {
  Extent e;
  for (const IconVertex& v : medium.box) {
    e.min_x = std::min(e.min_x, v.x);
    e.max_x = std::max(e.max_x, v.x);
    e.min_y = std::min(e.min_y, v.y);
    e.max_y = std::max(e.max_y, v.y);
    e.min_z = std::min(e.min_z, v.z);
    e.max_z = std::max(e.max_z, v.z);
  }
  return e;
}

// Builds a state the way a scan does: media first, then boxes, because boxes are placed from the
// media list.
SceneState Detected(std::vector<std::uint8_t> codes) {
  SceneState state;
  SetDetectedMedia(state, codes);
  BuildMediaBoxes(state);
  return state;
}

TEST(MediaBoxesTest, OneMediumStandsInTheMiddleTwoStandFourEitherSide) {
  EXPECT_EQ(Detected({1}).media[0].position.x, 0.0f);
  const SceneState two = Detected({2, 3});
  EXPECT_EQ(two.media[0].position.x, 4.0f);
  EXPECT_EQ(two.media[1].position.x, -4.0f);
}

struct ShapeCase {
  std::uint8_t code;
  float half_x, half_y, half_z;
};

class MediumShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MediumShapeTest, BoxHasTheMediumsSizeAroundItsPlace) {
  const ShapeCase& c = GetParam();
  // A code 1 medium goes first, so the tested code takes the second place at x = -4. Its x bounds
  // are therefore offset by -4, y is checked only at the top, and z around 0.
  const SceneState state = Detected({1, c.code});
  const Extent e = ExtentOf(state.media[1]);
  EXPECT_FLOAT_EQ(e.min_x, -4.0f - c.half_x);
  EXPECT_FLOAT_EQ(e.max_x, -4.0f + c.half_x);
  EXPECT_FLOAT_EQ(e.max_y, c.half_y);
  EXPECT_FLOAT_EQ(e.min_z, -c.half_z);
  EXPECT_FLOAT_EQ(e.max_z, c.half_z);
}

// Codes 1 and 2 share one size, and code 3 is lower and thinner. For example, code 3 in the second
// place spans x from -5.4 to -2.6.
INSTANTIATE_TEST_SUITE_P(Kinds, MediumShapeTest,
                         ::testing::Values(ShapeCase{1, 1.4f, 2.0f, 0.2f},
                                           ShapeCase{2, 1.4f, 2.0f, 0.2f},
                                           ShapeCase{3, 1.4f, 1.7f, 0.04f}));

TEST(MediaBoxesTest, FrontShowsThePictureAndTheOtherFacesTheEdgeStrip) {
  const SceneState state = Detected({1});
  const auto& box = state.media[0].box;
  for (std::size_t i = 0; i < box.size(); ++i) {
    // Front vertices are told apart by a +z normal. Their u stays at 0 or 0.7, while every other
    // face uses only 0.8 or 0.9.
    const bool front = box[i].nz == 1.0f;
    EXPECT_EQ(box[i].tu == 0.0f || box[i].tu == 0.7f, front) << "vertex " << i;
    EXPECT_EQ(box[i].tu == 0.8f || box[i].tu == 0.9f, !front) << "vertex " << i;
  }
}

TEST(MediaBoxesTest, UnknownMediumKeepsItsPlaceButHasNoShape) {
  // Code 7 has no shape case. It still takes the first place at +4 and pushes code 1 to -4, but
  // its vertices stay zeroed.
  const SceneState state = Detected({7, 1});
  EXPECT_EQ(state.media[0].position.x, 4.0f);
  EXPECT_TRUE(std::all_of(state.media[0].box.begin(), state.media[0].box.end(),
                          [](const IconVertex& v) { return v.x == 0.0f && v.nz == 0.0f; }));
  EXPECT_EQ(state.media[1].position.x, -4.0f);
}

TEST(MediaBoxesTest, DetectionKeepsAtMostTwoMediaAndHighlightsTheFirst) {
  SceneState state;
  // Preset to 1 so the test can see detection move the highlight back to the first medium.
  state.selected_medium = 1;
  const std::vector<std::uint8_t> codes = {1, 3, 2};
  SetDetectedMedia(state, codes);
  // Three codes arrive: the third, 2, is dropped, and the second keeps its place.
  ASSERT_EQ(state.media.size(), 2u);
  EXPECT_EQ(state.media[1].code, 3);
  EXPECT_EQ(state.selected_medium, 0);
}

}  // namespace
}  // namespace tq::scene
