#pragma once
// Drawing known frames off screen and looking at the pixels: an OpenGL context with a framebuffer
// the size of the scene panel, the scene's pictures made in a temporary folder, and where a point
// of the scene lands on the panel.

#include <QColor>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QPoint>
#include <QRadialGradient>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/render/frame_renderer.h"
#include "app/render/scene_text.h"
#include "app/render/text_layer.h"
#include "core/scene/frame_description.h"
#include "core/scene/medium_kind.h"
#include "core/scene/panels.h"

namespace tq::render::testing {

// An OpenGL context current on an off-screen surface, rendering into a framebuffer with a depth
// buffer, and a FrameRenderer reading its pictures from `work_folder`.
class OffscreenScene {
 public:
  explicit OffscreenScene(const std::filesystem::path& work_folder,
                          QSize size = QSize(scene::kOutputPanelWidth, scene::kOutputPanelHeight))
      : size_(size) {
    surface_.create();
    context_.create();
    context_.makeCurrent(&surface_);
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    framebuffer_ = std::make_unique<QOpenGLFramebufferObject>(size, format);
    renderer_ = std::make_unique<FrameRenderer>(work_folder);
  }
  ~OffscreenScene() {
    context_.makeCurrent(&surface_);
    renderer_.reset();
    framebuffer_.reset();
    context_.doneCurrent();
  }

  bool Ready() const { return context_.isValid() && framebuffer_->isValid(); }
  FrameRenderer& renderer() { return *renderer_; }

  // Draws the frame and its texts, as the host does, and reads the picture back (top row first).
  QImage Render(const scene::FrameDescription& frame, bool depth_buffer = true) {
    context_.makeCurrent(&surface_);
    framebuffer_->bind();
    renderer_->DrawScene(frame, size_, depth_buffer);
    {
      // The text as the host lays it over the scene.
      QOpenGLPaintDevice device(size_);
      QPainter painter(&device);
      painter.drawImage(QPoint(0, 0), text_layer_.Picture(frame.texts, frame.text_outline, size_, 1.0));
    }
    framebuffer_->bind();
    return framebuffer_->toImage().convertToFormat(QImage::Format_RGB32);
  }

 private:
  QSize size_;
  QOffscreenSurface surface_;
  QOpenGLContext context_;
  std::unique_ptr<QOpenGLFramebufferObject> framebuffer_;
  std::unique_ptr<FrameRenderer> renderer_;
  TextLayer text_layer_;
};

// The scene's pictures in `work_folder`/bin: a medium picture per kind with its name on it, and ten
// highlight frames (a soft white glow whose ring grows from frame to frame).
inline void WriteScenePictures(const std::filesystem::path& work_folder) {
  std::filesystem::create_directories(work_folder / "bin");
  const QColor medium_colours[] = {QColor(20, 20, 30), QColor(200, 200, 200),
                                   QColor(40, 60, 150)};
  const char* medium_names[] = {"PS2", "PS1", "SM"};
  for (int i = 0; i < 3; ++i) {
    QImage picture(64, 64, QImage::Format_RGB888);
    picture.fill(medium_colours[i]);
    QPainter painter(&picture);
    painter.fillRect(QRect(52, 0, 12, 64), QColor(90, 90, 90));  // the edge strip at tu 0.8..0.9
    painter.setPen(QColor(255, 200, 0));
    painter.drawText(QRect(0, 20, 44, 24), Qt::AlignCenter, medium_names[i]);
    painter.end();
    picture.save(QString::fromStdString(
        (work_folder / std::string(scene::kMediumPictureFiles[i])).string()));
  }
  for (int frame = 0; frame < scene::kShineFrameCount; ++frame) {
    QImage picture(32, 32, QImage::Format_RGB888);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    QRadialGradient glow(QPointF(16, 16), 16);
    glow.setColorAt(0.0, Qt::white);
    glow.setColorAt(0.3 + 0.05 * frame, QColor(120, 120, 120));
    glow.setColorAt(1.0, Qt::black);
    painter.fillRect(picture.rect(), glow);
    painter.end();
    picture.save(QString::fromStdString((work_folder / scene::ShineFrameFile(frame)).string()));
  }
}

// Where a point given in an item's own coordinates lands on the panel, or nothing when it lies
// behind the camera.
inline std::optional<QPoint> PanelPixelOf(const scene::FrameDescription& frame,
                                          const scene::Matrix4& world, scene::Vec3 point,
                                          QSize panel = QSize(scene::kOutputPanelWidth,
                                                              scene::kOutputPanelHeight)) {
  const scene::Vec3 in_view = scene::TransformPoint(scene::TransformPoint(point, world), frame.view);
  const scene::Matrix4& p = frame.projection;
  auto clip = [&](int column) {
    return in_view.x * p.at(0, column) + in_view.y * p.at(1, column) +
           in_view.z * p.at(2, column) + p.at(3, column);
  };
  const float w = clip(3);
  if (w <= 0.0f) return std::nullopt;
  const float x = clip(0) / w;
  const float y = clip(1) / w;
  return QPoint(static_cast<int>((x + 1.0f) * 0.5f * panel.width()),
                static_cast<int>((1.0f - y) * 0.5f * panel.height()));
}

inline bool IsClearColour(QRgb pixel) {
  return qRed(pixel) == 0x30 && qGreen(pixel) == 0 && qBlue(pixel) == 0x80;
}

}  // namespace tq::render::testing
