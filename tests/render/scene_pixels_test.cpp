// Frames of the scene model drawn off screen: the icons of a page stand where the scene puts them,
// the highlight marks the chosen one, an animated model moves between its shapes and an untextured
// model shows its vertex colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/render/scene_driver.h"
#include "tests/scene/icon_test_files.h"

namespace tq::render {
namespace {

using scene::testing::ModelFile;
using scene::testing::ModelVertex;
using testing::IsClearColour;
using testing::OffscreenScene;
using testing::PanelPixelOf;
using testing::SceneDriver;

// Scene units as the model file stores them: value = -raw / 4096.
std::uint16_t Raw(float value) {
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(-value * 4096.0f));
}

// A rectangle from (x0, y0) to (x1, y1) at z = 0 in each shape, wound both ways so it shows from
// either side.
ModelFile Rectangles(const std::vector<std::array<float, 4>>& per_shape, std::uint16_t u,
                     scene::Rgb colour) {
  ModelFile model;
  model.shapes = static_cast<std::uint32_t>(per_shape.size());
  const int corners[12][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1},
                              {0, 0}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}};
  for (const auto& corner : corners) {
    ModelVertex vertex;
    for (const auto& r : per_shape) {
      vertex.positions.push_back({Raw(corner[0] ? r[2] : r[0]), Raw(corner[1] ? r[3] : r[1]), 0});
    }
    vertex.normal = {0, 0, Raw(-1.0f)};
    vertex.u = u;
    vertex.v = u;
    vertex.colour = colour;
    model.vertices.push_back(vertex);
  }
  return model;
}

std::filesystem::path WriteModelCopy(const SceneDriver& driver, const std::string& name,
                                     const ModelFile& model) {
  return driver.work.Write("tmp/" + name,
                           scene::testing::WithCopyHeader(scene::testing::WriteModel(model)));
}

// Pixels of `a` and `b` that differ within the square of side 2 * half + 1 around `at`.
int DifferingPixels(const QImage& a, const QImage& b, QPoint at, int half = 8) {
  int differing = 0;
  for (int y = at.y() - half; y <= at.y() + half; ++y) {
    for (int x = at.x() - half; x <= at.x() + half; ++x) {
      if (a.valid(x, y) && a.pixel(x, y) != b.pixel(x, y)) ++differing;
    }
  }
  return differing;
}

QPoint SlotCentre(const SceneDriver& driver, const scene::FrameDescription& frame, int slot,
                  float above = 1.5f) {
  const scene::IconPosition p = driver.scene.state().slots[static_cast<std::size_t>(slot)].position;
  const auto at = PanelPixelOf(frame, scene::WorldRotation(driver.scene.state().angles),
                               {p.x, p.y + above, p.z});
  EXPECT_TRUE(at.has_value());
  return at.value_or(QPoint());
}

class ScenePixels : public ::testing::Test {
 protected:
  void SetUp() override {
    target = std::make_unique<OffscreenScene>(driver.work.path());
    ASSERT_TRUE(target->Ready());
  }
  SceneDriver driver;
  std::unique_ptr<OffscreenScene> target;
};

TEST_F(ScenePixels, EveryIconOfASixIconPageStandsAtItsPlace) {
  driver.browser.SetSavers(6);
  scene::testing::GiveIcons(driver.browser, driver.work);
  driver.OpenFirstPage();
  ASSERT_EQ(driver.scene.state().stage, scene::Stage::ChooseSave);
  ASSERT_EQ(driver.scene.state().page_count, 6);

  const scene::FrameDescription frame = driver.StillFrame();
  const QImage image = target->Render(frame);
  for (int slot = 0; slot < 6; ++slot) {
    const QPoint at = SlotCentre(driver, frame, slot);
    EXPECT_TRUE(image.rect().contains(at)) << "slot " << slot;
    EXPECT_FALSE(IsClearColour(image.pixel(at))) << "slot " << slot;
  }
  EXPECT_TRUE(IsClearColour(image.pixel(2, 140))) << "between the icons and the panel's edge";
}

TEST_F(ScenePixels, TheHighlightChangesTheChosenIconAndNoOther) {
  driver.browser.SetSavers(6);
  scene::testing::GiveIcons(driver.browser, driver.work);
  driver.OpenFirstPage();

  const scene::FrameDescription first_chosen = driver.StillFrame();
  const QImage before = target->Render(first_chosen);
  driver.Carry(driver.scene.Perform(scene::Action::MoveRight));
  ASSERT_EQ(driver.scene.state().page_selection, 1);
  const QImage after = target->Render(driver.StillFrame());

  EXPECT_GT(DifferingPixels(before, after, SlotCentre(driver, first_chosen, 0)), 100);
  EXPECT_GT(DifferingPixels(before, after, SlotCentre(driver, first_chosen, 1)), 100);
  EXPECT_EQ(DifferingPixels(before, after, SlotCentre(driver, first_chosen, 5)), 0);
}

TEST_F(ScenePixels, AnAnimatedModelMovesBetweenItsShapes) {
  const auto red = scene::testing::PlainTexture([](int, int) { return std::uint16_t{31}; });
  ModelFile model = Rectangles({{-3.0f, 0.0f, -1.0f, 2.0f}, {1.0f, 0.0f, 3.0f, 2.0f}}, 100,
                               scene::Rgb{});
  model.texture = red;
  driver.browser.SetSavers(1);
  driver.browser.savers[0].icon_file = WriteModelCopy(driver, "two-shapes.icn", model);
  driver.OpenFirstPage();
  ASSERT_TRUE(driver.problems.empty());
  ASSERT_EQ(driver.scene.state().slots[0].shape_count, 2u);

  const scene::FrameDescription first = driver.StillFrame();
  const QImage shape0 = target->Render(first);
  driver.scene.OnStageTimer();
  ASSERT_EQ(driver.scene.state().slots[0].current_shape, 1u);
  const QImage shape1 = target->Render(driver.StillFrame());

  // The left and the right rectangle trade places on the screen.
  for (float x : {-2.0f, 2.0f}) {
    const auto at = PanelPixelOf(first, scene::WorldRotation(driver.scene.state().angles),
                                 {x, 1.0f, 0.0f});
    ASSERT_TRUE(at.has_value());
    EXPECT_NE(IsClearColour(shape0.pixel(*at)), IsClearColour(shape1.pixel(*at))) << "x " << x;
  }
}

TEST_F(ScenePixels, AnUntexturedModelShowsItsVertexColours) {
  driver.browser.SetSavers(1);
  driver.browser.savers[0].icon_file = WriteModelCopy(
      driver, "plain.icn", Rectangles({{-2.0f, 0.0f, 2.0f, 2.0f}}, 0, scene::Rgb{0, 200, 0}));
  driver.OpenFirstPage();
  ASSERT_TRUE(driver.problems.empty());

  // Not highlighted, so drawn as it is (the chosen one is added onto the background).
  const scene::FrameDescription frame = driver.StillFrame();
  scene::FrameDescription plain = frame;
  plain.items.resize(1);
  plain.items[0].mode = scene::RenderMode::Plain;
  const QImage image = target->Render(plain);
  const QRgb pixel = image.pixel(SlotCentre(driver, frame, 0, 1.0f));
  EXPECT_LT(std::abs(qGreen(pixel) - 200), 10);
  EXPECT_LT(qRed(pixel), 10);
  EXPECT_LT(qBlue(pixel), 10);
}

}  // namespace
}  // namespace tq::render
