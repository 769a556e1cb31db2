#pragma once
// Where each byte of a row sits in the text of the view: the offset column, then the hex pane with
// `bytes_per_line` bytes in groups of `bytes_per_group` (an extra blank between groups), then the
// character pane. Positions are in character cells of a fixed-pitch font, so the window, printing and
// mouse hits agree.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/common/bytes.h"
#include "core/hexedit/hex_text.h"

namespace tq::hexedit {

struct RowLayout {
  std::size_t bytes_per_line = 16;
  std::size_t bytes_per_group = 1;

  std::size_t RowCount(std::size_t size) const;
  // Cell of the high nibble of byte `index` (0-based within the row), counted from the hex pane's start.
  std::size_t HexCell(std::size_t index) const;
  std::size_t HexPaneCells() const;
  // The byte and nibble under hex pane cell `cell`; a blank cell counts as the byte to its left.
  struct Hit {
    std::size_t index = 0;
    int nibble = 0;
  };
  Hit HexHit(std::size_t cell) const;
};

struct RowTextOptions {
  RowLayout layout;
  OffsetBase base = OffsetBase::Hexadecimal;
  bool masked = true;
};

// One row as the printer gets it: offset, two blanks, hex pane, two blanks, characters (UTF-8).
std::string RowText(Bytes document, std::size_t row, const RowTextOptions& options);

// Bounds of the settings the View menu offers.
constexpr std::size_t kMinBytesPerLine = 1;
constexpr std::size_t kMaxBytesPerLine = 64;

}  // namespace tq::hexedit
