#include "app/scan_panel_slide.h"

namespace tq::app {

std::vector<int> ScanPanelSlideLefts(int left) {
  std::vector<int> lefts;
  int step = 50;
  while (left >= 5) {
    left -= step;
    if (step > 1) step -= 2;
    lefts.push_back(left);
  }
  if (left < kScanPanelHomeLeft) {
    if (lefts.empty()) lefts.push_back(kScanPanelHomeLeft);
    lefts.back() = kScanPanelHomeLeft;
  }
  return lefts;
}

}  // namespace tq::app
