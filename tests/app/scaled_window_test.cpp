// The window at the screen's scale, for a person to look at: the media, a page and an opened save.
// The test program runs it as it is (1x) and once more with QT_SCALE_FACTOR=2 (tests/app/CMakeLists.txt),
// a screen of two device pixels to the window's pixel; the screenshots carry the scale in their names.

#include <QPainter>

#include "tests/app/desktop_fixture.h"

namespace tq::app::testing {
namespace {

// Aligned blocks of ratio x ratio device pixels whose pixels are not all alike, in `area` (window
// pixels): a picture drawn for the screen has detail inside a window pixel, one stretched from the
// window's size has none.
int BlocksWithDetail(const QImage& image, QRect area, int ratio) {
  int detailed = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb first = image.pixel(x * ratio, y * ratio);
      bool alike = true;
      for (int dy = 0; dy < ratio && alike; ++dy) {
        for (int dx = 0; dx < ratio && alike; ++dx) alike = image.pixel(x * ratio + dx, y * ratio + dy) == first;
      }
      detailed += alike ? 0 : 1;
    }
  }
  return detailed;
}

class ScaledWindowTest : public DesktopTest {};

TEST_F(ScaledWindowTest, MediaPageAndSaveAtTheScreensScale) {
  StartProgram();
  const qreal ratio = main().devicePixelRatioF();
  const std::string scale = "scale-" + QString::number(ratio).toStdString() + "x-";
  ScanMedia();
  Screenshot(scale + "1-media");
  OpenHighlightedMedium();
  WaitUntil([] { return false; }, 1500);  // the icons settle
  Screenshot(scale + "2-page");
  OpenHighlightedSave();
  WaitUntil([] { return false; }, 1500);
  Screenshot(scale + "3-save");

  // The scene panel is drawn at the screen's resolution, not stretched from the panel's size.
  const QImage scene = main().scenePanel()->grabFramebuffer();
  EXPECT_EQ(scene.size(), main().scenePanel()->size() * ratio);
  if (ratio >= 2.0) {
    const int whole = static_cast<int>(ratio);
    const QImage window = main().grab().toImage();
    ASSERT_EQ(window.size(), main().size() * ratio);
    // The rounded corner of the window's face and the title's letters.
    EXPECT_GT(BlocksWithDetail(window, QRect(0, 0, 30, 30), whole), 15) << "the window's face is stretched";
    EXPECT_GT(BlocksWithDetail(scene, QRect(4, 4, 100, 14), whole), 40) << "the scene's captions are stretched";
  }
}

}  // namespace
}  // namespace tq::app::testing
