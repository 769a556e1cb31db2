/*
 * Paints each picture the scene loads from the working folder's bin directory and saves it as a
 * 24-bit BMP: three medium textures, the frames of the selection shine, six scene textures, the
 * window skin at scale 1 and at scene::kSkinPictureScale, and one mask. Output names come from the
 * scene's own file constants, except the scene textures, whose names are built here. After the
 * pictures, the bytes from scene::MakeBuiltinIconPicture are written unchanged. Each failed write
 * adds its path to the returned list, and the remaining pictures are still attempted.
 */
#include "tools/binpictures/bin_pictures.h"

#include <cmath>
#include <functional>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "core/scene/window_skin.h"
#include "core/scene/frame_description.h"
#include "core/scene/icon_builtin.h"
#include "core/scene/medium_kind.h"
#include "core/scene/panels.h"

namespace tq::tools {
namespace {

// A string_view need not end in a NUL, so the conversion passes both the pointer and the length.
QString Name(std::string_view relative) { return QString::fromUtf8(relative.data(), static_cast<qsizetype>(relative.size())); }

QImage Canvas(int width, int height, QColor fill) {
  // The pictures are opaque, since Save drops any alpha when it writes a 24-bit BMP.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

QFont Font(int pixels, bool bold = true) {
  QFont font("IPAGothic");
  // Sizes are given in pixels, so text keeps the same size on these fixed-size canvases whatever
  // the screen resolution.
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// The face of a medium fills the left 70% of its texture; the edge strip sits at 80% to 90%.
constexpr int kTextureSize = 128;
// 70% of the 128-pixel texture is 89.6, which is truncated to 89.
constexpr int kFaceWidth = 89;

// The whole canvas starts in the edge colour, so every column right of the face (x 89 to 127),
// including the edge strip, keeps that colour. The body colour then fills the face, and the
// callback draws its details on top.
QImage MediumPicture(QColor body, QColor edge, const std::function<void(QPainter&)>& face) {
  QImage image = Canvas(kTextureSize, kTextureSize, edge);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(0, 0, kFaceWidth, kTextureSize, body);
  face(painter);
  return image;
}

QImage Ps2Card() {
  return MediumPicture(QColor(0x1C, 0x1E, 0x26), QColor(0x30, 0x34, 0x40), [](QPainter& p) {
    p.fillRect(0, 0, kFaceWidth, 10, QColor(0x40, 0x46, 0x58));
    p.setPen(QColor(0x9C, 0xB4, 0xFF));
    p.setFont(Font(26));
    p.drawText(QRect(0, 24, kFaceWidth, 34), Qt::AlignCenter, "PS2");
    p.setFont(Font(10));
    p.drawText(QRect(0, 62, kFaceWidth, 14), Qt::AlignCenter, "MEMORY CARD");
    p.drawText(QRect(0, 76, kFaceWidth, 14), Qt::AlignCenter, "8 MB");
    p.fillRect(10, 104, kFaceWidth - 20, 6, QColor(0x3A, 0x5C, 0xD0));
  });
}

QImage Ps1Card() {
  return MediumPicture(QColor(0xB8, 0xB8, 0xBC), QColor(0x90, 0x90, 0x96), [](QPainter& p) {
    p.fillRect(0, 0, kFaceWidth, 10, QColor(0x98, 0x98, 0x9E));
    p.setPen(QColor(0x30, 0x30, 0x38));
    p.setFont(Font(26));
    p.drawText(QRect(0, 24, kFaceWidth, 34), Qt::AlignCenter, "PS");
    p.setFont(Font(10));
    p.drawText(QRect(0, 62, kFaceWidth, 14), Qt::AlignCenter, "MEMORY CARD");
    p.drawText(QRect(0, 76, kFaceWidth, 14), Qt::AlignCenter, "15 BLOCKS");
    // Four 12 x 8 blocks at x = 12, 29, 46 and 63; green rises 0x40 + 30·i, that is 64, 94, 124,
    // 154, so it stays below 255.
    for (int i = 0; i < 4; ++i) p.fillRect(12 + i * 17, 104, 12, 8, QColor(0xD0, 0x40 + i * 30, 0x40));
  });
}

QImage SmartMediaCard() {
  return MediumPicture(QColor(0x18, 0x18, 0x18), QColor(0x26, 0x26, 0x26), [](QPainter& p) {
    p.setBrush(QColor(0xD8, 0xB0, 0x40));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(14, 14, 40, 52), 4, 4);
    p.setPen(QColor(0x90, 0x70, 0x20));
    // Lines at y = 27, 40 and 53 split the 52-pixel-high contact pad into four bands.
    for (int i = 1; i < 4; ++i) p.drawLine(14, 14 + i * 13, 54, 14 + i * 13);
    p.setPen(QColor(0xF0, 0xF0, 0xF0));
    p.setFont(Font(11));
    p.drawText(QRect(0, 78, kFaceWidth, 16), Qt::AlignCenter, "SmartMedia");
    p.setFont(Font(9, false));
    p.drawText(QRect(0, 96, kFaceWidth, 14), Qt::AlignCenter, "PS2 CARD IMAGE");
  });
}

// Frame `frame` of the selection shine: a soft glow with rays turning 9 degrees a frame.
QImage Shine(int frame) {
  constexpr int kSize = 64;
  QImage image = Canvas(kSize, kSize, Qt::black);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The glow is centred with a radius of half the image, so it fades to black exactly at the edge
  // midpoints, and the corners stay black.
  QRadialGradient glow(kSize / 2.0, kSize / 2.0, kSize / 2.0);
  glow.setColorAt(0.0, QColor(0xFF, 0xFF, 0xFF));
  glow.setColorAt(0.35, QColor(0x80, 0xA0, 0xFF));
  glow.setColorAt(1.0, Qt::black);
  p.fillRect(image.rect(), glow);
  p.translate(kSize / 2.0, kSize / 2.0);
  // The eight rays are 45 degrees apart, so at 9 degrees a frame the pattern repeats every 5
  // frames: frame 5 looks the same as frame 0.
  p.rotate(frame * 9.0);
  p.setPen(QPen(QColor(0xC0, 0xD8, 0xFF, 150), 2));
  for (int ray = 0; ray < 8; ++ray) {
    // Each ray runs from radius 6 to radius 30, leaving the bright centre clear and stopping 2
    // pixels short of the edge.
    p.drawLine(QPointF(6, 0), QPointF(kSize / 2.0 - 2, 0));
    p.rotate(45);
  }
  return image;
}

// Scene texture n: a colour wash with a grid, each in its own hue.
QImage SceneTexture(int n) {
  QImage image = Canvas(kTextureSize, kTextureSize, Qt::black);
  QPainter p(&image);
  // The hue steps 60 degrees per texture: n = 1 to 6 gives 260, 320, 20, 80, 140 and 200, six
  // distinct hues.
  const QColor base = QColor::fromHsv((n * 60 + 200) % 360, 160, 230);
  QLinearGradient wash(0, 0, kTextureSize, kTextureSize);
  wash.setColorAt(0, base);
  // A factor of 220 divides the base colour's brightness by 2.2 toward the bottom-right corner.
  wash.setColorAt(1, base.darker(220));
  p.fillRect(image.rect(), wash);
  p.setPen(QColor(255, 255, 255, 70));
  // Grid lines fall at 0, 16, …, 112 in each direction; there is no line at 128, which is outside
  // the image.
  for (int at = 0; at < kTextureSize; at += 16) {
    p.drawLine(at, 0, at, kTextureSize);
    p.drawLine(0, at, kTextureSize, at);
  }
  return image;
}

QPainterPath WindowShape() {
  QPainterPath shape;
  // The mask and the face both use this single path, so the painted edge matches the window's
  // outline.
  shape.addRoundedRect(QRectF(0, 0, scene::kMainWindowWidth, scene::kMainWindowHeight), 22, 22);
  return shape;
}

QImage SkinMask() {
  QImage image = Canvas(scene::kMainWindowWidth, scene::kMainWindowHeight, Qt::white);
  QPainter p(&image);
  // Outside the window's rounded shape the mask stays white; inside it is black.
  p.fillPath(WindowShape(), Qt::black);
  return image;
}

// The window's pictures are drawn as shapes, so each can be drawn again at `scale` times its size
// for screens of that many device pixels to the window's pixel.
QImage SkinFace(int scale) {
  // The canvas is scale times larger, and the painter's scale lets every coordinate below stay in
  // window pixels.
  QImage image = Canvas(scene::kMainWindowWidth * scale, scene::kMainWindowHeight * scale, Qt::black);
  QPainter p(&image);
  p.scale(scale, scale);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient body(0, 0, 0, scene::kMainWindowHeight);
  body.setColorAt(0, QColor(0x2A, 0x34, 0x8C));
  body.setColorAt(0.5, QColor(0x14, 0x1A, 0x50));
  body.setColorAt(1, QColor(0x0C, 0x10, 0x34));
  p.fillPath(WindowShape(), body);
  p.setPen(QPen(QColor(0x80, 0x98, 0xF0), 3));
  // A 3-pixel pen centred on a rectangle inset by 1.5 puts the stroke's outer edge on the image
  // border, so none of it is clipped.
  p.drawRoundedRect(QRectF(1.5, 1.5, scene::kMainWindowWidth - 3, scene::kMainWindowHeight - 3), 21, 21);
  p.setPen(QPen(QColor(0x60, 0x78, 0xE0), 1));
  p.drawLine(20, 44, scene::kMainWindowWidth - 20, 44);
  // The sunken frame around the scene panel.
  p.setPen(QPen(QColor(0x06, 0x08, 0x20), 2));
  // The frame sits 3 pixels outside the output panel on every side.
  p.drawRect(QRect(scene::kOutputPanelLeft - 3, scene::kOutputPanelTop - 3, scene::kOutputPanelWidth + 6,
                   scene::kOutputPanelHeight + 6));
  return image;
}

QImage SkinButton(bool pressed, int scale) {
  QImage image = Canvas(92 * scale, 30 * scale, Qt::black);
  QPainter p(&image);
  p.scale(scale, scale);
  QLinearGradient face(0, 0, 0, 30);
  face.setColorAt(0, pressed ? QColor(0x10, 0x18, 0x50) : QColor(0x50, 0x68, 0xD8));
  face.setColorAt(1, pressed ? QColor(0x30, 0x40, 0xA0) : QColor(0x18, 0x22, 0x70));
  p.fillRect(image.rect(), face);
  // The raised button is light on its top and left edges and dark on its bottom and right; pressed
  // swaps the two colours so it looks sunken. Columns 91 and row 29 are the last ones of the 92 x
  // 30 face.
  p.setPen(pressed ? QColor(0x08, 0x0C, 0x30) : QColor(0xA8, 0xB8, 0xFF));
  p.drawLine(0, 0, 91, 0);
  p.drawLine(0, 0, 0, 29);
  p.setPen(pressed ? QColor(0xA8, 0xB8, 0xFF) : QColor(0x08, 0x0C, 0x30));
  p.drawLine(0, 29, 91, 29);
  p.drawLine(91, 0, 91, 29);
  return image;
}

QImage SkinStill(int scale) {
  QImage image = Canvas(348 * scale, 281 * scale, QColor(0x30, 0x00, 0x80));
  QPainter p(&image);
  p.scale(scale, scale);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient glow(174, 120, 200);
  glow.setColorAt(0, QColor(0x58, 0x30, 0xC0));
  glow.setColorAt(1, QColor(0x30, 0x00, 0x80));
  p.fillRect(image.rect(), glow);
  const QColor outline(0xC8, 0xC0, 0xFF);
  p.setPen(QPen(outline, 2));
  p.setBrush(QColor(0x20, 0x10, 0x60));
  p.drawRoundedRect(QRectF(92, 60, 70, 100), 6, 6);
  p.drawRoundedRect(QRectF(186, 68, 70, 92), 4, 4);
  p.setFont(Font(18));
  // The captions use the outline pen set above.
  p.drawText(QRect(0, 182, 348, 30), Qt::AlignCenter, "TESSA QUILLON");
  p.setFont(Font(12, false));
  p.drawText(QRect(0, 214, 348, 24), Qt::AlignCenter, "Insert a card and press SCAN");
  return image;
}

// The conversion to RGB888 is what gives 24-bit BMP files; save reports false on failure, which
// the caller records.
bool Save(const QImage& image, const QString& path) { return image.convertToFormat(QImage::Format_RGB888).save(path, "BMP"); }

}  // namespace

QStringList WriteBinPictures(const QString& work_folder) {
  QStringList failed;
  const QDir work(work_folder);
  work.mkpath("bin");
  // The lambda resolves each name inside the working folder and appends the full path to failed
  // when saving fails.
  auto write = [&](std::string_view relative, const QImage& image) {
    const QString path = work.filePath(Name(relative));
    if (!Save(image, path)) failed << path;
  };
  // Each medium picture is written to the file at the matching index of
  // scene::kMediumPictureFiles.
  write(scene::kMediumPictureFiles[0], Ps2Card());
  write(scene::kMediumPictureFiles[1], Ps1Card());
  write(scene::kMediumPictureFiles[2], SmartMediaCard());
  for (int frame = 0; frame < scene::kShineFrameCount; ++frame) write(scene::ShineFrameFile(frame), Shine(frame));
  for (int n = 1; n <= 6; ++n) {
    // These names are built here, giving bin/24bit-1.bmp through bin/24bit-6.bmp.
    const std::string file = "bin/24bit-" + std::to_string(n) + ".bmp";
    write(file, SceneTexture(n));
  }
  for (int scale : {1, scene::kSkinPictureScale}) {
    // Scale 1 keeps the plain file names, while the larger scale goes through
    // scene::ScaledPictureFile.
    auto named = [scale](std::string_view file) { return scale == 1 ? std::string(file) : scene::ScaledPictureFile(file); };
    write(named(scene::kSkinFaceFile), SkinFace(scale));
    write(named(scene::kSkinButtonFile), SkinButton(false, scale));
    write(named(scene::kSkinButtonDownFile), SkinButton(true, scale));
    write(named(scene::kSkinStillFile), SkinStill(scale));
  }
  // The window's shape is set in window pixels: one size serves every scale.
  write(scene::kSkinMaskFile, SkinMask());

  const std::vector<std::uint8_t> builtin = scene::MakeBuiltinIconPicture();
  QFile picture(work.filePath(scene::kBuiltinPicturePath));
  // The built-in picture is written byte for byte; a failure to open the file or a short write
  // records its path.
  if (!picture.open(QIODevice::WriteOnly) ||
      picture.write(reinterpret_cast<const char*>(builtin.data()), static_cast<qint64>(builtin.size())) !=
          static_cast<qint64>(builtin.size())) {
    failed << picture.fileName();
  }
  return failed;
}

}  // namespace tq::tools
