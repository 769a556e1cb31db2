/*
 * Maps a row's bytes to character cells in the hex view and back. HexCell places byte i three
 * cells apart with a blank after every group, HexHit turns a clicked cell back into a byte and
 * nibble, and RowText builds one row's line from the offset, the hex pane and the character
 * column.
 */
#include "core/hexedit/hex_layout.h"

#include "core/common/utf8.h"
#include <algorithm>

namespace tq::hexedit {
namespace {

// A width of zero is read as 1, so no division is by zero.
std::size_t Group(const RowLayout& layout) { return std::max<std::size_t>(layout.bytes_per_group, 1); }
std::size_t Line(const RowLayout& layout) { return std::max<std::size_t>(layout.bytes_per_line, 1); }

}  // namespace

std::size_t RowLayout::RowCount(std::size_t size) const {
  // The row after the last full one stays visible so the caret can stand past the end to append.
  return size / Line(*this) + 1;
}

// With groups of 4, byte 5 sits at 5*3 + 5/4 = 16: bytes 0 to 3 take cells 0 to 11, the blank is
// cell 12, and byte 4 starts at cell 13.
std::size_t RowLayout::HexCell(std::size_t index) const { return index * 3 + index / Group(*this); }

std::size_t RowLayout::HexPaneCells() const {
  const std::size_t last = Line(*this) - 1;
  return HexCell(last) + 2;
}

RowLayout::Hit RowLayout::HexHit(std::size_t cell) const {
  // Each group is 3 cells per byte plus one extra blank at its end.
  const std::size_t group_cells = Group(*this) * 3 + 1;
  const std::size_t group = cell / group_cells;
  // A click on a group's trailing blanks is pulled back to that group's last byte, low digit.
  const std::size_t within = std::min(cell % group_cells, Group(*this) * 3 - 1);
  Hit hit;
  hit.index = std::min(group * Group(*this) + within / 3, Line(*this) - 1);
  hit.nibble = within % 3 == 0 ? 0 : 1;
  return hit;
}

std::string RowText(Bytes document, std::size_t row, const RowTextOptions& options) {
  const std::size_t line = Line(options.layout);
  const std::size_t start = row * line;
  const Bytes bytes = start < document.size() ? document.subspan(start, std::min(line, document.size() - start))
                                              : Bytes();
  std::string text = FormatOffset(start, options.base, document.size()) + "  ";
  std::string hex(options.layout.HexPaneCells(), ' ');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::string pair = FormatHexBytes(bytes.subspan(i, 1));
    hex.replace(options.layout.HexCell(i), 2, pair);
  }
  text += hex + "  ";
  for (std::uint8_t b : bytes) AppendUtf8(text, CharacterFor(b, options.masked));
  return text;
}

}  // namespace tq::hexedit
