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

// The ring drawn round every glyph: dark, so text in any of its colours stands out from whatever
// the scene shows behind it.
inline constexpr Rgb kTextOutline{0, 0, 0};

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
  // Above 0 for the card's own texts (titles, codes), which can be longer than their room: a line
  // wider than this many pixels is squeezed across to fit, so it is shown whole and ends before the
  // panel's edge or the line beside it. The whole text also goes to the panel's tooltip.
  int fit_width = 0;
  friend bool operator==(const TextLine&, const TextLine&) = default;
};

}  // namespace tq::scene
