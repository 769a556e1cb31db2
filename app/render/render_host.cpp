#include "app/render/render_host.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QScreen>
#include <QSurfaceFormat>
#include <QWindow>
#include <QtDebug>

#include "app/render/frame_renderer.h"
#include "app/render/key_press.h"
#include "app/render/scene_text.h"
#include "app/render/text_layer.h"

namespace tq::render {

RenderHost::RenderHost(FrameSource& source, std::filesystem::path work_folder, QWidget* parent)
    : QOpenGLWidget(parent), source_(source), work_folder_(std::move(work_folder)) {
  // The surface always has a depth buffer; whether frames use it is the host's switch.
  QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  format.setDepthBufferSize(24);
  setFormat(format);
  setFocusPolicy(Qt::StrongFocus);
  frame_timer_.setTimerType(Qt::PreciseTimer);
  frame_timer_.setInterval(kFrameIntervalMs);
  connect(&frame_timer_, &QTimer::timeout, this, &RenderHost::OnFrameTimer);
}

RenderHost::~RenderHost() {
  ReleaseGl();
  // The base class destroys the context after this object is gone: its last signal must not reach
  // ReleaseGl any more.
  if (QOpenGLContext* gl_context = context()) disconnect(gl_context, nullptr, this, nullptr);
}

void RenderHost::ReleaseGl() {
  if (!renderer_) return;
  makeCurrent();
  renderer_.reset();
  doneCurrent();
}

void RenderHost::initializeGL() {
  // A change between full screen and the panel makes a new context; the old one's objects are gone.
  renderer_.reset();
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &RenderHost::ReleaseGl,
          Qt::UniqueConnection);
  renderer_ = std::make_unique<FrameRenderer>(work_folder_);
  renderer_name_ = renderer_->RendererName();
  problems_ = renderer_->Problems();
  for (const std::string& problem : problems_) qWarning("%s", problem.c_str());
}

void RenderHost::paintGL() {
  if (!renderer_) return;
  if (!running_) {
    // A stopped host shows the empty scene colour; the frame source is not advanced.
    QOpenGLFunctions* gl = context()->functions();
    gl->glClearColor(0x30 / 255.0f, 0.0f, 0x80 / 255.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    return;
  }
  // The pace is asked each frame: it changes when a fly-in ends and when the window gains or loses
  // the user's attention.
  const scene::FramePace pace = source_.Pace(isActiveWindow());
  if (frame_timer_.interval() != pace.interval_ms) frame_timer_.setInterval(pace.interval_ms);
  const scene::FrameDescription frame = source_.NextFrame(pace.steps_per_frame);
  const QSize pixels = size() * devicePixelRatio();
  renderer_->DrawScene(frame, pixels, depth_buffer_on_);
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), text_layer_.Picture(frame.texts, frame.text_outline, size(), devicePixelRatioF()));
  painter.end();
  // A title squeezed to fit its line can still be read whole where the pointer rests.
  if (QString whole = WholeCardTexts(frame.texts); whole != toolTip()) setToolTip(whole);
  ++frames_drawn_;
  Q_EMIT frameDrawn();
}

bool RenderHost::CanBeSeen() const {
  const QWidget* top = window();
  if (!isVisible() || top->isMinimized()) return false;
  const QWindow* handle = top->windowHandle();
  return handle != nullptr && handle->isExposed();
}

void RenderHost::OnFrameTimer() {
  // A frame nobody can see costs as much as one on screen: the timer keeps its beat, but nothing is
  // drawn until the panel can be seen again.
  if (CanBeSeen()) update();
}

void RenderHost::Start() {
  if (running_) return;
  running_ = true;
  source_.OnHostStarted();
  frame_timer_.start();
  update();
}

void RenderHost::Stop() {
  if (!running_) return;
  running_ = false;
  frame_timer_.stop();
  update();
}

void RenderHost::Restart() {
  Stop();
  Q_EMIT sparePanelHideRequested();
  depth_buffer_on_ = true;
  UpdatePlacement();
  Start();
}

void RenderHost::UpdatePlacement() {
  // Each frame sets its viewport from the panel's current size, so the next frame follows.
  update();
}

void RenderHost::SetFullScreen(bool on) {
  if (on == full_screen_) return;
  full_screen_ = on;
  if (on) {
    windowed_geometry_ = geometry();
    setWindowFlag(Qt::Window, true);
    const std::vector<VideoMode> modes = VideoModes();
    const auto index = static_cast<std::size_t>(video_mode_);
    if (index < modes.size() && modes[index].screen) move(modes[index].screen->geometry().topLeft());
    showFullScreen();
  } else {
    setWindowFlag(Qt::Window, false);
    setGeometry(windowed_geometry_);
    show();
    video_mode_ = 0;
  }
  setFocus();
}

std::vector<VideoMode> RenderHost::VideoModes() const {
  VideoMode windowed{true, width(), height(), 0, nullptr};
  std::vector<VideoMode> screens;
  for (QScreen* screen : QGuiApplication::screens()) {
    if (windowed.bits_per_pixel == 0) windowed.bits_per_pixel = screen->depth();
    screens.push_back(VideoMode{false, screen->geometry().width(), screen->geometry().height(),
                                screen->depth(), screen});
  }
  return OfferedVideoModes(windowed, screens);
}

void RenderHost::ChooseVideoMode(int index) {
  const std::vector<VideoMode> modes = VideoModes();
  if (index < 0 || index >= static_cast<int>(modes.size())) return;
  if (index == 0) {
    SetFullScreen(false);
  } else {
    if (full_screen_) SetFullScreen(false);
    video_mode_ = index;
    SetFullScreen(true);
  }
  video_mode_ = index;
}

void RenderHost::Carry(const scene::HostRequests& requests) {
  const int mode_count = static_cast<int>(VideoModes().size());
  for (scene::HostRequest request : requests) {
    switch (request) {
      case scene::HostRequest::Restart:
        Restart();
        break;
      case scene::HostRequest::RestartIfWindowed:
        if (running_ && !full_screen_) Restart();
        break;
      case scene::HostRequest::NextVideoMode:
        ChooseVideoMode(NextVideoMode(video_mode_, mode_count));
        break;
      case scene::HostRequest::PreviousVideoMode:
        ChooseVideoMode(PreviousVideoMode(video_mode_, mode_count));
        break;
      case scene::HostRequest::ToggleFullScreen:
        SetFullScreen(!full_screen_);
        break;
      case scene::HostRequest::Close:
        if (running_) {
          Stop();
        } else {
          Q_EMIT closeRequested();
        }
        break;
    }
  }
}

void RenderHost::keyPressEvent(QKeyEvent* event) {
  const scene::KeyPress press = KeyPressOf(*event);
  if (press.key == scene::Key::Other) {
    QOpenGLWidget::keyPressEvent(event);
    return;
  }
  Carry(source_.OnKey(press));
  Q_EMIT inputHandled();
}

void RenderHost::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Carry(source_.OnMouseDown(scene::PanelPoint{at.x(), at.y()}));
  Q_EMIT inputHandled();
}

void RenderHost::moveEvent(QMoveEvent* event) {
  QOpenGLWidget::moveEvent(event);
  if (running_) UpdatePlacement();
}

void RenderHost::resizeEvent(QResizeEvent* event) {
  QOpenGLWidget::resizeEvent(event);
  // A running host in the panel starts again at the new size (stop, update, start).
  if (running_ && !full_screen_) {
    Stop();
    UpdatePlacement();
    Start();
  }
}

}  // namespace tq::render
