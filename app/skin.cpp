#include "app/skin.h"

#include <QPainter>

#include "core/scene/window_skin.h"

namespace tq::app {

QPixmap SkinPictures::Load(std::string_view relative, QSize fallback_size, QColor fallback, qreal device_ratio) {
  if (device_ratio > 1.0) {
    QPixmap sharp(work_folder_ + QString::fromStdString(scene::ScaledPictureFile(relative)));
    if (!sharp.isNull()) {
      // Setting the device pixel ratio to the skin's picture scale makes Qt draw the larger
      // picture at the plain picture's logical size.
      sharp.setDevicePixelRatio(scene::kSkinPictureScale);
      return sharp;
    }
  }
  QPixmap picture(work_folder_ + QString::fromUtf8(relative.data(), static_cast<qsizetype>(relative.size())));
  if (!picture.isNull()) return picture;
  // A missing or unreadable file gives a pixmap of fallback_size filled with one colour, so the
  // window still has something to draw.
  QPixmap stand_in(fallback_size);
  stand_in.fill(fallback);
  return stand_in;
}

SkinButton::SkinButton(const QString& caption, const QString& hint, QPixmap face, QPixmap pressed, QWidget* parent)
    : QPushButton(caption, parent), face_(std::move(face)), pressed_(std::move(pressed)) {
  setToolTip(hint);
  setStatusTip(hint);
  setFocusPolicy(Qt::NoFocus);  // the arrow keys and Enter belong to the scene
  setCursor(Qt::PointingHandCursor);
}

void SkinButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const bool down = isDown();
  painter.drawPixmap(rect(), down ? pressed_ : face_);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(11);
  painter.setFont(font);
  painter.setPen(isEnabled() ? QColor(0xF4, 0xF4, 0xFF) : QColor(0x70, 0x70, 0x88));
  // While pressed the caption shifts one pixel right and down, moving with the pressed picture.
  painter.drawText(rect().translated(down ? 1 : 0, down ? 1 : 0), Qt::AlignCenter, text());
}

}  // namespace tq::app
