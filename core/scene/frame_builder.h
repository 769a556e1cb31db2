#pragma once
// Turns the scene's state into the description of one frame: which items are drawn, in which
// mode and where, with the highlight passes behind the highlighted item.

#include <vector>

#include "core/scene/frame_description.h"
#include "core/scene/scene_state.h"

namespace tq::scene {

// The world rotation of every item: about z by angle z, then about x by angle x, then about y by
// angle y plus the rest angle 3.1, in that order of application to a vertex.
Matrix4 WorldRotation(const Angles& angles);

// A fixed projection with rows (2, 0, 0, 0), (0, 2, 0, 0), (0, 0, 1, 1), (0, 0, -1, 0): a 53
// degree view, near plane at z = 1, no far plane.
Matrix4 SceneProjection();

// Where the highlight of the highlighted item stands: a little below a medium's centre, in front
// of and above an icon's base.
Vec3 MediumHighlightPoint(const IconPosition& medium);
Vec3 IconHighlightPoint(const IconPosition& slot);

struct FrameInputs {
  Vec3 light_position;
  // The shine picture the highlight's first pass shows (0 to 9); the next passes take the next.
  int shine_start_frame = 0;
  std::vector<TextLine> texts;
};

FrameDescription DescribeFrame(const SceneState& state, FrameInputs inputs);

}  // namespace tq::scene
