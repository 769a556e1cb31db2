#pragma once
// The scan panel's slide to its place: it moves left in steps of 50 pixels that shrink by 2 after
// every move while above 1 (never below 1), until its left is below 5; a left below 4 then becomes 4.

#include <vector>

namespace tq::app {

inline constexpr int kScanPanelHomeLeft = 4;

// The lefts the panel takes, one per move, starting from `left` (not included). The window is
// repainted after each.
std::vector<int> ScanPanelSlideLefts(int left);

}  // namespace tq::app
