/*
 * Shows a file's bytes as hexadecimal text in a modal dialog and writes the edited text back.
 * EditFile loads the file, runs the dialog and reports whether Save succeeded during that run.
 * Save parses the text with HexTextToBytes and writes through QSaveFile, so the file changes only
 * once every byte is written and committed.
 */
#include "app/plain_hex_editor.h"

#include <optional>

#include <QDialogButtonBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace tq::app {

QString BytesToHexText(const QByteArray& bytes) {
  QString text;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    // A newline goes before every 16th byte and a space before the others, so 17 bytes give a full
    // line of 16 and a second line of one.
    if (i > 0) text += (i % 16 == 0) ? '\n' : ' ';
    text += QString("%1").arg(static_cast<unsigned char>(bytes[i]), 2, 16, QChar('0')).toUpper();
  }
  return text;
}

std::optional<QByteArray> HexTextToBytes(const QString& text) {
  QByteArray bytes;
  int high = -1;
  for (QChar c : text) {
    if (c.isSpace()) continue;
    const int digit = QString(c).toInt(nullptr, 16);
    // toInt gives 0 for a non-hex character; this check rejects the whole text instead of using
    // that 0.
    if (!c.isDigit() && !QString("abcdefABCDEF").contains(c)) return std::nullopt;
    if (high < 0) {
      high = digit;
    } else {
      // The first digit of a pair is the high one: "A" then "F" give 10 * 16 + 15 = 0xAF.
      bytes.append(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  // A digit left over means an odd count, as in "ABC", so nothing is returned.
  if (high >= 0) return std::nullopt;
  return bytes;
}

PlainHexEditor::PlainHexEditor(QWidget* parent) : QDialog(parent) {
  setObjectName("TMiniEdForm");
  setModal(true);
  resize(560, 420);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName("bytes");
  QFont mono("Monospace");
  mono.setStyleHint(QFont::TypeWriter);
  text_->setFont(mono);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Close, this);
  connect(buttons->button(QDialogButtonBox::Save), &QPushButton::clicked, this, [this] { Save(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(buttons);
}

bool PlainHexEditor::EditFile(const QString& path, const QString& caption) {
  path_ = path;
  // Reset on each call, so the result covers only saves made while this dialog shows.
  saved_ = false;
  setWindowTitle(caption);
  QFile file(path_);
  // A file that cannot be opened starts the editor with empty text.
  text_->setPlainText(file.open(QIODevice::ReadOnly) ? BytesToHexText(file.readAll()) : QString());
  exec();
  return saved_;
}

bool PlainHexEditor::Save() {
  const auto bytes = HexTextToBytes(text_->toPlainText());
  if (!bytes) {
    QMessageBox::warning(this, windowTitle(), "The text must be pairs of hexadecimal digits; nothing was saved.");
    return false;
  }
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
    QMessageBox::warning(this, windowTitle(), "Cannot write " + path_ + ": " + file.errorString());
    return false;
  }
  saved_ = true;
  return true;
}

}  // namespace tq::app
