/*
 * Builds the offered mode list and steps an index through it, wrapping at both ends.
 */
#include "app/render/video_modes.h"

#include "core/scene/host_request.h"

namespace tq::render {

std::vector<VideoMode> OfferedVideoModes(const VideoMode& windowed,
                                         const std::vector<VideoMode>& screens) {
  std::vector<VideoMode> modes{windowed};
  for (const VideoMode& mode : screens) {
    if (scene::AcceptsVideoMode(mode.bits_per_pixel)) modes.push_back(mode);
  }
  return modes;
}

int NextVideoMode(int current, int mode_count) {
  if (mode_count <= 0) return 0;
  // With three modes, 2 goes to 0; an empty list always gives 0.
  return current + 1 >= mode_count ? 0 : current + 1;
}

int PreviousVideoMode(int current, int mode_count) {
  if (mode_count <= 0) return 0;
  // With three modes, 0 goes to 2.
  return current <= 0 ? mode_count - 1 : current - 1;
}

}  // namespace tq::render
