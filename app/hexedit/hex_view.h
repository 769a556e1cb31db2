#pragma once
// The editing surface of the hex editor window: offsets, the hex pane and the character pane side by
// side, drawn row by row for the visible rows only, so a file of many megabytes scrolls as fast as a
// small one. Owns the document; the window around it adds files, menus and dialogs.

#include <QAbstractScrollArea>
#include <QFont>
#include <cstddef>
#include <set>

#include "core/hexedit/hex_document.h"
#include "core/hexedit/hex_layout.h"

namespace tq::hexedit {

enum class Pane { Hex, Text };
enum class CaretStyle { Block, Underline, Bar };

class HexView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit HexView(QWidget* parent = nullptr);

  HexDocument& document() { return document_; }
  const HexDocument& document() const { return document_; }
  // Shows `document` from its first byte, with no selection and no markers.
  void SetDocument(HexDocument document);

  // Caret: the byte it stands on (size() means "after the last byte", where typing appends), the
  // nibble (0 high, 1 low) in the hex pane, and the pane that takes typing.
  std::size_t caret() const { return caret_; }
  int nibble() const { return nibble_; }
  Pane pane() const { return pane_; }
  void SetPane(Pane pane);
  void GoTo(std::size_t offset);

  // The selected bytes [start, start + length); length 0 when nothing is selected.
  std::size_t SelectionStart() const;
  std::size_t SelectionLength() const;
  void Select(std::size_t start, std::size_t length);
  void SelectAll();

  // Edits at the caret or on the selection, each one undoable step.
  void ReplaceSelection(Bytes data);  // paste: over the selection, else overwriting from the caret
  std::vector<std::uint8_t> CutSelection();
  void SwapSelectionNibbles();
  void Undo();
  void Redo();

  // View settings.
  const RowLayout& layout() const { return layout_; }
  void SetBytesPerLine(std::size_t count);
  void SetBytesPerGroup(std::size_t count);
  OffsetBase offsetBase() const { return base_; }
  void SetOffsetBase(OffsetBase base);
  bool grid() const { return grid_; }
  void SetGrid(bool on);
  bool masked() const { return masked_; }
  void SetMasked(bool on);
  CaretStyle caretStyle() const { return caret_style_; }
  void SetCaretStyle(CaretStyle style);

  // Markers: offsets the user flagged to jump between.
  const std::set<std::size_t>& markers() const { return markers_; }
  void ToggleMarker();
  bool NextMarker();
  bool PreviousMarker();
  void ClearMarkers();

  // Where byte `offset` is drawn in the viewport (the whole byte in the hex pane, its cell in the
  // character pane); empty when its row is scrolled out of view.
  QRect ByteRect(std::size_t offset, Pane pane) const;
  std::size_t FirstVisibleRow() const;
  std::size_t VisibleRowCount() const;

 Q_SIGNALS:
  // The caret, the selection or the bytes changed: the window updates its status line and actions.
  void stateChanged();
  // The time the last paint took, for the window's responsiveness measurement.
  void painted(qint64 nanoseconds);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  struct Geometry;
  Geometry Measure() const;
  void UpdateScrollRanges();
  void EnsureCaretVisible();
  void MoveCaret(std::ptrdiff_t byte_step, bool extend);
  void SetCaret(std::size_t offset, int nibble, bool extend);
  bool TypeText(const QString& text);
  void AfterEdit(std::size_t caret);
  std::size_t OffsetAt(const QPoint& point, bool* in_text_pane, int* nibble) const;
  void Changed();

  HexDocument document_;
  RowLayout layout_;
  OffsetBase base_ = OffsetBase::Hexadecimal;
  bool grid_ = false;
  bool masked_ = true;
  CaretStyle caret_style_ = CaretStyle::Block;
  std::set<std::size_t> markers_;

  std::size_t caret_ = 0;
  int nibble_ = 0;
  Pane pane_ = Pane::Hex;
  std::size_t anchor_ = 0;
  std::size_t drag_origin_ = 0;
  bool selecting_ = false;  // anchor_ holds the other end of a selection
  bool dragging_ = false;
  QFont font_;
};

}  // namespace tq::hexedit
