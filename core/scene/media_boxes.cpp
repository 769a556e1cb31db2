/*
 * Turns detected media codes into the card-choice row: SetDetectedMedia replaces the media list,
 * then BuildMediaBoxes places each medium on the x axis and builds its box from the front and edge
 * strips of its picture. BuildMediaBoxes works on whatever list SetDetectedMedia left, and raises
 * content_version on every run.
 */
#include "core/scene/media_boxes.h"

#include <algorithm>

namespace tq::scene {
namespace {

// The front shows the left 70 % of the picture; a strip near its right edge wraps the sides.
constexpr TexRect kMediumFront{0.0f, 0.7f, 0.0f, 1.0f};
constexpr TexRect kMediumEdge{0.8f, 0.9f, 0.0f, 1.0f};

BoxShape MediumShape(MediumKind kind, IconPosition centre) {
  // SmartMedia gets a smaller second value and a far smaller third value than both memory card
  // kinds.
  if (kind == MediumKind::SmartMedia) return BoxShape{centre, 1.4f, 1.7f, 0.04f};
  return BoxShape{centre, 1.4f, 2.0f, 0.2f};
}

}  // namespace

IconPosition MediumPosition(int index, int media_count) {
  // Index 0 takes the largest x: three media stand at x = 8, 0 and -8, and a single medium at 0.
  return IconPosition{static_cast<float>(4 * (media_count - 1) - 8 * index), 0.0f, 0.0f};
}

void SetDetectedMedia(SceneState& state, std::span<const std::uint8_t> detected_codes) {
  // Codes past kMaxMedia are dropped; an empty span leaves no media, yet selected_medium is still
  // set to 0.
  const std::size_t kept = std::min<std::size_t>(detected_codes.size(), kMaxMedia);
  state.media.assign(kept, Medium{});
  for (std::size_t i = 0; i < kept; ++i) state.media[i].code = detected_codes[i];
  state.selected_medium = 0;
}

void BuildMediaBoxes(SceneState& state) {
  const int count = static_cast<int>(state.media.size());
  for (int i = 0; i < count; ++i) {
    Medium& medium = state.media[static_cast<std::size_t>(i)];
    medium.position = MediumPosition(i, count);
    // Cleared first so a medium of unknown kind never keeps the box built for an earlier medium.
    medium.box = {};
    if (const auto kind = medium.kind()) {
      BuildBox(medium.box, MediumShape(*kind, medium.position), kMediumFront, kMediumEdge);
    }
  }
  ++state.content_version;
}

}  // namespace tq::scene
