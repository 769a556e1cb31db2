#include "app/render/scene_text.h"

#include <QFontMetrics>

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

void DrawTextLines(QPainter& painter, std::span<const scene::TextLine> lines) {
  painter.save();
  const QFont font = SceneTextFont();
  painter.setFont(font);
  painter.setBackgroundMode(Qt::TransparentMode);
  const int ascent = QFontMetrics(font).ascent();
  for (const scene::TextLine& line : lines) {
    painter.setPen(QColor(line.colour.red, line.colour.green, line.colour.blue));
    painter.drawText(QPoint(line.x, line.y + ascent), DecodeTextLine(line));
  }
  painter.restore();
}

}  // namespace tq::render
