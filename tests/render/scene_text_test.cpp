// The text over the scene: decoding, the font's glyphs, and where and in which colour each line
// lands on the picture.
#include "app/render/scene_text.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include "app/render/text_layer.h"
#include "tests/render/render_test_support.h"
#include "tests/scene/icon_test_files.h"

namespace tq::render {
namespace {

using scene::testing::TempFolder;
using testing::OffscreenScene;

// "セーブ" and "データ" in Shift-JIS.
const std::string kSaveInShiftJis = "\x83\x5A\x81\x5B\x83\x75";
const std::string kDataInShiftJis = "\x83\x66\x81\x5B\x83\x5E";

TEST(SceneTextDecoding, LinesAreDecodedFromTheirOwnCharacterSet) {
  const struct {
    std::string bytes;
    scene::Charset charset;
    QString text;
  } cases[] = {
      {kSaveInShiftJis, scene::Charset::ShiftJis, QString::fromUtf8("セーブ")},
      {"CODE: BESLES-1234", scene::Charset::ShiftJis, QStringLiteral("CODE: BESLES-1234")},
      // A title's control bytes are shown escaped, as tq shows them, not drawn as nothing.
      {kSaveInShiftJis + "\x1B]0;x\x07\x7F", scene::Charset::ShiftJis,
       QString::fromUtf8("セーブ\\u001b]0;x\\u0007\\u007f")},
      {"Page 1 of 3", scene::Charset::Ansi, QStringLiteral("Page 1 of 3")},
      {"\x80 5\xE9", scene::Charset::Ansi, QString::fromUtf8("€ 5é")},
      {std::string("AB\0CD", 5), scene::Charset::Ansi, QStringLiteral("AB")},
  };
  for (const auto& c : cases) {
    scene::TextLine line{c.bytes, {}, 0, 0, c.charset};
    EXPECT_EQ(DecodeTextLine(line), c.text) << c.bytes;
  }
}

TEST(SceneTextFont, HasJapaneseGlyphsAndTheLayoutsCharacterWidth) {
  const QFontMetrics metrics(SceneTextFont());
  for (QChar c : QString::fromUtf8("セーブデータ設定")) EXPECT_TRUE(metrics.inFont(c)) << static_cast<int>(c.unicode());
  EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("0123456789")),
            10 * scene::kTextCharacterWidth);
}

// Pixels of a colour close to `colour`, as a mask over the picture.
std::vector<bool> MaskOf(const QImage& image, QColor colour) {
  std::vector<bool> mask;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      mask.push_back(std::abs(pixel.red() - colour.red()) < 90 &&
                     std::abs(pixel.green() - colour.green()) < 90 &&
                     std::abs(pixel.blue() - colour.blue()) < 90);
    }
  }
  return mask;
}

// Shared pixels over all pixels of either mask (1 = the same glyph shapes).
double Overlap(const std::vector<bool>& a, const std::vector<bool>& b) {
  int both = 0, either = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    both += a[i] && b[i];
    either += a[i] || b[i];
  }
  return either == 0 ? 0.0 : static_cast<double>(both) / either;
}

// The same line drawn by the font itself on a plain picture, for comparison.
QImage FontsOwnRendering(const scene::TextLine& line) {
  QImage image(scene::kOutputPanelWidth, scene::kOutputPanelHeight, QImage::Format_RGB32);
  image.fill(QColor(0x30, 0x00, 0x80));
  QPainter painter(&image);
  const scene::TextLine lines[] = {line};
  DrawTextLines(painter, lines);
  return image;
}

class SceneTextPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteScenePictures(work.path());
    target = std::make_unique<OffscreenScene>(work.path());
    ASSERT_TRUE(target->Ready());
  }
  TempFolder work;
  std::unique_ptr<OffscreenScene> target;
};

// The title's glyphs reach the picture as the font draws them, not as boxes for missing glyphs:
// the drawn shapes match the font's own rendering of the title and not that of another title.
TEST_F(SceneTextPixels, AShiftJisTitleIsDrawnWithItsOwnGlyphs) {
  const QColor yellow(255, 255, 0);
  const scene::TextLine title{kSaveInShiftJis, {255, 255, 0}, 4, 237, scene::Charset::ShiftJis};
  scene::FrameDescription frame;
  frame.texts = {title};
  const auto drawn = MaskOf(target->Render(frame), yellow);
  const auto own = MaskOf(FontsOwnRendering(title), yellow);
  scene::TextLine other = title;
  other.text = kDataInShiftJis;
  const auto other_title = MaskOf(FontsOwnRendering(other), yellow);

  EXPECT_GT(std::count(drawn.begin(), drawn.end(), true), 60);
  EXPECT_GT(Overlap(drawn, own), 0.8);
  EXPECT_LT(Overlap(drawn, other_title), 0.5);
}

// Each line starts at its place: its glyphs stay inside the cells the layout counts on (8 pixels
// a character, 16 pixels a line, from the line's x and y), in the line's colour.
TEST_F(SceneTextPixels, LinesLandInTheirCellsInTheirColours) {
  const struct {
    scene::TextLine line;
  } cases[] = {
      {{"TESSA QUILLON", {0xC0, 0xC0, 0xC0}, 4, 4, scene::Charset::Ansi}},
      {{"120K bytes Free", {255, 255, 255}, 338 - 8 * 15, 28, scene::Charset::Ansi}},
      {{"Page 1 of 3", {0, 255, 255}, 338 - 8 * 11, 257, scene::Charset::Ansi}},
  };
  for (const auto& c : cases) {
    scene::FrameDescription frame;
    frame.texts = {c.line};
    const QImage image = target->Render(frame);
    const QColor colour(c.line.colour.red, c.line.colour.green, c.line.colour.blue);
    const QRect cells(c.line.x, c.line.y,
                      scene::kTextCharacterWidth * static_cast<int>(c.line.text.size()),
                      kSceneFontPixels);
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        const bool in_colour = std::abs(pixel.red() - colour.red()) < 40 &&
                               std::abs(pixel.green() - colour.green()) < 40 &&
                               std::abs(pixel.blue() - colour.blue()) < 40;
        if (!in_colour) continue;
        (cells.contains(x, y) ? inside : outside)++;
      }
    }
    EXPECT_GT(inside, 20) << c.line.text;
    EXPECT_EQ(outside, 0) << c.line.text;
  }
}

// The layer is written again only when a line, the ring or the panel changes: a settled page lays
// the same picture over frame after frame.
TEST(TextLayerTest, IsWrittenAgainOnlyWhenWhatItShowsChanges) {
  TextLayer layer;
  const QSize panel(scene::kOutputPanelWidth, scene::kOutputPanelHeight);
  std::vector<scene::TextLine> lines = {{"Page 1 of 2", {0, 255, 255}, 250, 257, scene::Charset::Ansi},
                                        {kSaveInShiftJis, {255, 255, 0}, 4, 237, scene::Charset::ShiftJis, 340}};
  const std::optional<scene::Rgb> ring = scene::kTextOutline;
  const qint64 first = layer.Picture(lines, ring, panel, 1.0).cacheKey();
  EXPECT_EQ(layer.Picture(lines, ring, panel, 1.0).cacheKey(), first);

  const QImage before = layer.Picture(lines, ring, panel, 1.0);
  lines[0].text = "Page 2 of 2";
  const QImage changed = layer.Picture(lines, ring, panel, 1.0);
  EXPECT_NE(changed, before);
  EXPECT_EQ(changed.pixelColor(2, 2).alpha(), 0) << "the layer covers the scene only where there is text";

  const QImage doubled = layer.Picture(lines, ring, panel, 2.0);
  EXPECT_EQ(doubled.size(), panel * 2);
  EXPECT_EQ(doubled.devicePixelRatio(), 2.0);
}

}  // namespace
}  // namespace tq::render
