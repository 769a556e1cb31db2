/*
 * Supplies the fixed pieces each DrawItem and frame take: the white and shine materials, the
 * render states of each mode, the shine picture file names, and the six-vertex highlight plane.
 */
#include "core/scene/frame_description.h"

#include <array>

namespace tq::scene {
namespace {

constexpr ColourF kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr ColourF kBlack{0.0f, 0.0f, 0.0f, 1.0f};
constexpr ColourF kNoColour{0.0f, 0.0f, 0.0f, 0.0f};

// Corners a, b, c, d from the top left, clockwise as the camera sees them; triangles (a, b, c)
// and (a, c, d).
constexpr std::array<IconVertex, 6> kHighlightPlane = {{
    {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f},
    {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f},
    {1.0f, -1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 1.0f, 1.0f},
    {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f},
    {1.0f, -1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 1.0f, 1.0f},
    {-1.0f, -1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f},
}};

}  // namespace

Material WhiteMaterial() { return Material{kWhite, kWhite, kWhite, kNoColour, 40.0f}; }

Material ShineMaterial(int pass) {
  const float p = static_cast<float>(pass);
  // Emission grows with the pass: pass 1 gives (0.15, 0.15, 0.34) and pass 4 gives (0.6, 0.6,
  // 1.36). Blue passes 1.0 from pass 3 on.
  return Material{kBlack, kBlack, kNoColour, ColourF{0.15f * p, 0.15f * p, 0.34f * p, 1.0f}, 0.0f};
}

RenderStates RenderStatesOf(RenderMode mode) {
  if (mode == RenderMode::Blended) {
    // Blended items use source alpha for both blend factors and write no depth, so later items are
    // not rejected behind them. No culling means both sides show.
    return RenderStates{true, BlendFactor::SourceAlpha, BlendFactor::SourceAlpha, false,
                        CullMode::None};
  }
  return RenderStates{false, BlendFactor::SourceAlpha, BlendFactor::SourceAlpha, true,
                      CullMode::CounterClockwise};
}

// Frame 3 gives "bin/shine3.bmp", a path relative to the working folder.
std::string ShineFrameFile(int frame) { return "bin/shine" + std::to_string(frame) + ".bmp"; }

std::span<const IconVertex> HighlightPlaneVertices() { return kHighlightPlane; }

}  // namespace tq::scene
