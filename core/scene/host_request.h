#pragma once
// What the scene asks of the render host; the host carries the requests out in order.

#include <cstdint>
#include <vector>

namespace tq::scene {

enum class HostRequest : std::uint8_t {
  // Stop the host, hide the spare panel, switch the depth buffer on, update the output placement
  // and start again; once started, the host runs Scene::OnHostStarted (the stage setup).
  Restart,
  // Like Restart, but only while the host runs and is not full screen (F11).
  RestartIfWindowed,
  NextVideoMode,      // after the last comes the first; mode 0 is the windowed mode
  PreviousVideoMode,  // before the first comes the last
  ToggleFullScreen,
  // The window's close request: a running host is only stopped (the window stays open); with the
  // host stopped the window closes.
  Close,
};

using HostRequests = std::vector<HostRequest>;

// The host offers only video modes the scene can draw in: palette modes (8 bits per pixel or
// fewer) are refused.
inline bool AcceptsVideoMode(int bits_per_pixel) { return bits_per_pixel >= 9; }

}  // namespace tq::scene
