#pragma once
// A scene with a saver list in memory, driven the way the main window drives it, so a test can
// bring it to a page or an opened save and take its frames.

#include <cstdint>
#include <string>
#include <vector>

#include "core/scene/frame_builder.h"
#include "core/scene/scene.h"
#include "tests/render/render_test_support.h"
#include "tests/scene/scene_test_browser.h"

namespace tq::render::testing {

using scene::testing::FakeBrowser;
using scene::testing::TempFolder;

class SceneDriver {
 public:
  SceneDriver() { WriteScenePictures(work.path()); }

  // Carries restarts out as the host does: the stage setup runs after each start.
  void Carry(const scene::HostRequests& requests) {
    for (scene::HostRequest request : requests) {
      if (request == scene::HostRequest::Restart) problems = scene.OnHostStarted();
    }
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) (void)scene.NextFrame();
  }
  // Flies in until the stage timer moves the stage on.
  void FlyIn() {
    const scene::Stage before = scene.state().stage;
    for (int i = 0; i < 200 && scene.state().stage == before; ++i) {
      Frames(1);
      scene.OnStageTimer();
    }
  }

  // SCAN found one medium of `code`; Enter opens it and its first page flies in: stage 3.
  void OpenFirstPage(std::uint8_t code = 1) {
    const std::vector<std::uint8_t> detected = {code};
    Carry(scene.OnMediaDetected(detected));
    FlyIn();
    Carry(scene.Perform(scene::Action::Enter));
    FlyIn();
  }
  // Enter on the highlighted icon: stage 5.
  void OpenHighlightedSave() {
    Carry(scene.Perform(scene::Action::Enter));
    FlyIn();
  }

  // The frame of the scene as it stands, with the light and the highlight's first picture fixed so
  // two frames differ only where the scene does.
  scene::FrameDescription StillFrame(int shine_start = 0) const {
    scene::FrameInputs inputs;
    inputs.light_position = {15.0f, 0.0f, 0.0f};
    inputs.shine_start_frame = shine_start;
    return scene::DescribeFrame(scene.state(), inputs);
  }

  TempFolder work;
  FakeBrowser browser;
  scene::Scene scene{browser, work.path(), 99};
  std::vector<scene::IconLoadProblem> problems;
};

}  // namespace tq::render::testing
