#pragma once
// The scene of the main window: the one object the front end talks to. It owns the scene's state
// and reacts to the render host's events, the two timers, the keys, the mouse and the card side's
// news; it answers with host requests and, for each frame, a full description to draw.

#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <vector>

#include "core/scene/caption_table.h"
#include "core/scene/frame_description.h"
#include "core/scene/frame_pace.h"
#include "core/scene/host_request.h"
#include "core/scene/input_actions.h"
#include "core/scene/media_browser.h"
#include "core/scene/mouse_hit.h"
#include "core/scene/page_layout.h"
#include "core/scene/scene_state.h"
#include "core/scene/window_keys.h"

namespace tq::scene {

class Scene {
 public:
  // `work_folder` holds "bin" with the built-in icon's picture; `random_seed` seeds the shine's
  // flicker (the front end takes it from the clock).
  Scene(MediaBrowser& browser, std::filesystem::path work_folder, std::uint32_t random_seed);

  const SceneState& state() const { return state_; }
  const CaptionTable& captions() const { return captions_; }

  // The host has started: the stage setup. Returns the icons that could not be shown.
  std::vector<IconLoadProblem> OnHostStarted();
  // The host is idle: move the light, the camera and the angles on by `steps` frames' worth (a frame
  // drawn at a lower rate stands for several), and describe the frame.
  FrameDescription NextFrame(int steps = 1);
  // How often frames are worth drawing now (see frame_pace.h).
  FramePace Pace(bool window_active) const { return PaceOf(state_.stage, window_active); }

  void OnCaptionTimer();  // every 1000 ms
  void OnStageTimer();    // every 200 ms

  HostRequests Perform(Action action);
  HostRequests OnKey(KeyPress press);
  HostRequests OnMouseDown(PanelPoint point);

  HostRequests OnMediaDetected(std::span<const std::uint8_t> detected_codes);
  HostRequests OnSaverListRebuilt();
  HostRequests OnPageMoved();

 private:
  std::vector<TextLine> Texts() const;

  MediaBrowser& browser_;
  std::filesystem::path work_folder_;
  std::mt19937 random_;
  CaptionTable captions_;
  SceneState state_;
};

}  // namespace tq::scene
