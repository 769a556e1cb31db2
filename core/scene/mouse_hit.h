#pragma once
// Clicks on the scene: which medium or icon lies under the mouse, by a coarse grid over the
// output panel rather than by picking triangles.

#include <optional>

#include "core/scene/host_request.h"
#include "core/scene/media_browser.h"
#include "core/scene/scene_state.h"

namespace tq::scene {

struct PanelPoint {
  int x = 0;  // output-panel pixels, origin top left
  int y = 0;
};

// The item under the point in stage 1 (a medium) or stage 3 (an icon of the page); when items
// overlap the last one counts. Nothing in other stages or between items.
std::optional<int> HitItem(const SceneState& state, PanelPoint point,
                           int panel_width = kOutputPanelWidth,
                           int panel_height = kOutputPanelHeight);

// A click: a hit on another item highlights it, a hit on the highlighted one opens it (as Enter).
HostRequests ClickScene(SceneState& state, MediaBrowser& browser, PanelPoint point);

}  // namespace tq::scene
