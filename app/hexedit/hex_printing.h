#pragma once
// Printing the document as text rows (offset, hex, characters) with the view's settings, a title line
// and page numbers on every page. The same routine feeds the printer and the print preview.

#include <QString>
#include <cstddef>

#include "core/hexedit/hex_layout.h"

class QPagedPaintDevice;

namespace tq::hexedit {

struct PrintRequest {
  Bytes bytes;                  // the whole document
  std::size_t first_row = 0;    // rows [first_row, end_row) are printed
  std::size_t end_row = 0;
  RowTextOptions options;
  QString title;
};

// Returns the number of pages printed.
int PrintRows(QPagedPaintDevice& device, const PrintRequest& request);

}  // namespace tq::hexedit
