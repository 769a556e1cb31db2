#pragma once
// The information dialog: a borderless, raised panel of 362 x 124 pixels with the caption
// "information", the heading "INFORMATION", the message centred and one button "OK". Modal.

#include <QDialog>
#include <QLabel>

namespace tq::app {

class TV_MessageDlg final : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 362;
  static constexpr int kHeight = 124;
  static constexpr int kMessageWidth = 345;

  explicit TV_MessageDlg(QWidget* main_window);

  // Shows `text` and waits for OK.
  void Inform(const QString& text);
  QString message() const { return message_->text(); }

 private:
  QWidget* main_window_;
  QLabel* message_;
};

}  // namespace tq::app
