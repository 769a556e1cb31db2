/*
 * Builds a textured box as plain triangles from a fixed table of faces. Each face gives its normal
 * and four corners as signs, and each sign is scaled by the box's half sizes about its centre. One
 * flag per face picks the front or the side texture rectangle.
 */
#include "core/scene/icon_box.h"

#include <array>
#include <cassert>

namespace tq::scene {
namespace {

// A corner as the signs of its offsets from the centre.
struct Corner {
  // Each field is -1 or +1, and it is multiplied by the matching half size.
  int sx, sy, sz;
};

struct Face {
  float nx, ny, nz;
  std::array<Corner, 4> abcd;
  bool is_front;
};

// The corners of each face are ordered a, b, c, d around the face, so that (a, b, c) and (a, c, d)
// cover it. Only the second entry is marked as the front.
constexpr std::array<Face, 6> kFaces = {{
    {0, 0, -1, {{{-1, +1, -1}, {+1, +1, -1}, {+1, -1, -1}, {-1, -1, -1}}}, false},
    {0, 0, +1, {{{+1, +1, +1}, {-1, +1, +1}, {-1, -1, +1}, {+1, -1, +1}}}, true},
    {+1, 0, 0, {{{+1, +1, -1}, {+1, +1, +1}, {+1, -1, +1}, {+1, -1, -1}}}, false},
    {-1, 0, 0, {{{-1, +1, +1}, {-1, +1, -1}, {-1, -1, -1}, {-1, -1, +1}}}, false},
    {0, +1, 0, {{{-1, +1, +1}, {+1, +1, +1}, {+1, +1, -1}, {-1, +1, -1}}}, false},
    {0, -1, 0, {{{+1, -1, +1}, {-1, -1, +1}, {-1, -1, -1}, {+1, -1, -1}}}, false},
}};

}  // namespace

void BuildBox(std::span<IconVertex> out, const BoxShape& box, const TexRect& front,
              const TexRect& sides) {
  assert(out.size() >= kBoxVertices);
  // This check also holds when assert is compiled out: a span too short for 36 vertices is left
  // untouched.
  if (out.size() < kBoxVertices) return;
  std::size_t next = 0;
  for (const Face& face : kFaces) {
    const TexRect& rect = face.is_front ? front : sides;
    // The corners get a = (tu0, tv0), b = (tu1, tv0), c = (tu1, tv1) and d = (tu0, tv1), so the
    // rectangle maps onto the face without turning.
    const std::array<float, 4> tu = {rect.tu0, rect.tu1, rect.tu1, rect.tu0};
    const std::array<float, 4> tv = {rect.tv0, rect.tv0, rect.tv1, rect.tv1};
    for (int corner : {0, 1, 2, 0, 2, 3}) {
      const Corner& c = face.abcd[static_cast<std::size_t>(corner)];
      // For a box centred at the origin with half sizes of 1, the first vertex written is (-1, 1,
      // -1) with normal (0, 0, -1).
      out[next++] = IconVertex{box.centre.x + static_cast<float>(c.sx) * box.half_x,
                               box.centre.y + static_cast<float>(c.sy) * box.half_y,
                               box.centre.z + static_cast<float>(c.sz) * box.half_z,
                               face.nx,
                               face.ny,
                               face.nz,
                               tu[static_cast<std::size_t>(corner)],
                               tv[static_cast<std::size_t>(corner)]};
    }
  }
}

}  // namespace tq::scene
