// Known frames drawn off screen: the clear, texture orientation, culling and blending of the two
// drawing modes, the depth buffer switch, the light's highlight and the version-driven uploads.
#include "app/render/frame_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/scene/frame_builder.h"
#include "core/scene/icon_box.h"
#include "tests/render/render_test_support.h"
#include "tests/scene/icon_test_files.h"

namespace tq::render {
namespace {

using scene::testing::TempFolder;
using testing::IsClearColour;
using testing::OffscreenScene;
using testing::PanelPixelOf;

// A camera 5 before the origin looking along +z, the light off to the side so that only the white
// ambient light colours the faces turned to the camera (no specular spot).
scene::FrameDescription CameraFrame() {
  scene::FrameDescription frame;
  frame.view = scene::LookAt({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  frame.projection = scene::SceneProjection();
  frame.light.position = {15.0f, 0.0f, 0.0f};
  frame.content_version = 1;
  return frame;
}

// A flat box at `centre`, its -z face (the one the camera sees) carrying the whole texture.
std::array<scene::IconVertex, scene::kBoxVertices> FlatBox(scene::Vec3 centre, float half = 1.0f) {
  std::array<scene::IconVertex, scene::kBoxVertices> box{};
  scene::BuildIconBox(box, scene::BoxShape{{centre.x, centre.y, centre.z}, half, half, 0.01f},
                      scene::TexRect{0.0f, 1.0f, 0.0f, 1.0f});
  return box;
}

std::vector<std::uint8_t> SolidTexture(scene::Rgb colour) {
  std::vector<std::uint8_t> texels(scene::kIconTextureBytes);
  scene::FillTexture(texels, colour);
  return texels;
}

scene::DrawItem SlotItem(std::span<const scene::IconVertex> vertices, int slot,
                         std::span<const std::uint8_t> texels,
                         scene::RenderMode mode = scene::RenderMode::Plain) {
  scene::DrawItem item;
  item.mesh = scene::MeshRef{scene::MeshSource::IconSlot, slot, 0, vertices};
  item.texture = scene::TextureRef{scene::TextureSource::IconSlot, slot, texels};
  item.mode = mode;
  item.material = scene::WhiteMaterial();
  item.world = scene::IdentityMatrix();
  return item;
}

QRgb PixelAt(const QImage& image, const scene::FrameDescription& frame, scene::Vec3 point) {
  const auto at = PanelPixelOf(frame, scene::IdentityMatrix(), point);
  EXPECT_TRUE(at.has_value());
  return at ? image.pixel(*at) : 0;
}

bool Near(QRgb pixel, scene::Rgb expected, int tolerance = 8) {
  return std::abs(qRed(pixel) - expected.red) <= tolerance &&
         std::abs(qGreen(pixel) - expected.green) <= tolerance &&
         std::abs(qBlue(pixel) - expected.blue) <= tolerance;
}

class FrameRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteScenePictures(work.path());
    target = std::make_unique<OffscreenScene>(work.path());
    ASSERT_TRUE(target->Ready());
    ASSERT_TRUE(target->renderer().Problems().empty());
  }
  TempFolder work;
  std::unique_ptr<OffscreenScene> target;
};

TEST_F(FrameRendererTest, AnEmptyFrameIsTheClearColourEverywhere) {
  const QImage image = target->Render(CameraFrame());
  for (QPoint corner : {QPoint(0, 0), QPoint(347, 0), QPoint(0, 280), QPoint(347, 280),
                        QPoint(174, 140)}) {
    EXPECT_TRUE(IsClearColour(image.pixel(corner))) << corner.x() << "," << corner.y();
  }
}

// Each quarter of the texture carries its own colour; the quarters must land where the texture
// has them, seen from the camera: not mirrored, not upside down.
TEST_F(FrameRendererTest, AMarkedTextureLandsUprightAndUnmirrored) {
  std::vector<std::uint8_t> texels(scene::kIconTextureBytes);
  const scene::Rgb top_left{255, 0, 0}, top_right{0, 255, 0}, bottom_left{0, 0, 255},
      bottom_right{255, 255, 255};
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      scene::PlotTexel(texels, x, y,
                       y < 64 ? (x < 64 ? top_left : top_right)
                              : (x < 64 ? bottom_left : bottom_right));
    }
  }
  const auto box = FlatBox({0.0f, 0.0f, 0.0f});
  scene::FrameDescription frame = CameraFrame();
  frame.items.push_back(SlotItem(box, 0, texels));
  const QImage image = target->Render(frame);

  const struct {
    scene::Vec3 point;
    scene::Rgb colour;
  } cases[] = {
      {{-0.5f, 0.5f, -0.01f}, top_left},
      {{0.5f, 0.5f, -0.01f}, top_right},
      {{-0.5f, -0.5f, -0.01f}, bottom_left},
      {{0.5f, -0.5f, -0.01f}, bottom_right},
  };
  for (const auto& c : cases) {
    const QRgb pixel = PixelAt(image, frame, c.point);
    EXPECT_TRUE(Near(pixel, c.colour)) << "at " << c.point.x << "," << c.point.y << ": "
                                       << qRed(pixel) << "," << qGreen(pixel) << ","
                                       << qBlue(pixel);
  }
}

// The -z face of a box winds clockwise as the camera sees it and the +z face counter-clockwise:
// the plain mode culls the latter, the blended mode draws both.
TEST_F(FrameRendererTest, ThePlainModeCullsFacesTurnedAwayAndTheBlendedModeDoesNot) {
  const auto box = FlatBox({0.0f, 0.0f, 0.0f});
  const std::span<const scene::IconVertex> front_face(box.data(), 6);
  const std::span<const scene::IconVertex> back_face(box.data() + 6, 6);
  const auto red = SolidTexture({255, 0, 0});
  const struct {
    std::span<const scene::IconVertex> face;
    scene::RenderMode mode;
    bool drawn;
  } cases[] = {
      {front_face, scene::RenderMode::Plain, true},
      {back_face, scene::RenderMode::Plain, false},
      {front_face, scene::RenderMode::Blended, true},
      {back_face, scene::RenderMode::Blended, true},
  };
  std::uint64_t version = 1;
  for (const auto& c : cases) {
    scene::FrameDescription frame = CameraFrame();
    frame.content_version = ++version;  // a new mesh in the same slot
    frame.items.push_back(SlotItem(c.face, 0, red, c.mode));
    const QImage image = target->Render(frame);
    EXPECT_EQ(!IsClearColour(PixelAt(image, frame, {0.0f, 0.0f, 0.0f})), c.drawn)
        << "face " << (c.face.data() == box.data() ? "-z" : "+z") << " mode "
        << static_cast<int>(c.mode);
  }
}

// The plain mode replaces the picture; the blended mode adds the item on top of it.
TEST_F(FrameRendererTest, TheBlendedModeAddsTheItemToWhatIsBehind) {
  const auto box = FlatBox({0.0f, 0.0f, 0.0f});
  const auto red = SolidTexture({255, 0, 0});
  const struct {
    scene::RenderMode mode;
    scene::Rgb expected;
  } cases[] = {
      {scene::RenderMode::Plain, {255, 0, 0}},
      {scene::RenderMode::Blended, {255, 0, 0x80}},
  };
  for (const auto& c : cases) {
    scene::FrameDescription frame = CameraFrame();
    frame.items.push_back(SlotItem(box, 0, red, c.mode));
    const QRgb pixel = PixelAt(target->Render(frame), frame, {0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(Near(pixel, c.expected)) << static_cast<int>(c.mode) << ": " << qRed(pixel) << ","
                                         << qGreen(pixel) << "," << qBlue(pixel);
  }
}

// A near red box drawn first and a far green one drawn over it: with the depth buffer the near one
// stays in front; without one the last drawn wins.
TEST_F(FrameRendererTest, TheDepthBufferKeepsTheNearerItemInFront) {
  const auto near_box = FlatBox({0.0f, 0.0f, -1.0f});
  const auto far_box = FlatBox({0.0f, 0.0f, 1.0f}, 2.0f);
  const auto red = SolidTexture({255, 0, 0});
  const auto green = SolidTexture({0, 255, 0});
  scene::FrameDescription frame = CameraFrame();
  frame.items.push_back(SlotItem(near_box, 0, red));
  frame.items.push_back(SlotItem(far_box, 1, green));
  for (bool depth_buffer : {true, false}) {
    const QRgb pixel = PixelAt(target->Render(frame, depth_buffer), frame, {0.0f, 0.0f, -1.01f});
    EXPECT_TRUE(Near(pixel, depth_buffer ? scene::Rgb{255, 0, 0} : scene::Rgb{0, 255, 0}))
        << "depth buffer " << depth_buffer;
  }
}

// With the light between the camera and a face the white material's specular power makes a bright
// spot; with the light beside the face only the texture's colour shows. Lighting is worked out at
// the corners (Gouraud), so the face is small enough for its corners to lie in the spot.
TEST_F(FrameRendererTest, TheMovingLightLeavesASpecularSpotWhereItShinesBack) {
  const auto box = FlatBox({0.0f, 0.0f, 0.0f}, 0.1f);
  const auto red = SolidTexture({255, 0, 0});
  const struct {
    scene::Vec3 light;
    bool spot;
  } cases[] = {{{0.0f, 0.0f, -15.0f}, true}, {{15.0f, 0.0f, 0.0f}, false}};
  for (const auto& c : cases) {
    scene::FrameDescription frame = CameraFrame();
    frame.light.position = c.light;
    frame.items.push_back(SlotItem(box, 0, red));
    const QRgb pixel = PixelAt(target->Render(frame), frame, {0.0f, 0.0f, -0.01f});
    EXPECT_EQ(qRed(pixel), 255);
    EXPECT_EQ(qGreen(pixel) > 100, c.spot) << "light at z " << c.light.z << ": " << qGreen(pixel);
  }
}

// Textures go to the GPU again only when the scene says its content changed.
TEST_F(FrameRendererTest, AnIconTextureIsUploadedAgainOnlyForANewContentVersion) {
  const auto box = FlatBox({0.0f, 0.0f, 0.0f});
  auto texels = SolidTexture({255, 0, 0});
  scene::FrameDescription frame = CameraFrame();
  frame.items.push_back(SlotItem(box, 0, texels));
  const scene::Vec3 centre{0.0f, 0.0f, -0.01f};
  EXPECT_TRUE(Near(PixelAt(target->Render(frame), frame, centre), {255, 0, 0}));

  scene::FillTexture(texels, {0, 0, 255});
  EXPECT_TRUE(Near(PixelAt(target->Render(frame), frame, centre), {255, 0, 0}))
      << "same version: the uploaded texture stays";

  frame.content_version = 2;
  EXPECT_TRUE(Near(PixelAt(target->Render(frame), frame, centre), {0, 0, 255}))
      << "new version: the texture is uploaded again";
}

TEST(FrameRendererPictures, AMissingPictureIsNamedAndItsItemIsStillDrawn) {
  TempFolder empty;
  OffscreenScene target(empty.path());
  ASSERT_TRUE(target.Ready());
  const std::vector<std::string> problems = target.renderer().Problems();
  for (const char* file : {"bin/ps2mtxt.bmp", "bin/smt3.bmp", "bin/shine0.bmp", "bin/shine9.bmp"}) {
    const bool named = std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
      return p.find((empty.path() / file).string()) != std::string::npos;
    });
    EXPECT_TRUE(named) << file;
  }

  const auto box = FlatBox({0.0f, 0.0f, 0.0f});
  scene::FrameDescription frame = CameraFrame();
  scene::DrawItem item = SlotItem(box, 0, {});
  item.mesh.source = scene::MeshSource::MediumBox;
  item.texture = scene::TextureRef{scene::TextureSource::MediumPicture, 0, {}};
  frame.items.push_back(item);
  EXPECT_TRUE(Near(PixelAt(target.Render(frame), frame, {0.0f, 0.0f, -0.01f}), {255, 255, 255}));
}

}  // namespace
}  // namespace tq::render
