/*
 * Lays rows of the document onto the pages of a paged device. Each page gets the title, a blank
 * line, as many rows as fit, and a "Page n of m" footer in the bottom right corner. Row text comes
 * from RowText with the request's options, so the rows are formatted the same way as that routine
 * formats them elsewhere.
 */
#include "app/hexedit/hex_printing.h"

#include <QFontDatabase>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

namespace tq::hexedit {

int PrintRows(QPagedPaintDevice& device, const PrintRequest& request) {
  QPainter painter;
  // A device that cannot be painted on yields 0 pages and draws nothing.
  if (!painter.begin(&device)) return 0;
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(8.5);
  painter.setFont(font);
  const QFontMetrics metrics(font, &device);
  const int line = metrics.lineSpacing();
  const QRect page(0, 0, device.width(), device.height());
  // Three lines are kept for title, blank line and footer, but at least one row goes on each page,
  // even on very small pages.
  const int rows_per_page = std::max(1, page.height() / line - 3);  // title, blank line, page footer

  const std::size_t rows = request.end_row > request.first_row ? request.end_row - request.first_row : 0;
  // Ceiling division, so a partly filled last page still counts; e.g. 130 rows at 60 per page
  // gives 3 pages. An empty range still prints one page with title and footer.
  const int pages = std::max(1, static_cast<int>((rows + static_cast<std::size_t>(rows_per_page) - 1) /
                                                 static_cast<std::size_t>(rows_per_page)));
  std::size_t row = request.first_row;
  for (int p = 1; p <= pages; ++p) {
    if (p > 1) device.newPage();
    painter.drawText(0, metrics.ascent(), request.title);
    int y = 2 * line + metrics.ascent();
    for (int r = 0; r < rows_per_page && row < request.end_row; ++r, ++row, y += line) {
      painter.drawText(0, y, QString::fromStdString(RowText(request.bytes, row, request.options)));
    }
    const QString footer = QStringLiteral("Page %1 of %2").arg(p).arg(pages);
    painter.drawText(page.width() - metrics.horizontalAdvance(footer), page.height() - metrics.descent(), footer);
  }
  painter.end();
  return pages;
}

}  // namespace tq::hexedit
