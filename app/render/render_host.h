#pragma once
// The render host: the scene panel's OpenGL surface. It starts and stops, runs full screen or in
// its panel, and while it runs draws one frame each time the event loop comes round to its frame
// timer, leaving the loop free for input between frames. The frame source sets the pace: about 60
// frames a second while something flies in, fewer while the scene is settled, fewer still while
// the window is not the active one; none while the panel cannot be seen (hidden, minimised, not
// exposed). It carries out the scene's host requests in order and runs the frame source's stage
// setup after every start.

#include <QOpenGLWidget>
#include <QRect>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/render/frame_source.h"
#include "app/render/text_layer.h"
#include "app/render/video_modes.h"
#include "core/scene/host_request.h"

namespace tq::render {

class FrameRenderer;

class RenderHost : public QOpenGLWidget {
  Q_OBJECT

 public:
  // `work_folder` holds "bin" with the medium pictures and the highlight frames. The host does not
  // start by itself.
  RenderHost(FrameSource& source, std::filesystem::path work_folder, QWidget* parent = nullptr);
  ~RenderHost() override;

  void Start();
  void Stop();
  bool IsRunning() const { return running_; }

  bool IsFullScreen() const { return full_screen_; }
  void SetFullScreen(bool on);
  // The panel moved or changed size: the next frame fills the panel where it now stands.
  void UpdatePlacement();

  // The depth buffer stays off until the first restart.
  bool DepthBufferOn() const { return depth_buffer_on_; }

  std::vector<VideoMode> VideoModes() const;
  int CurrentVideoMode() const { return video_mode_; }
  void ChooseVideoMode(int index);

  // Carries the scene's requests out, in order.
  void Carry(const scene::HostRequests& requests);

  // Pictures that could not be read and a shader that did not build, each naming what is wrong.
  std::vector<std::string> Problems() const { return problems_; }
  QString RendererName() const { return renderer_name_; }
  long long FramesDrawn() const { return frames_drawn_; }

  static constexpr int kFrameIntervalMs = scene::kFullRate.interval_ms;
  // Whether a frame drawn now could be seen: the panel shows in a window that is neither
  // minimised nor hidden, and the window system says it is exposed.
  bool CanBeSeen() const;

 Q_SIGNALS:
  // A close request came while the host was stopped: the window should close now.
  void closeRequested();
  // A restart hides the window's spare panel.
  void sparePanelHideRequested();
  // A key or a click on the panel went to the frame source; the window may follow the scene.
  void inputHandled();
  // One frame was drawn and its text written.
  void frameDrawn();

 protected:
  void initializeGL() override;
  void paintGL() override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Restart();
  void ReleaseGl();
  void OnFrameTimer();

  FrameSource& source_;
  std::filesystem::path work_folder_;
  std::unique_ptr<FrameRenderer> renderer_;
  TextLayer text_layer_;
  QTimer frame_timer_;
  bool running_ = false;
  bool full_screen_ = false;
  bool depth_buffer_on_ = false;
  int video_mode_ = 0;
  QRect windowed_geometry_;
  std::vector<std::string> problems_;
  QString renderer_name_;
  long long frames_drawn_ = 0;
};

}  // namespace tq::render
