#pragma once
// A line of text the frame writes over the scene, in output-panel pixels (origin top left). All
// lines use the same font: "System", 8 point, no style, on a transparent background.

#include <string>
#include <string_view>

#include "core/scene/icon_texture.h"

namespace tq::scene {

inline constexpr std::string_view kTextFontName = "System";
inline constexpr int kTextFontPoints = 8;
// The text arithmetic counts this many pixels per character.
inline constexpr int kTextCharacterWidth = 8;

enum class Charset {
  Ansi,      // Windows-1252
  ShiftJis,  // titles and codes straight from the card
};

struct TextLine {
  std::string text;  // bytes in `charset`
  Rgb colour;
  int x = 0;
  int y = 0;
  Charset charset = Charset::Ansi;
  friend bool operator==(const TextLine&, const TextLine&) = default;
};

}  // namespace tq::scene
