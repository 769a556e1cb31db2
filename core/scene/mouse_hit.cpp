/*
 * Finds the medium or page icon under a mouse point by mapping panel pixels to coarse grid cells
 * and testing them against each item's scene position with a margin. ClickScene either moves the
 * highlight to the hit item or, on a second click, passes on to Enter. Positions come from the
 * last media or page layout, so hits follow that layout.
 */
#include "core/scene/mouse_hit.h"

#include "core/scene/input_actions.h"

namespace tq::scene {
namespace {

// The grid cell under the point, in scene units about the panel's centre; the grid is finer
// vertically for the page, whose rows stand lower.
struct GridPoint {
  int sx;
  int sy;
};

// C++ division truncates toward zero, which the grid relies on.
GridPoint MediaGrid(PanelPoint p, int half_width, int half_height) {
  // Panel 348 by 281 gives halves 174 and 140; a point at x 30 reads (174 - 30) / 18 = 8, the
  // first of three media. sx grows to the left, matching index 0 at positive x.
  return {(half_width - p.x) / 18, (half_height - p.y) / 20};
}

GridPoint PageGrid(PanelPoint p, int half_width, int half_height) {
  // The extra -2 shifts the rows, so page icons are hit lower on the panel than media.
  return {(half_width - p.x) / 18, (half_height - p.y) / 14 - 2};
}

bool Between(float low, int value, float high) {
  const auto v = static_cast<float>(value);
  // Strict bounds: a cell exactly on a margin edge is a miss.
  return low < v && v < high;
}

}  // namespace

std::optional<int> HitItem(const SceneState& state, PanelPoint point, int panel_width,
                           int panel_height) {
  const int half_width = panel_width / 2;
  const int half_height = panel_height / 2;
  std::optional<int> hit;
  if (state.stage == Stage::ChooseMedium) {
    const GridPoint g = MediaGrid(point, half_width, half_height);
    for (std::size_t i = 0; i < state.media.size(); ++i) {
      const IconPosition& at = state.media[i].position;
      if (Between(at.x - 2, g.sx, at.x + 2) && Between(at.y - 2, g.sy, at.y + 2)) {
        // The loop does not stop at a hit, so the last overlapping medium wins.
        hit = static_cast<int>(i);
      }
    }
  } else if (state.stage == Stage::ChooseSave) {
    const GridPoint g = PageGrid(point, half_width, half_height);
    for (int i = 0; i < state.page_count && i < kIconSlotCount; ++i) {
      const IconPosition& at = state.slots[static_cast<std::size_t>(i)].position;
      if (Between(at.x - 3, g.sx, at.x + 3) && Between(at.y - 3, g.sy, at.y + 4)) hit = i;
    }
  }
  return hit;
}

HostRequests ClickScene(SceneState& state, MediaBrowser& browser, PanelPoint point) {
  const std::optional<int> hit = HitItem(state, point);
  if (!hit) return {};
  int& selection =
      state.stage == Stage::ChooseMedium ? state.selected_medium : state.page_selection;
  if (*hit != selection) {
    selection = *hit;
    return {};
  }
  // A second click on the highlighted item acts as Enter.
  return Enter(state, browser);
}

}  // namespace tq::scene
