#include "app/render/scene_text.h"

#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <string>

#include "core/saves/shown_text.h"

namespace tq::render {
namespace {

// Windows-1252 differs from Latin-1 only in 80h to 9Fh. Unassigned codes read as U+FFFD.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QString FromWindows1252(const std::string& bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) break;  // the lines are C strings to the drawing call
    text.append(byte >= 0x80 && byte < 0xA0 ? QChar(kWindows1252High[byte - 0x80]) : QChar(byte));
  }
  return text;
}

// The font that lays `text` out in at most `fit_width` pixels, squeezed across (the glyphs keep
// their height), and the horizontal scale still needed where the font cannot be squeezed enough.
struct FittedFont {
  QFont font;
  qreal scale = 1.0;
};

FittedFont FitFont(const QFont& font, const QString& text, int fit_width) {
  if (fit_width <= 0) return {font};
  const int natural = QFontMetrics(font).horizontalAdvance(text);
  if (natural <= fit_width) return {font};
  QFont squeezed = font;
  int stretch = std::max(1, 100 * fit_width / natural);
  squeezed.setStretch(stretch);
  int width = QFontMetrics(squeezed).horizontalAdvance(text);
  // Rounding of the glyph advances can leave the squeezed line a pixel or two over.
  for (int tries = 0; tries < 4 && width > fit_width && stretch > 1; ++tries) {
    squeezed.setStretch(--stretch);
    width = QFontMetrics(squeezed).horizontalAdvance(text);
  }
  const qreal scale = width > fit_width ? static_cast<qreal>(fit_width) / width : 1.0;
  return {squeezed, scale};
}

}  // namespace

QFont SceneTextFont() {
  QFont font(QString::fromLatin1(kSceneFontFamily));
  font.setPixelSize(kSceneFontPixels);
  font.setStyleHint(QFont::TypeWriter);
  font.setBold(false);
  font.setItalic(false);
  return font;
}

QString DecodeTextLine(const scene::TextLine& line) {
  // Titles and codes come from the card: shown as tq shows them, control characters escaped.
  if (line.charset == scene::Charset::ShiftJis) {
    return QString::fromStdString(saves::ShownSjisText(line.text));
  }
  return FromWindows1252(line.text);
}

void DrawTextLines(QPainter& painter, std::span<const scene::TextLine> lines,
                   std::optional<scene::Rgb> outline) {
  painter.save();
  const QFont font = SceneTextFont();
  painter.setBackgroundMode(Qt::TransparentMode);
  const int ascent = QFontMetrics(font).ascent();
  for (const scene::TextLine& line : lines) {
    const QString text = DecodeTextLine(line);
    const FittedFont fitted = FitFont(font, text, line.fit_width);
    painter.save();
    painter.setFont(fitted.font);
    painter.translate(line.x, line.y + ascent);
    if (fitted.scale != 1.0) painter.scale(fitted.scale, 1.0);
    if (outline) {
      painter.setPen(QColor(outline->red, outline->green, outline->blue));
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (dx != 0 || dy != 0) painter.drawText(QPoint(dx, dy), text);
        }
      }
    }
    painter.setPen(QColor(line.colour.red, line.colour.green, line.colour.blue));
    painter.drawText(QPoint(0, 0), text);
    painter.restore();
  }
  painter.restore();
}

QString WholeCardTexts(std::span<const scene::TextLine> lines) {
  QStringList texts;
  for (const scene::TextLine& line : lines) {
    if (line.fit_width > 0) texts << DecodeTextLine(line);
  }
  return texts.join(QLatin1Char('\n'));
}

}  // namespace tq::render
