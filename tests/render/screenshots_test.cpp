// Pictures of the scene panel as the user sees it, written outside the repository for a person to
// look at: a page of PS2 saves, a page of PS1 saves and an opened save. The host runs in its window
// and is driven through the scene the way the main window drives it; the pictures are checked for
// the icons at their places and the title over them.
//
// The pictures go to $TQ_SCREENSHOT_DIR, or to screenshots/render in the build tree, beside those of
// the other window tests.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <span>
#include <string>

#include "app/render/render_host.h"
#include "tests/render/scene_driver.h"

namespace tq::render {
namespace {

using scene::testing::ModelFile;
using scene::testing::ReadFile;
using testing::IsClearColour;
using testing::PanelPixelOf;
using testing::SceneDriver;

std::filesystem::path ScreenshotFolder() {
  const char* chosen = std::getenv("TQ_SCREENSHOT_DIR");
  const std::filesystem::path folder =
      chosen ? std::filesystem::path(chosen) : std::filesystem::path(TQ_BINARY_DIR) / "screenshots" / "render";
  std::filesystem::create_directories(folder);
  return folder;
}

// Real save files from other projects, next to the repository (or to the worktree's repository).
std::filesystem::path FixtureFolder() {
  for (const char* up : {"/../shared/fixtures", "/../../shared/fixtures"}) {
    const std::filesystem::path folder = std::string(TQ_SOURCE_DIR) + up;
    if (std::filesystem::exists(folder)) return folder;
  }
  return {};
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t from,
                                std::size_t size) {
  if (from + size > bytes.size()) return {};
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
          bytes.begin() + static_cast<std::ptrdiff_t>(from + size)};
}

std::string CString(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t size) {
  std::string text;
  for (std::size_t i = from; i < from + size && i < bytes.size() && bytes[i] != 0; ++i) {
    text.push_back(static_cast<char>(bytes[i]));
  }
  return text;
}

// A small pyramid painted from its vertex colours, and a two-shape model that bobs up and down.
ModelFile ColouredPyramid() {
  ModelFile model;
  const std::array<std::array<float, 3>, 5> p = {
      {{0.0f, 3.0f, 0.0f}, {-1.5f, 0.0f, -1.5f}, {1.5f, 0.0f, -1.5f}, {1.5f, 0.0f, 1.5f},
       {-1.5f, 0.0f, 1.5f}}};
  const int faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
  const scene::Rgb colours[4] = {{230, 40, 40}, {40, 200, 40}, {40, 80, 230}, {230, 200, 40}};
  auto raw = [](float v) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(-v * 4096.0f));
  };
  for (int f = 0; f < 4; ++f) {
    // Both windings, so every face shows whichever way the model turns.
    const int windings[2][3] = {{faces[f][0], faces[f][1], faces[f][2]},
                                {faces[f][0], faces[f][2], faces[f][1]}};
    for (const auto& w : windings) {
      for (int corner : w) {
        scene::testing::ModelVertex v;
        const auto& q = p[static_cast<std::size_t>(corner)];
        v.positions = {{raw(q[0]), raw(q[1]), raw(q[2])}};
        v.normal = {raw(q[0] / 2.0f), raw(0.5f), raw(q[2] / 2.0f)};
        v.colour = colours[f];
        model.vertices.push_back(v);
      }
    }
  }
  return model;
}

class Screenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures = FixtureFolder();
    host.resize(scene::kOutputPanelWidth, scene::kOutputPanelHeight);
    host.show();
    ASSERT_TRUE(SpinUntil([&] { return host.isValid() && !host.RendererName().isEmpty(); }));
    ASSERT_TRUE(host.Problems().empty());
  }

  template <class Done>
  bool SpinUntil(Done done, int timeout_ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeout_ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      if (done()) return true;
    }
    return false;
  }

  // The main window's 200 ms timer, sped up: ticks until the scene reaches `stage`.
  bool TickUntil(scene::Stage stage) {
    return SpinUntil([&] {
      driver.scene.OnStageTimer();
      return driver.scene.state().stage == stage;
    });
  }

  void ShowPage(std::uint8_t medium_code) {
    const std::vector<std::uint8_t> detected = {medium_code};
    host.Carry(driver.scene.OnMediaDetected(detected));
    ASSERT_TRUE(TickUntil(scene::Stage::ChooseMedium));
    host.Carry(driver.scene.Perform(scene::Action::Enter));
    ASSERT_TRUE(TickUntil(scene::Stage::ChooseSave));
    ASSERT_TRUE(source.IconProblems().empty()) << source.IconProblems()[0].message;
  }

  // Lets the host draw for a while, then takes the panel's picture and keeps it.
  QImage Shoot(const std::string& name) {
    const long long frames = host.FramesDrawn();
    SpinUntil([&] { return host.FramesDrawn() >= frames + 40; });
    QImage shot = host.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const std::filesystem::path file = ScreenshotFolder() / name;
    EXPECT_TRUE(shot.save(QString::fromStdString(file.string())));
    std::printf("screenshot: %s\n", file.string().c_str());
    return shot;
  }

  // An item covers a good part of the screen rectangle its vertices span.
  void ExpectCovered(const QImage& shot, std::span<const scene::IconVertex> vertices,
                     const std::string& item) {
    const scene::FrameDescription frame = driver.StillFrame();
    const scene::Matrix4 rotation = scene::WorldRotation(driver.scene.state().angles);
    QRect span;
    for (const scene::IconVertex& v : vertices) {
      const auto at = PanelPixelOf(frame, rotation, {v.x, v.y, v.z});
      ASSERT_TRUE(at.has_value()) << item;
      span = span.united(QRect(*at, QSize(1, 1)));
    }
    span = span.intersected(shot.rect());
    ASSERT_GT(span.width() * span.height(), 100) << item;
    int covered = 0;
    for (int y = span.top(); y <= span.bottom(); ++y) {
      for (int x = span.left(); x <= span.right(); ++x) covered += !IsClearColour(shot.pixel(x, y));
    }
    EXPECT_GT(covered, span.width() * span.height() / 5) << item;
  }

  void ExpectIconsAtTheirPlaces(const QImage& shot, int icons) {
    for (int slot = 0; slot < icons; ++slot) {
      ExpectCovered(shot,
                    driver.scene.state().slots[static_cast<std::size_t>(slot)].CurrentShapeVertices(),
                    "slot " + std::to_string(slot));
    }
  }

  // Yellow pixels where the title line stands (4, H - 44 on a page, 4, H - 84 on an opened save).
  int TitlePixels(const QImage& shot, int y) {
    int yellow = 0;
    for (int py = y; py < y + 16; ++py) {
      for (int px = 4; px < 200; ++px) {
        const QRgb c = shot.pixel(px, py);
        yellow += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80;
      }
    }
    return yellow;
  }

  std::filesystem::path fixtures;
  SceneDriver driver;
  SceneFrameSource source{driver.scene};
  RenderHost host{source, driver.work.path()};
};

TEST_F(Screenshots, APageOfPs2SavesAndOneOfThemOpened) {
  if (fixtures.empty()) GTEST_SKIP() << "the shared fixtures folder is not next to the repository";
  struct Icon {
    std::filesystem::path model;
    std::filesystem::path icon_sys;
    std::string code;
  };
  const Icon real[] = {{fixtures / "opl/opl.icn", fixtures / "opl/icon.sys", "OPL"},
                       {fixtures / "apollo/icon.ico", fixtures / "apollo/icon.sys", "APOLLO"},
                       {fixtures / "nathanneurotic/list.icn", {}, "BASLUS-LIST"}};
  driver.browser.SetSavers(5);
  for (std::size_t i = 0; i < std::size(real); ++i) {
    scene::SaverDetails& saver = driver.browser.savers[i];
    const auto model = ReadFile(real[i].model);
    ASSERT_FALSE(model.empty()) << real[i].model;
    saver.icon_file = driver.work.Write("tmp/icon" + std::to_string(i) + ".icn",
                                        scene::testing::WithCopyHeader(model));
    // The title as icon.sys holds it, Shift-JIS, at offset C0h.
    if (!real[i].icon_sys.empty()) saver.title = CString(ReadFile(real[i].icon_sys), 0xC0, 68);
    saver.code = real[i].code;
  }
  driver.browser.savers[3].icon_file = driver.work.Write(
      "tmp/icon3.icn", scene::testing::WithCopyHeader(scene::testing::WriteModel(ColouredPyramid())));
  driver.browser.savers[3].title = "\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E";  // セーブデータ
  driver.browser.savers[4].icon_file = driver.work.Write(
      "tmp/icon4.icn", scene::testing::WithCopyHeader(scene::testing::WriteModel(ColouredPyramid())));
  driver.browser.summary.total_size = 3u * 1024u * 1024u;

  ShowPage(1);
  const QImage page = Shoot("ps2-page.png");
  ExpectIconsAtTheirPlaces(page, 5);
  EXPECT_GT(TitlePixels(page, scene::kOutputPanelHeight - 44), 30);

  host.Carry(driver.scene.Perform(scene::Action::Enter));
  ASSERT_TRUE(TickUntil(scene::Stage::SaveOpened));
  const QImage opened = Shoot("ps2-save-opened.png");
  ExpectIconsAtTheirPlaces(opened, 1);
  EXPECT_GT(TitlePixels(opened, scene::kOutputPanelHeight - 84), 30);
}

TEST_F(Screenshots, TwoMediaWithTheirPictures) {
  const std::vector<std::uint8_t> detected = {1, 3};
  host.Carry(driver.scene.OnMediaDetected(detected));
  ASSERT_TRUE(TickUntil(scene::Stage::ChooseMedium));
  const QImage media = Shoot("media.png");
  for (std::size_t i = 0; i < driver.scene.state().media.size(); ++i) {
    ExpectCovered(media, driver.scene.state().media[i].box, "medium " + std::to_string(i));
  }
}

TEST_F(Screenshots, APageOfPs1Saves) {
  if (fixtures.empty()) GTEST_SKIP() << "the shared fixtures folder is not next to the repository";
  // Each save's first 2048 bytes (its header frame and icon frames) and its code.
  struct Save {
    std::vector<std::uint8_t> start;
    std::string code;
  };
  const auto mcs = ReadFile(fixtures / "ps1/tonyhax-thps2-us-tpl.mcs");
  const auto card = ReadFile(fixtures / "formats/sfex2-17782.mcr");
  const Save saves[] = {
      {Slice(mcs, 128, 2048), CString(mcs, 10, 20)},
      {Slice(card, 8192, 2048), CString(card, 128 + 10, 20)},
      {Slice(ReadFile(fixtures / "formats/sotn-1782-BASLUS-00067DRAX00.srm"), 0, 2048),
       "BASLUS-00067DRAX00"},
      {Slice(ReadFile(fixtures / "formats/sotn-1782-BASLUS-00067DRAX01.srm"), 0, 2048),
       "BASLUS-00067DRAX01"},
  };
  driver.browser.SetSavers(static_cast<int>(std::size(saves)));
  for (std::size_t i = 0; i < std::size(saves); ++i) {
    ASSERT_EQ(saves[i].start.size(), 2048u) << "save " << i;
    scene::SaverDetails& saver = driver.browser.savers[i];
    saver.icon_file = driver.work.Write("tmp/~lics" + std::to_string(i) + "._",
                                        scene::testing::WithCopyHeader(saves[i].start));
    saver.title = CString(saves[i].start, 4, 64);
    saver.code = saves[i].code;
    saver.size = 8192;
  }
  driver.browser.card_page_record_bytes = 0;

  ShowPage(2);
  const QImage page = Shoot("ps1-page.png");
  ExpectIconsAtTheirPlaces(page, 4);
  EXPECT_GT(TitlePixels(page, scene::kOutputPanelHeight - 44), 30);
}

}  // namespace
}  // namespace tq::render
