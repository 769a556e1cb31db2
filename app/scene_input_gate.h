#pragma once
// The scene as the render host's frame source, with the window between the scene and the input the
// host hands on: while card work runs, keys and clicks are dropped (not queued), and what the scene
// answers goes through the window, which may turn it into card work first. The icons a start of the
// host could not show go to the window as well, for the user to see.

#include <functional>
#include <vector>

#include "app/render/frame_source.h"

namespace tq::app {

class SceneInputGate final : public render::FrameSource {
 public:
  using AfterInput = std::function<scene::HostRequests(scene::HostRequests)>;
  using IconProblems = std::function<void(const std::vector<scene::IconLoadProblem>&)>;

  // `busy` tells whether card work runs; `after_input` takes the scene's requests and returns those
  // to carry out now; `icon_problems` hears what each start of the host could not show, empty when
  // all was shown.
  SceneInputGate(scene::Scene& scene, std::function<bool()> busy, AfterInput after_input, IconProblems icon_problems)
      : scene_(scene),
        busy_(std::move(busy)),
        after_input_(std::move(after_input)),
        icon_problems_(std::move(icon_problems)) {}

  void OnHostStarted() override { icon_problems_(scene_.OnHostStarted()); }
  scene::FrameDescription NextFrame(int steps) override { return scene_.NextFrame(steps); }
  scene::FramePace Pace(bool window_active) const override { return scene_.Pace(window_active); }
  scene::HostRequests OnKey(scene::KeyPress press) override {
    return busy_() ? scene::HostRequests{} : after_input_(scene_.OnKey(press));
  }
  scene::HostRequests OnMouseDown(scene::PanelPoint point) override {
    return busy_() ? scene::HostRequests{} : after_input_(scene_.OnMouseDown(point));
  }

 private:
  scene::Scene& scene_;
  std::function<bool()> busy_;
  AfterInput after_input_;
  IconProblems icon_problems_;
};

}  // namespace tq::app
