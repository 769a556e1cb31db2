/*
 * Caches the rendered text: Picture repaints only when the lines, outline, size or ratio differ
 * from the last call, or when nothing has been painted yet.
 */
#include "app/render/text_layer.h"

#include <QPainter>

#include "app/render/scene_text.h"

namespace tq::render {

const QImage& TextLayer::Picture(const std::vector<scene::TextLine>& lines, std::optional<scene::Rgb> outline,
                                 QSize size, qreal ratio) {
  if (!picture_.isNull() && lines == lines_ && outline == outline_ && size == size_ && ratio == ratio_) {
    return picture_;
  }
  // Sized in device pixels: 800×600 at ratio 1.5 gives 1200×900, and the ratio lets DrawTextLines
  // keep logical coordinates.
  picture_ = QImage((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  picture_.setDevicePixelRatio(ratio);
  picture_.fill(Qt::transparent);
  {
    QPainter painter(&picture_);
    DrawTextLines(painter, lines, outline);
  }
  lines_ = lines;
  outline_ = outline;
  size_ = size;
  ratio_ = ratio;
  return picture_;
}

}  // namespace tq::render
