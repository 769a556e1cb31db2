#pragma once
// A plain modal byte editor standing in for the hex editor window: the file's bytes as lines of
// hexadecimal, "Save" writes the edited bytes back to the same file and sets the saved flag.

#include <optional>

#include <QDialog>
#include <QPlainTextEdit>
#include <QString>

namespace tq::app {

class PlainHexEditor final : public QDialog {
  Q_OBJECT
 public:
  explicit PlainHexEditor(QWidget* parent);

  // Loads `path`, shows it modally with `caption` and returns whether the user saved it.
  bool EditFile(const QString& path, const QString& caption);
  bool saved() const { return saved_; }
  // Writes the text's bytes to the file; false (with a message in the window) when the text is not
  // pairs of hexadecimal digits or the file cannot be written.
  bool Save();

 private:
  QString path_;
  QPlainTextEdit* text_;
  bool saved_ = false;
};

// Bytes as lines of 16 two-digit hexadecimal numbers; and back, ignoring white space. Nothing back
// when the text holds anything else or an odd number of digits.
QString BytesToHexText(const QByteArray& bytes);
std::optional<QByteArray> HexTextToBytes(const QString& text);

}  // namespace tq::app
