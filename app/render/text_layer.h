#pragma once
// The text over the scene, drawn once into a transparent picture of the panel and laid over each
// frame from there while the lines stay the same. On a settled page they change once a second (the
// captions) while frames come many times a second; writing every glyph with its ring each frame
// would cost more than the scene itself on a software renderer.

#include <QImage>
#include <QSize>

#include <optional>
#include <vector>

#include "core/scene/text_line.h"

namespace tq::render {

class TextLayer {
 public:
  // The lines as DrawTextLines writes them, on a transparent picture of `size` logical pixels at
  // `ratio` device pixels each.
  const QImage& Picture(const std::vector<scene::TextLine>& lines, std::optional<scene::Rgb> outline, QSize size,
                        qreal ratio);

 private:
  std::vector<scene::TextLine> lines_;
  std::optional<scene::Rgb> outline_;
  QSize size_;
  qreal ratio_ = 0.0;
  QImage picture_;
};

}  // namespace tq::render
