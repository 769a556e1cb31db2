#pragma once
// Textured boxes: the geometry of PS1 icons, the built-in icon and the scene's media.

#include <span>

#include "core/scene/icon_slot.h"

namespace tq::scene {

inline constexpr std::size_t kBoxVertices = 36;  // 6 faces of 2 triangles

struct TexRect {
  float tu0, tu1;
  float tv0, tv1;
};

struct BoxShape {
  IconPosition centre;
  float half_x, half_y, half_z;
};

// Writes the 36 vertices face by face (-z, +z, +x, -x, +y, -y); each face is the triangles (a, b,
// c) and (a, c, d) with a at (tu0, tv0) and c at (tu1, tv1). `front` textures the +z face, `sides`
// the other five, so one picture can sit on the front of a medium with an edge strip around it.
void BuildBox(std::span<IconVertex> out, const BoxShape& box, const TexRect& front,
              const TexRect& sides);

// An icon box shows the same rectangle on all six faces.
inline void BuildIconBox(std::span<IconVertex> out, const BoxShape& box, const TexRect& rect) {
  BuildBox(out, box, rect, rect);
}

}  // namespace tq::scene
