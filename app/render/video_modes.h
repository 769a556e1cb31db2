#pragma once
// The video modes the host offers: entry 0 is the windowed mode, then one full-screen mode per
// display, in the display's own size and colour depth. Palette modes are never offered.

#include <vector>

class QScreen;

namespace tq::render {

struct VideoMode {
  bool windowed = true;
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;
  QScreen* screen = nullptr;  // the display a full-screen mode covers
};

// `windowed` describes the windowed mode (its size is the panel's); `screens` the full-screen ones.
// Modes of fewer than 9 bits per pixel are left out; the windowed mode always stays entry 0.
std::vector<VideoMode> OfferedVideoModes(const VideoMode& windowed,
                                         const std::vector<VideoMode>& screens);

// F1 and F2: the next and the previous mode, wrapping round at either end.
int NextVideoMode(int current, int mode_count);
int PreviousVideoMode(int current, int mode_count);

}  // namespace tq::render
