#pragma once
// The twelve caption lines shown two at a time at the top of the scene, the caption timer moving
// them on every second.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/scene/scene_state.h"
#include "core/scene/text_line.h"

namespace tq::scene {

inline constexpr std::uint8_t kCaptionScrambleKey = 0x5A;

// A stored line is the text reversed with each character XOR 5Ah.
std::string UnscrambleCaption(std::string_view stored);
std::string ScrambleCaption(std::string_view text);

class CaptionTable {
 public:
  // Unscrambles the stored lines, once, at start.
  CaptionTable();

  // Entry 1 to 12; numbers outside wrap round.
  const std::string& Entry(int number) const;

  // The two lines shown for caption index k: entry k at (4, 4) and the next one (after 12 comes
  // 1) at (4, 24), in light grey.
  std::array<TextLine, 2> LinesShown(int caption_index) const;

 private:
  std::array<std::string, kCaptionCount> lines_;
};

}  // namespace tq::scene
