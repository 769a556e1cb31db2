/*
 * A modal hex editor dialog built around a HexView that holds the document, the caret and the
 * selection. Menu actions are created with object names and connected either straight to the view
 * or to form methods that open a dialog first and then call the public worker (Save, GoToOffset,
 * FindFirst and so on). Each stateChanged from the view runs UpdateStatus, which rewrites the
 * status line and turns edit actions on or off. The search state lives in search_ and persists
 * between FindFirst and FindNext. The one printer_ keeps page settings across setup, print and
 * preview. done() stands between every close and unsaved changes, and the first showEvent may swap
 * in a file named on the command line.
 */
#include "app/hexedit/mini_ed_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/hexedit/find_dialog.h"
#include "app/hexedit/hex_printing.h"

namespace tq::hexedit {
namespace {

// CopySelection stores raw bytes under this format as well as text, and Paste prefers this format,
// so bytes copied inside this editor are pasted from it rather than from the text.
const QString kBytesMime = QStringLiteral("application/octet-stream");

// Reads the array's chars as unsigned bytes of the same count, in the Bytes type the view and
// document take.
Bytes AsBytes(const QByteArray& data) {
  return Bytes(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()));
}

// The reverse: copies the bytes into a new QByteArray so they can go into QMimeData or be turned
// into Latin-1 text.
QByteArray AsByteArray(Bytes bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

// command_line_ starts as the program's own arguments, so the first showEvent can open the first
// argument; SetCommandLine can replace it before showing. printer_ is made once so page setup
// chosen in one dialog carries over to the next print or preview.
TMiniEdForm::TMiniEdForm(QWidget* parent)
    : QDialog(parent), command_line_(QCoreApplication::arguments()), printer_(std::make_unique<QPrinter>()) {
  setObjectName(QStringLiteral("MiniEdForm"));
  setModal(true);
  setSizeGripEnabled(true);
  // view_ must exist before BuildMenus, because many menu actions are connected directly to view_
  // slots.
  view_ = new HexView(this);
  view_->setObjectName(QStringLiteral("hexView"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* menus = new QMenuBar(this);
  // BuildMenus must run before the first UpdateStatus below, which looks up actions by name and
  // calls them without a null check.
  BuildMenus(menus);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 4);
  layout->setSpacing(2);
  layout->setMenuBar(menus);
  layout->addWidget(view_, 1);
  auto* status_row = new QHBoxLayout;
  status_row->setContentsMargins(6, 0, 6, 0);
  status_row->addWidget(status_);
  layout->addLayout(status_row);

  // Later status refreshes come from this signal; the direct call below covers the state before
  // any signal has fired.
  connect(view_, &HexView::stateChanged, this, &TMiniEdForm::UpdateStatus);
  resize(760, 480);
  UpdateStatus();
  view_->setFocus();
}

TMiniEdForm::~TMiniEdForm() = default;

// The object name is what action() searches for. WindowShortcut makes the key work while any
// widget inside this dialog has focus; an empty key sequence leaves the action without a shortcut.
QAction* TMiniEdForm::AddAction(QMenu* menu, const QString& name, const QString& text, const QKeySequence& keys) {
  auto* action = menu->addAction(text);
  action->setObjectName(name);
  action->setShortcut(keys);
  action->setShortcutContext(Qt::WindowShortcut);
  return action;
}

// findChild searches all descendants, so actions owned by menus inside the menu bar are found. An
// unknown name returns null.
QAction* TMiniEdForm::action(const QString& name) const { return findChild<QAction*>(name); }

void TMiniEdForm::BuildMenus(QMenuBar* menus) {
  QMenu* file = menus->addMenu(tr("&File"));
  connect(AddAction(file, "save", tr("&Save"), QKeySequence::Save), &QAction::triggered, this, &TMiniEdForm::Save);
  connect(AddAction(file, "saveAs", tr("Save &As..."), QKeySequence::SaveAs), &QAction::triggered, this,
          &TMiniEdForm::AskSaveAs);
  connect(AddAction(file, "saveAsHex", tr("Save as &Hex Text...")), &QAction::triggered, this,
          &TMiniEdForm::AskSaveAsHexText);
  file->addSeparator();
  connect(AddAction(file, "printSetup", tr("Print Se&tup...")), &QAction::triggered, this, &TMiniEdForm::PrintSetup);
  connect(AddAction(file, "printPreview", tr("Print Pre&view...")), &QAction::triggered, this,
          &TMiniEdForm::PrintPreview);
  connect(AddAction(file, "print", tr("&Print..."), QKeySequence::Print), &QAction::triggered, this,
          &TMiniEdForm::Print);
  file->addSeparator();
  // Exit goes through reject(), which ends in done(), so leaving this way still asks about unsaved
  // changes.
  connect(AddAction(file, "exit", tr("E&xit")), &QAction::triggered, this, &QDialog::reject);

  QMenu* edit = menus->addMenu(tr("&Edit"));
  connect(AddAction(edit, "undo", tr("&Undo"), QKeySequence::Undo), &QAction::triggered, view_, &HexView::Undo);
  connect(AddAction(edit, "redo", tr("&Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y)), &QAction::triggered, view_,
          &HexView::Redo);
  edit->addSeparator();
  // The plain and "Hex Text" variants share one method each; the flag picks raw bytes or hex text
  // for the clipboard.
  connect(AddAction(edit, "cut", tr("Cu&t"), QKeySequence::Cut), &QAction::triggered, this,
          [this] { CutSelection(false); });
  connect(AddAction(edit, "copy", tr("&Copy"), QKeySequence::Copy), &QAction::triggered, this,
          [this] { CopySelection(false); });
  connect(AddAction(edit, "paste", tr("&Paste"), QKeySequence::Paste), &QAction::triggered, this,
          [this] { Paste(false); });
  connect(AddAction(edit, "cutHex", tr("Cut as Hex Text")), &QAction::triggered, this, [this] { CutSelection(true); });
  connect(AddAction(edit, "copyHex", tr("Copy as Hex Text"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)),
          &QAction::triggered, this, [this] { CopySelection(true); });
  connect(AddAction(edit, "pasteHex", tr("Paste Hex Text"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)),
          &QAction::triggered, this, [this] { Paste(true); });
  connect(AddAction(edit, "selectAll", tr("Select &All"), QKeySequence::SelectAll), &QAction::triggered, view_,
          &HexView::SelectAll);
  connect(AddAction(edit, "swapNibbles", tr("S&wap Nibbles"), QKeySequence(Qt::CTRL | Qt::Key_W)),
          &QAction::triggered, view_, &HexView::SwapSelectionNibbles);
  edit->addSeparator();
  connect(AddAction(edit, "goTo", tr("&Go To Offset..."), QKeySequence(Qt::CTRL | Qt::Key_G)), &QAction::triggered,
          this, &TMiniEdForm::AskGoTo);
  connect(AddAction(edit, "find", tr("&Find..."), QKeySequence::Find), &QAction::triggered, this,
          &TMiniEdForm::AskFind);
  connect(AddAction(edit, "findNext", tr("Find &Next"), QKeySequence(Qt::Key_F3)), &QAction::triggered, this,
          &TMiniEdForm::FindNext);

  QMenu* view = menus->addMenu(tr("&View"));
  QMenu* line_size = view->addMenu(tr("&Line Size"));
  auto* line_group = new QActionGroup(this);
  // Each size gets an entry named "lineSize<N>" in an exclusive group. The check mark starts on
  // 16, and the view's width changes only when an entry is triggered.
  for (int bytes : {8, 16, 24, 32, 48, 64}) {
    QAction* a = AddAction(line_size, QStringLiteral("lineSize%1").arg(bytes), tr("%1 Bytes").arg(bytes));
    a->setCheckable(true);
    a->setChecked(bytes == 16);
    line_group->addAction(a);
    connect(a, &QAction::triggered, this, [this, bytes] { view_->SetBytesPerLine(static_cast<std::size_t>(bytes)); });
  }
  line_size->addSeparator();
  // Opens a number dialog for any width between kMinBytesPerLine and kMaxBytesPerLine.
  connect(AddAction(line_size, "lineSizeOther", tr("&Other...")), &QAction::triggered, this,
          &TMiniEdForm::AskLineSize);
  QMenu* column = view->addMenu(tr("&Column Width"));
  auto* column_group = new QActionGroup(this);
  // "1 Byte" is singular; every other entry reads "<N> Bytes". 1 is checked at the start.
  for (int bytes : {1, 2, 4, 8, 16}) {
    QAction* a = AddAction(column, QStringLiteral("columnWidth%1").arg(bytes),
                           bytes == 1 ? tr("1 Byte") : tr("%1 Bytes").arg(bytes));
    a->setCheckable(true);
    a->setChecked(bytes == 1);
    column_group->addAction(a);
    connect(a, &QAction::triggered, this, [this, bytes] { view_->SetBytesPerGroup(static_cast<std::size_t>(bytes)); });
  }
  QMenu* offsets = view->addMenu(tr("&Offsets"));
  auto* offset_group = new QActionGroup(this);
  QAction* hex = AddAction(offsets, "offsetsHex", tr("&Hexadecimal"));
  QAction* decimal = AddAction(offsets, "offsetsDecimal", tr("&Decimal"));
  for (QAction* a : {hex, decimal}) {
    a->setCheckable(true);
    offset_group->addAction(a);
  }
  hex->setChecked(true);
  connect(hex, &QAction::triggered, this, [this] { view_->SetOffsetBase(OffsetBase::Hexadecimal); });
  connect(decimal, &QAction::triggered, this, [this] { view_->SetOffsetBase(OffsetBase::Decimal); });
  QAction* grid = AddAction(view, "grid", tr("&Grid"));
  grid->setCheckable(true);
  // Grid and mask use toggled, which fires on every change of the check state. The mask's initial
  // setChecked(true) runs before its connect, so it does not call SetMasked at construction.
  connect(grid, &QAction::toggled, view_, &HexView::SetGrid);
  QAction* mask = AddAction(view, "mask", tr("&Mask White Space and Control Bytes"));
  mask->setCheckable(true);
  mask->setChecked(true);
  connect(mask, &QAction::toggled, view_, &HexView::SetMasked);
  QMenu* caret = view->addMenu(tr("C&aret Style"));
  auto* caret_group = new QActionGroup(this);
  // Two parallel arrays: entry i takes its object name and style from styles and its text from
  // style_names. The loop covers all three entries, and Block starts checked.
  const std::pair<const char*, CaretStyle> styles[] = {
      {"caretBlock", CaretStyle::Block}, {"caretUnderline", CaretStyle::Underline}, {"caretBar", CaretStyle::Bar}};
  const QString style_names[] = {tr("&Block"), tr("&Underline"), tr("&Vertical Bar")};
  for (int i = 0; i < 3; ++i) {
    QAction* a = AddAction(caret, styles[i].first, style_names[i]);
    a->setCheckable(true);
    a->setChecked(i == 0);
    caret_group->addAction(a);
    const CaretStyle style = styles[i].second;
    connect(a, &QAction::triggered, this, [this, style] { view_->SetCaretStyle(style); });
  }

  QMenu* markers = menus->addMenu(tr("&Markers"));
  connect(AddAction(markers, "toggleMarker", tr("&Toggle Marker"), QKeySequence(Qt::CTRL | Qt::Key_F2)),
          &QAction::triggered, view_, &HexView::ToggleMarker);
  connect(AddAction(markers, "nextMarker", tr("&Next Marker"), QKeySequence(Qt::Key_F2)), &QAction::triggered,
          view_, &HexView::NextMarker);
  connect(AddAction(markers, "previousMarker", tr("&Previous Marker"), QKeySequence(Qt::SHIFT | Qt::Key_F2)),
          &QAction::triggered, view_, &HexView::PreviousMarker);
  connect(AddAction(markers, "clearMarkers", tr("&Clear All Markers")), &QAction::triggered, view_,
          &HexView::ClearMarkers);
}

// Open returns a result that is either a document or an error message. On failure the view keeps
// whatever document it already had.
bool TMiniEdForm::LoadFile(const QString& path) {
  auto document = HexDocument::Open(path.toStdString());
  if (!document) {
    ShowError(QString::fromStdString(document.message()));
    return false;
  }
  view_->SetDocument(std::move(*document));
  return true;
}

// The order matters. Flags are cleared after loading, so modified() and saved() describe only this
// editing session. exec() blocks until done() lets the dialog close, and the return value is the
// document's saved flag at that point.
bool TMiniEdForm::EditFile(const QString& path, const QString& caption) {
  if (!LoadFile(path)) return false;
  ClearFlags();
  setWindowTitle(caption);
  exec();
  return saved();
}

void TMiniEdForm::ClearFlags() {
  view_->document().ClearFlags();
  UpdateStatus();
}

void TMiniEdForm::ShowError(const QString& text) { QMessageBox::warning(this, windowTitle(), text); }

// Builds the status line from the view. Example: caret 26 on a byte of 15 gives "Value: 0Fh 15",
// because number(15,16) gives "f", padding makes "0f" and toUpper makes "0F". When the caret sits
// at size(), past the last byte, the value part is left out.
void TMiniEdForm::UpdateStatus() {
  const HexDocument& document = view_->document();
  const std::size_t caret = view_->caret();
  const OffsetBase base = view_->offsetBase();
  QString text = tr("Offset: %1").arg(QString::fromStdString(FormatOffset(caret, base, document.size())));
  if (caret < document.size()) {
    const std::uint8_t value = document.at(caret);
    text += tr("   Value: %1h %2").arg(QString::number(value, 16).rightJustified(2, QLatin1Char('0')).toUpper()).arg(value);
  }
  if (view_->SelectionLength() > 0) text += tr("   Selected: %1 bytes").arg(view_->SelectionLength());
  text += tr("   Size: %1 bytes").arg(document.size());
  text += view_->pane() == Pane::Hex ? tr("   Hex") : tr("   Text");
  if (document.modified()) text += tr("   Modified");
  status_->setText(text);
  // Undo and redo follow the document's history. The five commands that need a selection are
  // enabled only while one exists.
  action("undo")->setEnabled(document.CanUndo());
  action("redo")->setEnabled(document.CanRedo());
  const bool selection = view_->SelectionLength() > 0;
  for (const char* name : {"cut", "copy", "cutHex", "copyHex", "swapNibbles"}) action(name)->setEnabled(selection);
}

// A successful save refreshes the status straight away, so the "Modified" marker reflects the
// document's flags after the save.
bool TMiniEdForm::Save() {
  const HexStatus status = view_->document().Save();
  if (!status) {
    ShowError(QString::fromStdString(status.message()));
    return false;
  }
  UpdateStatus();
  return true;
}

bool TMiniEdForm::SaveCopyAs(const QString& path) {
  const HexStatus status = view_->document().SaveCopyAs(path.toStdString());
  if (!status) ShowError(QString::fromStdString(status.message()));
  return status.ok();
}

bool TMiniEdForm::SaveAsHexText(const QString& path) {
  // The hex text file uses the view's current bytes per line, so it matches the line width on
  // screen.
  const HexStatus status = view_->document().SaveAsHexText(path.toStdString(), view_->layout().bytes_per_line);
  if (!status) ShowError(QString::fromStdString(status.message()));
  return status.ok();
}

void TMiniEdForm::AskSaveAs() {
  const QString path = QFileDialog::getSaveFileName(this, tr("Save As"), QString(), tr("All files (*)"));
  if (!path.isEmpty()) SaveCopyAs(path);
}

void TMiniEdForm::AskSaveAsHexText() {
  const QString path = QFileDialog::getSaveFileName(this, tr("Save as Hex Text"), QString(),
                                                    tr("Text files (*.txt);;All files (*)"));
  if (!path.isEmpty()) SaveAsHexText(path);
}

// The text is parsed in the view's current offset base. An offset equal to the size is accepted,
// because the caret may sit after the last byte. For example, with 256 bytes and decimal offsets,
// "256" is accepted and "257" is rejected.
bool TMiniEdForm::GoToOffset(const QString& text) {
  auto offset = ParseOffset(text.toStdString(), view_->offsetBase());
  if (!offset) {
    ShowError(QString::fromStdString(offset.message()));
    return false;
  }
  if (*offset > view_->document().size()) {
    ShowError(tr("Offset %1 lies past the end of the file (%2 bytes).").arg(text.trimmed()).arg(view_->document().size()));
    return false;
  }
  view_->GoTo(*offset);
  return true;
}

void TMiniEdForm::AskGoTo() {
  QInputDialog dialog(this);
  dialog.setObjectName(QStringLiteral("goToDialog"));
  dialog.setWindowTitle(tr("Go To Offset"));
  // The label names the base the text will be read in, so it changes with the View > Offsets
  // setting.
  dialog.setLabelText(view_->offsetBase() == OffsetBase::Hexadecimal ? tr("Offset (hexadecimal; 123 or 0x7B):")
                                                                     : tr("Offset (decimal; 123 or 0x7B):"));
  if (dialog.exec() == QDialog::Accepted) GoToOffset(dialog.textValue());
}

// The kind is remembered so the next Find dialog opens on it. Text patterns become Latin-1 bytes.
// Hex patterns go over as their text for search_ to parse. The outer result fails on a pattern
// that cannot be used, and the inner optional is empty when nothing matches.
bool TMiniEdForm::FindFirst(const QString& pattern, PatternKind kind) {
  last_kind_ = kind;
  const std::string bytes = kind == PatternKind::Text ? pattern.toLatin1().toStdString() : pattern.toStdString();
  // The search starts at the selection start, so a match that is already selected is found again.
  auto found = search_.Find(view_->document().bytes(), bytes, kind, view_->SelectionStart());
  if (!found) {
    ShowError(QString::fromStdString(found.message()));
    return false;
  }
  if (!*found) {
    QMessageBox::information(this, windowTitle(), tr("\"%1\" was not found.").arg(pattern));
    return false;
  }
  view_->Select(**found, search_.PatternSize());
  return true;
}

// With no stored pattern this falls back to the Find dialog; the return value then tells whether
// anything ended up selected. Otherwise the search resumes one byte past the selection start,
// which steps over the current match.
bool TMiniEdForm::FindNext() {
  if (!search_.HasPattern()) {
    AskFind();
    return view_->SelectionLength() > 0;
  }
  const auto found = search_.FindNext(view_->document().bytes(), view_->SelectionStart() + 1);
  if (!found) {
    QMessageBox::information(this, windowTitle(), tr("No further match."));
    return false;
  }
  view_->Select(*found, search_.PatternSize());
  return true;
}

void TMiniEdForm::AskFind() {
  FindDialog dialog(this);
  dialog.SetKind(last_kind_);
  if (dialog.exec() == QDialog::Accepted) FindFirst(dialog.pattern(), dialog.kind());
}

// Copies nothing when the selection is empty. A raw copy carries both the bytes format and a
// Latin-1 text form, so plain-text programs can paste it too. A hex copy carries only text. The
// clipboard takes ownership of the QMimeData.
void TMiniEdForm::CopySelection(bool as_hex) {
  const Bytes selected = view_->document().bytes(view_->SelectionStart(), view_->SelectionLength());
  if (selected.empty()) return;
  auto* data = new QMimeData;
  if (as_hex) {
    data->setText(QString::fromStdString(FormatHexBytes(selected)));
  } else {
    data->setData(kBytesMime, AsByteArray(selected));
    data->setText(QString::fromLatin1(AsByteArray(selected)));
  }
  QApplication::clipboard()->setMimeData(data);
}

// The copy happens before the view removes the bytes, so the clipboard gets exactly what was
// selected.
void TMiniEdForm::CutSelection(bool as_hex) {
  if (view_->SelectionLength() == 0) return;
  CopySelection(as_hex);
  view_->CutSelection();
}

// Hex paste parses the clipboard text. If it is not hex, the error is shown and the document is
// left as it was. A parsed result replaces the selection.
void TMiniEdForm::Paste(bool as_hex) {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data) return;
  if (as_hex) {
    auto bytes = ParseHexBytes(data->text().toStdString());
    if (!bytes) {
      ShowError(tr("The clipboard does not hold hex text: %1").arg(QString::fromStdString(bytes.message())));
      return;
    }
    view_->ReplaceSelection(*bytes);
    return;
  }
  // Bytes copied here travel as raw bytes; text from elsewhere is taken as the character pane shows it.
  const QByteArray bytes = data->hasFormat(kBytesMime) ? data->data(kBytesMime) : data->text().toLatin1();
  // An empty clipboard payload changes nothing.
  if (!bytes.isEmpty()) view_->ReplaceSelection(AsBytes(bytes));
}

void TMiniEdForm::AskLineSize() {
  bool ok = false;
  // getInt keeps the answer within kMinBytesPerLine..kMaxBytesPerLine, in steps of 1. If the
  // dialog is cancelled, ok stays false and the width is unchanged.
  const int bytes = QInputDialog::getInt(this, tr("Line Size"), tr("Bytes per line:"),
                                         static_cast<int>(view_->layout().bytes_per_line),
                                         static_cast<int>(kMinBytesPerLine), static_cast<int>(kMaxBytesPerLine), 1, &ok);
  if (ok) view_->SetBytesPerLine(static_cast<std::size_t>(bytes));
}

// Copies the view's layout, offset base and masking into the request, so the print matches the
// screen.
void TMiniEdForm::RenderPrint(QPrinter* printer, bool selection_only) {
  const HexDocument& document = view_->document();
  PrintRequest request;
  request.bytes = document.bytes();
  request.options.layout = view_->layout();
  request.options.base = view_->offsetBase();
  request.options.masked = view_->masked();
  request.title = windowTitle();
  // The width is kept at 1 or more so the row divisions below never divide by zero.
  const std::size_t line = std::max<std::size_t>(view_->layout().bytes_per_line, 1);
  // Rounds up: 100 bytes at 16 per line gives (100+15)/16 = 7 rows, numbered 0 to 6.
  request.end_row = (document.size() + line - 1) / line;
  // With a selection, only the rows it touches are printed. For example, start 20 with length 40
  // at 16 per line gives first_row 1 and end_row (60+15)/16 = 4, so rows 1 to 3 are printed.
  if (selection_only && view_->SelectionLength() > 0) {
    request.first_row = view_->SelectionStart() / line;
    request.end_row = (view_->SelectionStart() + view_->SelectionLength() + line - 1) / line;
  }
  PrintRows(*printer, request);
}

void TMiniEdForm::PrintSetup() {
  QPageSetupDialog dialog(printer_.get(), this);
  dialog.exec();
}

void TMiniEdForm::Print() {
  QPrintDialog dialog(printer_.get(), this);
  // The dialog offers "Selection" only when something is selected. Whether to print just the
  // selection is then read from the range the user picked.
  dialog.setOption(QAbstractPrintDialog::PrintSelection, view_->SelectionLength() > 0);
  if (dialog.exec() != QDialog::Accepted) return;
  RenderPrint(printer_.get(), printer_->printRange() == QPrinter::Selection);
}

void TMiniEdForm::PrintPreview() {
  QPrintPreviewDialog dialog(printer_.get(), this);
  dialog.setObjectName(QStringLiteral("printPreview"));
  // The preview may ask for pages more than once, for example after a page setting changes. It
  // shows the selection whenever there is one.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* printer) { RenderPrint(printer, view_->SelectionLength() > 0); });
  dialog.exec();
}

// Uses a separate high-resolution PDF printer, so printer_'s settings are left alone. Success
// means the output file exists and is not empty.
bool TMiniEdForm::PrintToPdf(const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  RenderPrint(&printer, false);
  return QFileInfo(path).size() > 0;
}

// Accept, reject and the Exit command all end here, so unsaved changes are checked on every way
// out. Cancel keeps the window open, No closes without saving, and Yes closes only if Save
// succeeds.
void TMiniEdForm::done(int result) {
  if (modified()) {
    const QString name = QFileInfo(QString::fromStdString(view_->document().path())).fileName();
    const auto answer = QMessageBox::question(this, windowTitle(), tr("Save changes to \"%1\"?").arg(name),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                              QMessageBox::Yes);
    if (answer == QMessageBox::Cancel) return;
    if (answer == QMessageBox::Yes && !Save()) return;  // stay: the error said why
  }
  QDialog::done(result);
}

void TMiniEdForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The swap happens only on the first showing; later shows of the same dialog keep the current
  // document.
  if (shown_once_) return;
  shown_once_ = true;
  // The program's one use of its command line. When EDIT shows the window for the first time, this file
  // takes the place of the copy under edit; saving writes it, and EDIT then writes back the unchanged
  // copy, so the card keeps the saver as it was.
  if (command_line_.size() > 1 && QFileInfo(command_line_[1]).isFile()) {
    // A file that cannot be read is reported by LoadFile, and the copy loaded by EditFile stays in
    // place.
    LoadFile(command_line_[1]);
  }
}

}  // namespace tq::hexedit
