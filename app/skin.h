#pragma once
// The skinned window's pictures, read from the working folder's "bin" in one place. A missing
// picture is remembered (for the start-up message) and replaced by a plain stand-in of its role, so
// the window still opens.

#include <string_view>

#include <QPixmap>
#include <QPushButton>
#include <QStringList>

namespace tq::app {

class SkinPictures {
 public:
  explicit SkinPictures(QString work_folder) : work_folder_(std::move(work_folder)) {}

  // The picture at `relative` (such as "bin/skinface.bmp"); a stand-in of `fallback_size` filled
  // with `fallback` when the file is missing or unreadable. On a screen of more than one device
  // pixel to the window's pixel the picture drawn at twice the size is taken where there is one,
  // so the window stays sharp.
  QPixmap Load(std::string_view relative, QSize fallback_size, QColor fallback, qreal device_ratio = 1.0);

 private:
  QString work_folder_;
};

// A button drawn from the skin's button pictures, its caption written over them. Its hint is the
// tool tip and the status text.
class SkinButton final : public QPushButton {
  Q_OBJECT
 public:
  SkinButton(const QString& caption, const QString& hint, QPixmap face, QPixmap pressed, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap face_;
  QPixmap pressed_;
};

}  // namespace tq::app
