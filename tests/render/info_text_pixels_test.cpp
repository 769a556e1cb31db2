// The information lines as the user reads them over the scene: never hidden or washed out by a
// model behind them, and card titles longer than their line shown whole inside the panel.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/render/scene_driver.h"
#include "tests/scene/icon_test_files.h"

namespace tq::render {
namespace {

using scene::testing::ModelFile;
using scene::testing::ModelVertex;
using testing::IsClearColour;
using testing::OffscreenScene;
using testing::SceneDriver;

constexpr int kW = scene::kOutputPanelWidth;
constexpr int kH = scene::kOutputPanelHeight;

std::uint16_t Raw(float value) {
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(-value * 4096.0f));
}

// A flat untextured square of side 2 * half (at most 16: the model file holds coordinates of up
// to 8 units), wound both ways, in one bright colour.
ModelFile BrightWall(float half, scene::Rgb colour) {
  ModelFile model;
  const int corners[12][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1},
                              {0, 0}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}};
  for (const auto& corner : corners) {
    ModelVertex vertex;
    vertex.positions.push_back({Raw(corner[0] ? half : -half), Raw(corner[1] ? half : -half), 0});
    vertex.normal = {0, 0, Raw(-1.0f)};
    vertex.colour = colour;
    model.vertices.push_back(vertex);
  }
  return model;
}

bool Near(QRgb pixel, scene::Rgb colour, int tolerance) {
  return std::abs(qRed(pixel) - colour.red) < tolerance &&
         std::abs(qGreen(pixel) - colour.green) < tolerance &&
         std::abs(qBlue(pixel) - colour.blue) < tolerance;
}

// Where the font puts the line's glyphs, from the line drawn alone without outline on a black
// picture: `core` holds the pixels in the line's colour, `ring` those that touch a core pixel but
// hold less than half the colour (where the ring round the letters goes).
struct GlyphMap {
  QImage plain;
  std::vector<QPoint> core;
  std::vector<QPoint> ring;
};

GlyphMap MapGlyphs(const scene::TextLine& line) {
  QImage plain(kW, kH, QImage::Format_RGB32);
  plain.fill(Qt::black);
  {
    QPainter painter(&plain);
    const scene::TextLine lines[] = {line};
    DrawTextLines(painter, lines);
  }
  auto ink = [&](int x, int y) {
    const QRgb p = plain.pixel(x, y);
    return qRed(p) + qGreen(p) + qBlue(p);
  };
  const int full = line.colour.red + line.colour.green + line.colour.blue;
  GlyphMap map;
  map.plain = plain;
  for (int y = 1; y < kH - 1; ++y) {
    for (int x = 1; x < kW - 1; ++x) {
      if (Near(plain.pixel(x, y), line.colour, 40)) {
        map.core.emplace_back(x, y);
        continue;
      }
      if (2 * ink(x, y) >= full) continue;
      bool touches = false;
      for (int dy = -1; dy <= 1 && !touches; ++dy) {
        for (int dx = -1; dx <= 1 && !touches; ++dx) {
          touches = Near(plain.pixel(x + dx, y + dy), line.colour, 40);
        }
      }
      if (touches) map.ring.emplace_back(x, y);
    }
  }
  return map;
}

class InfoTextPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    target = std::make_unique<OffscreenScene>(driver.work.path());
    ASSERT_TRUE(target->Ready());
  }
  // The scene as it stands with the light held still, and the text of its next frame.
  scene::FrameDescription StillFrameWithText() {
    std::vector<scene::TextLine> texts = driver.scene.NextFrame().texts;
    scene::FrameDescription frame = driver.StillFrame();
    frame.texts = std::move(texts);
    return frame;
  }
  SceneDriver driver;
  std::unique_ptr<OffscreenScene> target;
};

// A pale cyan wall standing in front of the camera fills the panel, text area included: every
// information line still shows each of its glyphs in its own colour, ringed with dark pixels that
// set it off from the bright wall.
TEST_F(InfoTextPixels, AModelCoveringTheTextAreaLeavesEveryLineWholeAndReadable) {
  const scene::Rgb wall{150, 230, 255};
  driver.browser.SetSavers(1);
  driver.browser.savers[0].icon_file = driver.work.Write(
      "tmp/wall.icn", scene::testing::WithCopyHeader(scene::testing::WriteModel(BrightWall(7.9f, wall))));
  driver.browser.savers[0].title = "\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E";  // セーブデータ
  driver.browser.savers[0].modified = scene::SaveTimeStamp{1, 3, 9, 7, 5, 2003};
  driver.OpenFirstPage();
  driver.OpenHighlightedSave();
  ASSERT_EQ(driver.scene.state().stage, scene::Stage::SaveOpened);
  ASSERT_TRUE(driver.problems.empty());

  const scene::FrameDescription frame = StillFrameWithText();
  scene::FrameDescription without_text = frame;
  without_text.texts.clear();
  const QImage scene_alone = target->Render(without_text);
  const QImage drawn = target->Render(frame);

  int lines_checked = 0;
  for (const scene::TextLine& line : frame.texts) {
    if (line.y < kH - 84) continue;  // the captions and the medium name stand above the wall's edge
    ++lines_checked;
    const GlyphMap glyphs = MapGlyphs(line);
    ASSERT_GT(glyphs.core.size(), 40u) << line.text;
    int wall_behind = 0, glyphs_shown = 0, ring_dark = 0;
    for (const QPoint& p : glyphs.core) {
      wall_behind += Near(scene_alone.pixel(p), wall, 50);
      glyphs_shown += Near(drawn.pixel(p), line.colour, 60);
    }
    // Round the letters the wall does not show through: a ring pixel holds little more than the
    // glyph's own edge, as on black.
    const auto sum = [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); };
    const int wall_sum = wall.red + wall.green + wall.blue;
    for (const QPoint& p : glyphs.ring) ring_dark += sum(drawn.pixel(p)) - sum(glyphs.plain.pixel(p)) < wall_sum / 3;
    const auto share = [](std::size_t n, int percent) { return static_cast<int>(n * percent / 100); };
    EXPECT_GT(wall_behind, share(glyphs.core.size(), 90)) << "the wall is not behind " << line.text;
    EXPECT_GT(glyphs_shown, share(glyphs.core.size(), 90)) << line.text;
    EXPECT_GT(ring_dark, share(glyphs.ring.size(), 80)) << line.text;
  }
  EXPECT_EQ(lines_checked, 4) << "title, code, update time and size";
}

// Shift-JIS text: full-width letters are two bytes, the rest one.
std::size_t LastCharacterStart(const std::string& sjis) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < sjis.size();) {
    at = i;
    const auto lead = static_cast<unsigned char>(sjis[i]);
    i += (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
  }
  return at;
}

// The same text with its last character replaced by another of the same width.
std::string WithOtherLastCharacter(const std::string& sjis) {
  const std::size_t last = LastCharacterStart(sjis);
  const bool wide = sjis.size() - last == 2;
  const std::string other = wide ? (sjis.substr(last) == "\x81\x9A" ? "\x81\x9B" : "\x81\x9A")  // ★ or ○
                                 : (sjis.substr(last) == "#" ? "%" : "#");
  return sjis.substr(0, last) + other;
}

std::filesystem::path FixtureFolder() {
  for (const char* up : {"/../shared/fixtures", "/../../shared/fixtures"}) {
    const std::filesystem::path folder = std::string(TQ_SOURCE_DIR) + up;
    if (std::filesystem::exists(folder)) return folder;
  }
  return {};
}

std::string CString(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t size) {
  std::string text;
  for (std::size_t i = from; i < from + size && i < bytes.size() && bytes[i] != 0; ++i) {
    text.push_back(static_cast<char>(bytes[i]));
  }
  return text;
}

std::string Longest(const std::vector<std::string>& titles) {
  std::string longest;
  for (const std::string& title : titles) {
    if (title.size() > longest.size()) longest = title;
  }
  return longest;
}

struct LongTitle {
  const char* name;
  std::string title;
};

std::vector<LongTitle> LongTitles() {
  std::string widest;
  for (int i = 0; i < 32; ++i) widest += "\x82\x76";  // Ｗ
  std::vector<LongTitle> titles = {
      // "ＡＣＥＣＯＭＢＡＴ３　ｅｌｅｃｔｒｏｓｐｈｅｒｅ", 24 full-width letters: 384 pixels.
      {"full-width PS1 title",
       "\x82\x60\x82\x62\x82\x64\x82\x62\x82\x6E\x82\x6C\x82\x61\x82\x60\x82\x73\x82\x52\x81\x40"
       "\x82\x85\x82\x8C\x82\x85\x82\x83\x82\x94\x82\x92\x82\x8F\x82\x93\x82\x90\x82\x88\x82\x85"
       "\x82\x92\x82\x85"},
      // The most a PS1 title holds: 32 full-width letters, 512 pixels.
      {"64-byte PS1 title", widest},
      {"68 half-width letters", std::string(68, 'W')},
  };

  if (const std::filesystem::path fixtures = FixtureFolder(); !fixtures.empty()) {
    using scene::testing::ReadFile;
    // PS1 titles sit at byte 4 of a save's first block; PS2 titles at C0h of its icon.sys.
    titles.push_back(
        {"longest PS1 title of the fixtures",
         Longest({CString(ReadFile(fixtures / "ps1/tonyhax-thps2-us-tpl.mcs"), 128 + 4, 64),
                  CString(ReadFile(fixtures / "formats/sfex2-17782.mcr"), 8192 + 4, 64),
                  CString(ReadFile(fixtures / "formats/sotn-1782-BASLUS-00067DRAX00.srm"), 4, 64)})});
    titles.push_back({"longest PS2 title of the fixtures",
                      Longest({CString(ReadFile(fixtures / "opl/icon.sys"), 0xC0, 68),
                               CString(ReadFile(fixtures / "apollo/icon.sys"), 0xC0, 68),
                               CString(ReadFile(fixtures / "ps2-save-manager/default-icon.sys"), 0xC0, 68)})});
  }
  return titles;
}

// Columns of the title's row that hold pixels of its colour, as [first, last]; {-1, -1} for none.
std::pair<int, int> InkColumns(const QImage& image, int top, scene::Rgb colour) {
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x) {
    for (int y = top; y < top + scene::kTextCharacterWidth * 2; ++y) {
      if (!Near(image.pixel(x, y), colour, 60)) continue;
      if (first < 0) first = x;
      last = x;
      break;
    }
  }
  return {first, last};
}

class LongTitlePixels : public InfoTextPixels {
 protected:
  // The highlighted save of a page, titled `title`, drawn; its title line returned in `line`.
  QImage PageWithTitle(const std::string& title, scene::TextLine& line) {
    driver.browser.SetSavers(1);
    driver.browser.savers[0].title = title;
    driver.browser.savers[0].code = "BASLUS-00067DRAX00";
    if (driver.scene.state().stage != scene::Stage::ChooseSave) driver.OpenFirstPage();
    const scene::FrameDescription frame = StillFrameWithText();
    for (const scene::TextLine& text : frame.texts) {
      if (text.y == kH - 44) line = text;
    }
    return target->Render(frame);
  }
};

// Each title stays inside the panel, a character's width short of its right edge, and is shown to
// its last character: changing only that character changes the picture near the line's end.
TEST_F(LongTitlePixels, ATitleLongerThanItsLineIsShownWholeInsideThePanel) {
  const scene::Rgb yellow{255, 255, 0};
  for (const LongTitle& c : LongTitles()) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.title.empty());
    scene::TextLine line;
    const QImage drawn = PageWithTitle(c.title, line);
    ASSERT_EQ(line.text, c.title);
    const auto [first, last] = InkColumns(drawn, kH - 44, yellow);
    ASSERT_GE(first, 0) << "no title drawn";
    EXPECT_GE(first, 3);
    EXPECT_LT(last, kW - 4) << "the title runs to the panel's edge";

    scene::TextLine other;
    const QImage changed = PageWithTitle(WithOtherLastCharacter(c.title), other);
    int differ_left = kW, differ_right = -1;
    for (int y = kH - 44; y < kH - 44 + 16; ++y) {
      for (int x = 0; x < kW; ++x) {
        if (drawn.pixel(x, y) == changed.pixel(x, y)) continue;
        differ_left = std::min(differ_left, x);
        differ_right = std::max(differ_right, x);
      }
    }
    ASSERT_GE(differ_right, 0) << "the last character is not on the picture";
    EXPECT_GE(differ_left, last - 2 * scene::kTextCharacterWidth - 2) << "more than the last character changed";
    EXPECT_LE(differ_right, line.x + line.fit_width) << "the new last character runs out of the line's room";
    // A title that is longer than its line really is squeezed, not left at its natural width.
    const int natural = QFontMetrics(SceneTextFont()).horizontalAdvance(DecodeTextLine(line));
    if (natural > line.fit_width) {
      EXPECT_LE(last - first + 1, line.fit_width);
    }
  }
}

}  // namespace
}  // namespace tq::render
