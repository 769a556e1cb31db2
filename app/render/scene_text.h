#pragma once
// The text written over the finished scene: the captions and the information lines, each at its
// place and colour. Titles and codes come from the card in Shift-JIS and are drawn with a font that
// has Japanese glyphs.

#include <QFont>
#include <QPainter>
#include <QString>

#include <optional>
#include <span>

#include "core/scene/text_line.h"

namespace tq::render {

// The scene's font is the Windows "System" font: 16 pixels high with 8-pixel characters, which the
// text layout counts on. IPAGothic (Debian's fonts-ipafont-gothic) keeps those measures, its
// half-width characters being exactly half of its 16-pixel em, and carries the Japanese glyphs.
inline constexpr const char* kSceneFontFamily = "IPAGothic";
inline constexpr int kSceneFontPixels = 16;

QFont SceneTextFont();

// The line's bytes as text: Shift-JIS for titles and codes, their control characters escaped as tq
// escapes them (saves::ShownSjisText); Windows-1252 for the rest.
QString DecodeTextLine(const scene::TextLine& line);

// Writes the lines in order, each with the top of its characters at (x, y), on a transparent
// background; a line with a fit width is squeezed across to fit it. With an outline colour each
// glyph gets a one-pixel ring of it, so the text stays readable over any picture below it.
void DrawTextLines(QPainter& painter, std::span<const scene::TextLine> lines,
                   std::optional<scene::Rgb> outline = std::nullopt);

// The whole of the lines that may be squeezed (the card's titles and codes), one to a line: the
// scene panel's tooltip.
QString WholeCardTexts(std::span<const scene::TextLine> lines);

}  // namespace tq::render
