#pragma once
// The output panel the scene is drawn into. The window hands it one frame description per idle
// turn; which widget draws it is decided in one place, MakeSceneView.

#include <memory>

#include <QWidget>

#include "core/scene/frame_description.h"

namespace tq::app {

class SceneView {
 public:
  virtual ~SceneView() = default;
  virtual QWidget* widget() = 0;
  // Draws `frame` at the next paint. The frame's spans stay valid until the scene next changes,
  // which happens only on this thread after this call returns.
  virtual void ShowFrame(const scene::FrameDescription& frame) = 0;
  // The host stopped: the panel keeps its last picture until the next start.
  virtual void Stop() {}
};

// The scene panel of the main window; `parent` owns its widget.
SceneView* MakeSceneView(QWidget* parent);

}  // namespace tq::app
