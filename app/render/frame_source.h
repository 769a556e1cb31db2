#pragma once
// What the render host draws from: the scene model, or anything else that describes frames (a test,
// a benchmark). The host calls OnHostStarted after every start and NextFrame once per frame, and
// hands keys and clicks on the panel over, carrying out the requests that come back.

#include <string>
#include <vector>

#include "core/scene/frame_description.h"
#include "core/scene/host_request.h"
#include "core/scene/mouse_hit.h"
#include "core/scene/scene.h"
#include "core/scene/window_keys.h"

namespace tq::render {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual void OnHostStarted() = 0;
  // The next frame, standing for `steps` frames of the full rate.
  virtual scene::FrameDescription NextFrame(int steps) = 0;
  // How often frames are wanted, given whether the window is the one the user works in.
  virtual scene::FramePace Pace(bool /*window_active*/) const { return scene::kFullRate; }
  virtual scene::HostRequests OnKey(scene::KeyPress) { return {}; }
  virtual scene::HostRequests OnMouseDown(scene::PanelPoint) { return {}; }
};

// The scene model as a frame source. The icons the last stage setup could not show are kept for
// the window to report.
class SceneFrameSource : public FrameSource {
 public:
  explicit SceneFrameSource(scene::Scene& scene) : scene_(scene) {}

  void OnHostStarted() override { icon_problems_ = scene_.OnHostStarted(); }
  scene::FrameDescription NextFrame(int steps) override { return scene_.NextFrame(steps); }
  scene::FramePace Pace(bool window_active) const override { return scene_.Pace(window_active); }
  scene::HostRequests OnKey(scene::KeyPress press) override { return scene_.OnKey(press); }
  scene::HostRequests OnMouseDown(scene::PanelPoint point) override {
    return scene_.OnMouseDown(point);
  }

  const std::vector<scene::IconLoadProblem>& IconProblems() const { return icon_problems_; }

 private:
  scene::Scene& scene_;
  std::vector<scene::IconLoadProblem> icon_problems_;
};

}  // namespace tq::render
