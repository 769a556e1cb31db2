/*
 * Implements a scroll-area widget that draws a HexDocument as rows of offset, hex digits and
 * characters, painting only the rows in view. Measure derives every pixel position from the font,
 * the RowLayout and the width of the offset column, and drawing, hit testing and scrolling each
 * recompute it. The vertical scroll bar counts rows, the horizontal one pixels. caret_, anchor_
 * and selecting_ together make up the selection; edits go to the document and then through
 * AfterEdit, which refreshes the scroll ranges, clamps the caret and emits stateChanged. Key and
 * mouse handlers go through SetCaret or OffsetAt, so clamping and scrolling into view happen in
 * one place.
 */
#include "app/hexedit/hex_view.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace tq::hexedit {
namespace {

// Pixels left of the offset column and right of the character pane.
constexpr int kMargin = 6;
const QColor kMarkerColour(255, 236, 140);
const QColor kGridColour(200, 200, 210);
const QColor kOffsetColour(40, 60, 140);
const QColor kHeaderBackground(232, 232, 238);

// One QChar per byte, as CharacterFor maps it with masking on or off, so character i always
// belongs to byte i of the row.
QString CharacterRow(Bytes bytes, bool masked) {
  QString text;
  text.reserve(static_cast<int>(bytes.size()));
  for (std::uint8_t b : bytes) text += QChar(static_cast<char16_t>(CharacterFor(b, masked)));
  return text;
}

// Value 0 to 15 of an ASCII hex digit in either case, -1 for anything else, which TypeText treats
// as a key it does not take.
int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

}  // namespace

// Pixel positions for one paint or hit test, in content coordinates before the horizontal scroll
// is subtracted; Measure replaces the defaults.
struct HexView::Geometry {
  int cell = 8;          // width of one character cell
  int line = 16;         // height of one row
  int ascent = 12;
  int offset_x = 0;      // left of the offset column (before horizontal scrolling)
  int hex_x = 0;         // left of the hex pane
  int text_x = 0;        // left of the character pane
  int width = 0;         // everything
  std::size_t line_bytes = 16;

  int RowTop(std::size_t visible_index) const { return line * static_cast<int>(visible_index + 1); }
};

HexView::HexView(QWidget* parent) : QAbstractScrollArea(parent) {
  font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font_.setPointSize(10);
  setFont(font_);
  viewport()->setCursor(Qt::IBeamCursor);
  // paintEvent fills the whole viewport itself, so Qt's own background fill is turned off.
  viewport()->setAutoFillBackground(false);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(300, 160);
  // Gives the scroll bars ranges that fit the empty document from the start.
  UpdateScrollRanges();
}

HexView::Geometry HexView::Measure() const {
  const QFontMetrics metrics(font_);
  Geometry g;
  // The width of '0' stands for every cell in a fixed-pitch font; at least 1, so later divisions
  // by cell cannot divide by zero.
  g.cell = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
  // Two spare pixels between rows; the baseline sits one pixel below the font's ascent.
  g.line = metrics.height() + 2;
  g.ascent = metrics.ascent() + 1;
  g.line_bytes = std::max<std::size_t>(layout_.bytes_per_line, 1);
  // The offset column is as many characters wide as FormatOffset produces for the document's size,
  // so it follows the file's size and the chosen base.
  const int offset_cells =
      static_cast<int>(FormatOffset(document_.size(), base_, document_.size() + 1).size());
  g.offset_x = kMargin;
  // Two spare cells separate each column from the next; e.g. cell 8 and an 8-character offset give
  // hex_x = 6 + 10 * 8 = 86.
  g.hex_x = g.offset_x + (offset_cells + 2) * g.cell;
  g.text_x = g.hex_x + static_cast<int>(layout_.HexPaneCells() + 2) * g.cell;
  g.width = g.text_x + static_cast<int>(g.line_bytes) * g.cell + kMargin;
  return g;
}

// Clears every piece of state tied to offsets in the old document: markers, caret, nibble and
// selection, and scrolls back to the top left.
void HexView::SetDocument(HexDocument document) {
  document_ = std::move(document);
  markers_.clear();
  caret_ = 0;
  nibble_ = 0;
  selecting_ = false;
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  UpdateScrollRanges();
  Changed();
}

// The vertical scroll bar's value is the index of the top visible row.
std::size_t HexView::FirstVisibleRow() const { return static_cast<std::size_t>(verticalScrollBar()->value()); }

std::size_t HexView::VisibleRowCount() const {
  const Geometry g = Measure();
  return static_cast<std::size_t>(std::max(1, (viewport()->height() - g.line) / g.line));
}

QRect HexView::ByteRect(std::size_t offset, Pane pane) const {
  const Geometry g = Measure();
  const std::size_t row = offset / g.line_bytes;
  // Rows outside the visible window give an empty rect.
  if (row < FirstVisibleRow() || row >= FirstVisibleRow() + VisibleRowCount()) return {};
  const std::size_t i = offset % g.line_bytes;
  const int top = g.RowTop(row - FirstVisibleRow());
  const int left = pane == Pane::Hex ? g.hex_x + static_cast<int>(layout_.HexCell(i)) * g.cell
                                     : g.text_x + static_cast<int>(i) * g.cell;
  // Subtracting the horizontal scroll turns content x into viewport x; a hex byte is two cells
  // wide, a character one.
  return QRect(left - horizontalScrollBar()->value(), top, pane == Pane::Hex ? 2 * g.cell : g.cell, g.line);
}

void HexView::UpdateScrollRanges() {
  const Geometry g = Measure();
  const std::size_t rows = layout_.RowCount(document_.size());
  const std::size_t visible = VisibleRowCount();
  // The range ends where the last rows fill the view, and is 0 when everything fits; e.g. 100 rows
  // with 10 visible allows values 0 to 90.
  verticalScrollBar()->setRange(0, static_cast<int>(rows > visible ? rows - visible : 0));
  verticalScrollBar()->setPageStep(static_cast<int>(visible));
  verticalScrollBar()->setSingleStep(1);
  // Horizontal scrolling is in pixels, one cell per arrow step, so it is 0 when the content is no
  // wider than the viewport.
  horizontalScrollBar()->setRange(0, std::max(0, g.width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(g.cell);
  viewport()->update();
}

void HexView::EnsureCaretVisible() {
  // Scrolls as little as possible: a row above the view goes to the top, a row below to the
  // bottom; e.g. first 10, visible 5, caret row 17 sets the value to 13.
  const std::size_t row = caret_ / std::max<std::size_t>(layout_.bytes_per_line, 1);
  const std::size_t first = FirstVisibleRow();
  const std::size_t visible = VisibleRowCount();
  if (row < first) {
    verticalScrollBar()->setValue(static_cast<int>(row));
  } else if (row >= first + visible) {
    verticalScrollBar()->setValue(static_cast<int>(row - visible + 1));
  }
}

// Repaint plus stateChanged; most mutators end here so the window's status line and actions follow
// every change.
void HexView::Changed() {
  viewport()->update();
  Q_EMIT stateChanged();
}

void HexView::SetPane(Pane pane) {
  pane_ = pane;
  // Switching panes always starts at the high nibble.
  nibble_ = 0;
  Changed();
}

// The first extended move fixes anchor_ at the old caret and later extended moves keep it, while a
// plain move drops the selection. The end position and the text pane have no low nibble, so there
// the nibble falls back to 0.
void HexView::SetCaret(std::size_t offset, int nibble, bool extend) {
  offset = std::min(offset, document_.size());
  if (extend && !selecting_) {
    anchor_ = caret_;
    selecting_ = true;
  } else if (!extend) {
    selecting_ = false;
  }
  caret_ = offset;
  nibble_ = (offset == document_.size() || pane_ == Pane::Text) ? 0 : nibble;
  EnsureCaretVisible();
  Changed();
}

void HexView::GoTo(std::size_t offset) { SetCaret(offset, 0, false); }

// Without a selection the start is the caret and the length 0.
std::size_t HexView::SelectionStart() const { return selecting_ ? std::min(anchor_, caret_) : caret_; }

std::size_t HexView::SelectionLength() const {
  return selecting_ ? std::max(anchor_, caret_) - std::min(anchor_, caret_) : 0;
}

void HexView::Select(std::size_t start, std::size_t length) {
  start = std::min(start, document_.size());
  // Clamped so start + length never passes the end; start may equal size with length 0, which
  // leaves no selection.
  length = std::min(length, document_.size() - start);
  anchor_ = start;
  selecting_ = length > 0;
  // The caret goes to the end of the range, so a later Shift move grows or shrinks it from that
  // end.
  caret_ = start + length;
  nibble_ = 0;
  EnsureCaretVisible();
  // Show the start of the selection too when it fits on the screen with its end.
  const std::size_t line = std::max<std::size_t>(layout_.bytes_per_line, 1);
  // EnsureCaretVisible has brought the end into view; if the start's row is still above the top,
  // the view scrolls up to put that row at the top.
  if (start / line < FirstVisibleRow()) verticalScrollBar()->setValue(static_cast<int>(start / line));
  Changed();
}

void HexView::SelectAll() { Select(0, document_.size()); }

// Common tail of the edits: the size may have changed, so scroll ranges are recomputed before the
// caret is clamped to the new size and scrolled into view.
void HexView::AfterEdit(std::size_t caret) {
  selecting_ = false;
  UpdateScrollRanges();
  caret_ = std::min(caret, document_.size());
  nibble_ = 0;
  EnsureCaretVisible();
  Changed();
}

// With a selection the data replaces it, which can change the size; without one it overwrites from
// the caret. The caret lands just past the data; e.g. caret 10 and 4 bytes leave it at 14.
void HexView::ReplaceSelection(Bytes data) {
  const std::size_t start = SelectionStart();
  if (SelectionLength() > 0) {
    document_.Replace(start, SelectionLength(), data);
  } else {
    document_.Overwrite(start, data);
  }
  AfterEdit(start + data.size());
}

std::vector<std::uint8_t> HexView::CutSelection() {
  const std::size_t start = SelectionStart();
  // The removed bytes go back to the caller; the caret stays at the start of the gap.
  auto removed = document_.Cut(start, SelectionLength());
  AfterEdit(start);
  return removed;
}

// The size and the selection stay as they are, so only a repaint and stateChanged are needed.
void HexView::SwapSelectionNibbles() {
  const std::size_t start = SelectionStart();
  const std::size_t length = SelectionLength();
  document_.SwapNibbles(start, length);
  viewport()->update();
  Q_EMIT stateChanged();
}

void HexView::Undo() {
  // A null splice means nothing to undo; otherwise the caret goes to where the undone change
  // began.
  if (const Splice* splice = document_.Undo()) AfterEdit(splice->offset);
}

void HexView::Redo() {
  // The caret goes just past the bytes the redone change inserted.
  if (const Splice* splice = document_.Redo()) AfterEdit(splice->offset + splice->inserted.size());
}

void HexView::SetBytesPerLine(std::size_t count) {
  // Clamped to the allowed widths; the caret's row number changes with the width, so it is
  // scrolled back into view.
  layout_.bytes_per_line = std::clamp(count, kMinBytesPerLine, kMaxBytesPerLine);
  UpdateScrollRanges();
  EnsureCaretVisible();
  Changed();
}

void HexView::SetBytesPerGroup(std::size_t count) {
  // Group size stays between 1 and the widest allowed line.
  layout_.bytes_per_group = std::clamp<std::size_t>(count, 1, kMaxBytesPerLine);
  UpdateScrollRanges();
  Changed();
}

void HexView::SetOffsetBase(OffsetBase base) {
  base_ = base;
  // The base changes the width of the offset column, and with it the horizontal range.
  UpdateScrollRanges();
  Changed();
}

void HexView::SetGrid(bool on) {
  grid_ = on;
  Changed();
}

void HexView::SetMasked(bool on) {
  masked_ = on;
  Changed();
}

void HexView::SetCaretStyle(CaretStyle style) {
  caret_style_ = style;
  Changed();
}

void HexView::ToggleMarker() {
  // erase returns 0 when the caret was not marked, and then the marker is added, so one call
  // toggles.
  if (!markers_.erase(caret_)) markers_.insert(caret_);
  Changed();
}

bool HexView::NextMarker() {
  // upper_bound finds the first marker strictly after the caret, so repeated calls walk forward;
  // false past the last one.
  const auto next = markers_.upper_bound(caret_);
  if (next == markers_.end()) return false;
  SetCaret(*next, 0, false);
  return true;
}

bool HexView::PreviousMarker() {
  // lower_bound finds the first marker at or after the caret, so the one before it lies strictly
  // before; at begin there is none.
  auto previous = markers_.lower_bound(caret_);
  if (previous == markers_.begin()) return false;
  SetCaret(*--previous, 0, false);
  return true;
}

void HexView::ClearMarkers() {
  markers_.clear();
  Changed();
}

// A target below 0 becomes 0 and one past the end is clamped by SetCaret; every move lands on the
// high nibble.
void HexView::MoveCaret(std::ptrdiff_t byte_step, bool extend) {
  const auto target = static_cast<std::ptrdiff_t>(caret_) + byte_step;
  if (target < 0) {
    SetCaret(0, 0, extend);
  } else {
    SetCaret(static_cast<std::size_t>(target), 0, extend);
  }
}

bool HexView::TypeText(const QString& text) {
  if (text.isEmpty()) return false;
  // Only the first character of the text is used.
  const QChar c = text.front();
  std::size_t at = caret_;
  // With a selection, typing starts at its start and the selection is dropped.
  if (SelectionLength() > 0) at = SelectionStart();
  if (pane_ == Pane::Hex) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    // The current nibble counts only when typing at the caret; at a selection's start typing
    // begins on the high nibble.
    const int nibble = at == caret_ ? nibble_ : 0;
    document_.TypeNibble(at, nibble, static_cast<std::uint8_t>(digit));
    selecting_ = false;
    UpdateScrollRanges();
    // After the high nibble the caret stays on the byte at its low nibble; after the low nibble it
    // moves to the next byte, so two digits typed at offset 5 leave the caret at 6, nibble 0.
    if (nibble == 0) {
      SetCaret(at, 1, false);
    } else {
      SetCaret(at + 1, 0, false);
    }
    return true;
  }
  // The text pane takes only code points 0x20 to 0xFF except 0x7F, each stored as one byte of that
  // value.
  if (c.unicode() < 0x20 || c.unicode() > 0xFF || c.unicode() == 0x7F) return false;
  document_.TypeByte(at, static_cast<std::uint8_t>(c.unicode()));
  selecting_ = false;
  UpdateScrollRanges();
  SetCaret(at + 1, 0, false);
  return true;
}

// Returning false keeps Tab from moving focus, so keyPressEvent receives it.
bool HexView::focusNextPrevChild(bool) { return false; }  // Tab switches panes instead

void HexView::keyPressEvent(QKeyEvent* event) {
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  const bool control = event->modifiers() & Qt::ControlModifier;
  const auto line = static_cast<std::ptrdiff_t>(std::max<std::size_t>(layout_.bytes_per_line, 1));
  const auto page = line * static_cast<std::ptrdiff_t>(VisibleRowCount());
  // The caret rounded down to the start of its row; e.g. caret 37 at 16 per line gives 32.
  const std::size_t row_start = caret_ / static_cast<std::size_t>(line) * static_cast<std::size_t>(line);
  switch (event->key()) {
    case Qt::Key_Left:
      // Left in the hex pane walks nibbles: from low to high on the same byte, then to the
      // previous byte's low nibble; with Shift, or in the text pane, it moves whole bytes.
      if (pane_ == Pane::Hex && !extend && nibble_ == 1) {
        SetCaret(caret_, 0, false);
      } else if (pane_ == Pane::Hex && !extend && caret_ > 0) {
        SetCaret(caret_ - 1, 1, false);
      } else {
        MoveCaret(-1, extend);
      }
      return;
    case Qt::Key_Right:
      // Right goes from the high to the low nibble, and from the low nibble on to the next byte;
      // the end position has no low nibble, so it moves as a byte.
      if (pane_ == Pane::Hex && !extend && nibble_ == 0 && caret_ < document_.size()) {
        SetCaret(caret_, 1, false);
      } else {
        MoveCaret(1, extend);
      }
      return;
    case Qt::Key_Up:
      // Up and Down do nothing when a whole line would pass the start or the end, instead of
      // stopping at it.
      if (caret_ >= static_cast<std::size_t>(line)) MoveCaret(-line, extend);
      return;
    case Qt::Key_Down:
      if (caret_ + static_cast<std::size_t>(line) <= document_.size()) MoveCaret(line, extend);
      return;
    case Qt::Key_PageUp:
      MoveCaret(-page, extend);
      return;
    case Qt::Key_PageDown:
      // Page Down is shortened to stop at the end; Page Up relies on MoveCaret stopping at 0.
      MoveCaret(std::min<std::ptrdiff_t>(page, static_cast<std::ptrdiff_t>(document_.size() - caret_)), extend);
      return;
    case Qt::Key_Home:
      SetCaret(control ? 0 : row_start, 0, extend);
      return;
    case Qt::Key_End:
      // End goes to the last byte of the caret's row, which SetCaret clamps to the size on a short
      // last row; e.g. caret 37 at 16 per line gives 47.
      SetCaret(control ? document_.size() : row_start + static_cast<std::size_t>(line) - 1, 0, extend);
      return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      SetPane(pane_ == Pane::Hex ? Pane::Text : Pane::Hex);
      return;
    default:
      break;
  }
  // Keys not handled above are typed when they carry neither Ctrl nor Alt; anything not typed goes
  // to the base class.
  if (!control && !(event->modifiers() & Qt::AltModifier) && TypeText(event->text())) return;
  QAbstractScrollArea::keyPressEvent(event);
}

// Maps a viewport point to a byte offset clamped to the document's end. The text pane begins one
// cell left of its first character, so that gap belongs to it, and points left of the hex pane
// give the row's first byte.
std::size_t HexView::OffsetAt(const QPoint& point, bool* in_text_pane, int* nibble) const {
  const Geometry g = Measure();
  const int x = point.x() + horizontalScrollBar()->value();
  // Points in the header count as the first visible row.
  const std::size_t row = FirstVisibleRow() + static_cast<std::size_t>(std::max(0, point.y() - g.line) / g.line);
  std::size_t index = 0;
  *nibble = 0;
  *in_text_pane = x >= g.text_x - g.cell;
  if (*in_text_pane) {
    index = static_cast<std::size_t>(std::max(0, x - g.text_x) / g.cell);
  } else if (x >= g.hex_x) {
    const RowLayout::Hit hit = layout_.HexHit(static_cast<std::size_t>((x - g.hex_x) / g.cell));
    index = hit.index;
    *nibble = hit.nibble;
  }
  // Points right of the last column snap to the row's last byte.
  index = std::min(index, g.line_bytes - 1);
  return std::min(row * g.line_bytes + index, document_.size());
}

// The click picks the pane under the pointer; Shift-click extends from the current caret on the
// high nibble, a plain click takes the nibble that was hit.
void HexView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  bool text = false;
  int nibble = 0;
  const std::size_t offset = OffsetAt(event->position().toPoint(), &text, &nibble);
  pane_ = text ? Pane::Text : Pane::Hex;
  if (event->modifiers() & Qt::ShiftModifier) {
    SetCaret(offset, 0, true);
  } else {
    SetCaret(offset, nibble, false);
  }
  // The pressed byte, kept for mouseMoveEvent until release.
  drag_origin_ = offset;
  dragging_ = true;
}

void HexView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  bool text = false;
  int nibble = 0;
  const std::size_t offset = OffsetAt(event->position().toPoint(), &text, &nibble);
  // While the pointer stays on the pressed byte no selection starts.
  if (offset == drag_origin_ && !selecting_) return;
  // A drag selects every byte it touched, the one it started on included, in either direction.
  if (offset >= drag_origin_) {
    anchor_ = drag_origin_;
    caret_ = std::min(offset + 1, document_.size());
  } else {
    // Dragging left puts the anchor just after the pressed byte so it is included; e.g. pressed on
    // 10 and dragged to 7 gives caret 7, anchor 11, bytes 7 to 10.
    anchor_ = std::min(drag_origin_ + 1, document_.size());
    caret_ = offset;
  }
  // The two ends meet only when the drag starts and stays at the end position.
  selecting_ = anchor_ != caret_;
  nibble_ = 0;
  EnsureCaretVisible();
  Changed();
}

void HexView::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void HexView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Repaints so the caret changes between its focused and unfocused colours.
  viewport()->update();
}

void HexView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void HexView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A new viewport size changes the visible row count and the horizontal range.
  UpdateScrollRanges();
}

void HexView::paintEvent(QPaintEvent*) {
  // Times the whole paint for the painted signal.
  QElapsedTimer timer;
  timer.start();
  QPainter painter(viewport());
  painter.setFont(font_);
  const Geometry g = Measure();
  const QPalette& colours = palette();
  painter.fillRect(viewport()->rect(), colours.base());
  // Everything below is drawn in content x; the translate applies the horizontal scroll.
  painter.translate(-horizontalScrollBar()->value(), 0);

  // Header: the byte's position within its row, above each column.
  painter.fillRect(QRect(0, 0, g.width + viewport()->width(), g.line), kHeaderBackground);
  painter.setPen(kOffsetColour);
  QString header = base_ == OffsetBase::Hexadecimal ? QStringLiteral("Offset(h)") : QStringLiteral("Offset(d)");
  painter.drawText(g.offset_x, g.ascent, header);
  for (std::size_t i = 0; i < g.line_bytes; ++i) {
    // The header labels wrap at 256 in hex and at 100 in decimal, so each stays two digits.
    const std::size_t shown = base_ == OffsetBase::Hexadecimal ? i % 256 : i % 100;
    QString label = base_ == OffsetBase::Hexadecimal ? QString::asprintf("%02zX", shown)
                                                     : QString::asprintf("%02zu", shown);
    painter.drawText(g.hex_x + static_cast<int>(layout_.HexCell(i)) * g.cell, g.ascent, label);
  }

  const std::size_t first = FirstVisibleRow();
  // The visible rows plus one partly shown row, but no more than the rows left from first; the
  // inner min keeps the subtraction from wrapping when first exceeds the row count.
  const std::size_t rows = std::min(VisibleRowCount() + 1, layout_.RowCount(document_.size()) - std::min(first, layout_.RowCount(document_.size())));
  const std::size_t select_start = SelectionStart();
  const std::size_t select_end = select_start + SelectionLength();
  QColor selection = colours.highlight().color();
  selection.setAlpha(90);
  // Only its size is used, to format every row's offset to the same width.
  const Bytes all = document_.bytes();

  for (std::size_t v = 0; v < rows; ++v) {
    const std::size_t start = (first + v) * g.line_bytes;
    // The last row may hold fewer than line_bytes bytes.
    const Bytes bytes = document_.bytes(start, g.line_bytes);
    const int top = g.RowTop(v);
    // Backgrounds first: markers, then the selection over them.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::size_t at = start + i;
      const bool selected = at >= select_start && at < select_end;
      if (!selected && !markers_.count(at)) continue;
      const QColor fill = selected ? selection : kMarkerColour;
      // A highlighted byte whose next byte is highlighted the same way stretches its hex fill to
      // that byte's cell, so runs show without gaps over the spaces between them.
      const bool joined = i + 1 < bytes.size() && ((selected && at + 1 < select_end) ||
                                                   (!selected && markers_.count(at + 1)));
      const int hex_left = g.hex_x + static_cast<int>(layout_.HexCell(i)) * g.cell;
      const int hex_right = joined ? g.hex_x + static_cast<int>(layout_.HexCell(i + 1)) * g.cell
                                   : hex_left + 2 * g.cell;
      painter.fillRect(QRect(hex_left, top, hex_right - hex_left, g.line), fill);
      painter.fillRect(QRect(g.text_x + static_cast<int>(i) * g.cell, top, g.cell, g.line), fill);
    }
    painter.setPen(kOffsetColour);
    painter.drawText(g.offset_x, top + g.ascent, QString::fromStdString(FormatOffset(start, base_, all.size())));
    painter.setPen(colours.text().color());
    // The hex row is one string of spaces with the two digits of each byte dropped in at its
    // HexCell, so group gaps come from the layout.
    QString hex(static_cast<int>(layout_.HexPaneCells()), QLatin1Char(' '));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      static const char digits[] = "0123456789ABCDEF";
      const int cell = static_cast<int>(layout_.HexCell(i));
      hex[cell] = QLatin1Char(digits[bytes[i] >> 4]);
      hex[cell + 1] = QLatin1Char(digits[bytes[i] & 0x0F]);
    }
    painter.drawText(g.hex_x, top + g.ascent, hex);
    // One glyph per cell, so a character the font draws wider or narrower cannot shift its neighbours.
    const QString characters = CharacterRow(bytes, masked_);
    for (int i = 0; i < characters.size(); ++i) {
      painter.drawText(g.text_x + i * g.cell, top + g.ascent, QString(characters[i]));
    }
  }

  if (grid_) {
    painter.setPen(kGridColour);
    // The vertical lines end under the last drawn row.
    const int bottom = g.RowTop(rows);
    for (std::size_t v = 0; v <= rows; ++v) {
      painter.drawLine(0, g.RowTop(v) - 1, g.width, g.RowTop(v) - 1);
    }
    const std::size_t group = std::max<std::size_t>(layout_.bytes_per_group, 1);
    for (std::size_t i = group; i < g.line_bytes; i += group) {
      // Group separators sit one cell left of each group's first byte, in the gap before it.
      const int x = g.hex_x + static_cast<int>(layout_.HexCell(i)) * g.cell - g.cell;
      painter.drawLine(x, 0, x, bottom);
    }
    painter.drawLine(g.hex_x - g.cell, 0, g.hex_x - g.cell, bottom);
    painter.drawLine(g.text_x - g.cell, 0, g.text_x - g.cell, bottom);
  }

  // The caret: in the pane that takes typing in the chosen style, in the other pane as an outline.
  const std::size_t caret_row = caret_ / g.line_bytes;
  // The caret is drawn only when its row is among the rows just painted.
  if (caret_row >= first && caret_row < first + rows) {
    const std::size_t i = caret_ % g.line_bytes;
    const int top = g.RowTop(caret_row - first);
    // In the hex pane the active cell is the current nibble's digit; the other pane gets a dotted
    // outline of the whole byte or character.
    const QRect nibble_cell(g.hex_x + static_cast<int>(layout_.HexCell(i) + static_cast<std::size_t>(nibble_)) * g.cell,
                            top, g.cell, g.line);
    const QRect hex_byte(g.hex_x + static_cast<int>(layout_.HexCell(i)) * g.cell, top, 2 * g.cell, g.line);
    const QRect text_cell(g.text_x + static_cast<int>(i) * g.cell, top, g.cell, g.line);
    const QRect active = pane_ == Pane::Hex ? nibble_cell : text_cell;
    const QRect other = pane_ == Pane::Hex ? text_cell : hex_byte;
    painter.setPen(QPen(QColor(120, 120, 120), 1, Qt::DotLine));
    painter.drawRect(other.adjusted(0, 0, -1, -1));
    const QColor caret_colour = hasFocus() ? QColor(0, 0, 0) : QColor(110, 110, 110);
    switch (caret_style_) {
      case CaretStyle::Block:
        // Difference with white inverts the pixels under the cell, so the character beneath a
        // block caret stays readable; this style does not use the focus colour.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(active, Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
      case CaretStyle::Underline:
        painter.fillRect(QRect(active.left(), active.bottom() - 2, active.width(), 3), caret_colour);
        break;
      case CaretStyle::Bar:
        painter.fillRect(QRect(active.left(), active.top(), 2, active.height()), caret_colour);
        break;
    }
  }
  // Nanoseconds from the start of this paint to its end.
  Q_EMIT painted(timer.nsecsElapsed());
}

}  // namespace tq::hexedit
