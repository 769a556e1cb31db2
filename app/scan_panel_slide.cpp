#include "app/scan_panel_slide.h"

#include <algorithm>

namespace tq::app {

std::vector<int> ScanPanelSlideLefts(int left) {
  std::vector<int> lefts;
  int step = 50;
  while (left >= 5) {
    left -= step;
    // Shrinking by 2 from 50 would reach 0 and leave a far panel short of its place; it keeps 1.
    if (step > 1) step = std::max(1, step - 2);
    lefts.push_back(left);
  }
  if (left < kScanPanelHomeLeft) {
    if (lefts.empty()) lefts.push_back(kScanPanelHomeLeft);
    lefts.back() = kScanPanelHomeLeft;
  }
  return lefts;
}

}  // namespace tq::app
