#pragma once
// The progress box: a borderless, raised panel of 330 x 133 pixels centred on the main window with
// the operation's message, "PLEASE WAIT...." and "[ Please do not remove the card ]". Modeless, with
// no buttons; the user cannot close it. Showing it again only replaces the message.

#include <QWidget>
#include <QLabel>

namespace tq::app {

class TNotifybox final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 330;
  static constexpr int kHeight = 133;
  static constexpr int kMessageLeft = 8;
  static constexpr int kMessageWidth = 321;

  explicit TNotifybox(QWidget* main_window);

  void ShowMessage(const QString& text);
  QString message() const { return message_->text(); }

 Q_SIGNALS:
  // The box came up or took a new message; it is on screen when this is sent.
  void messageShown(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* main_window_;
  QLabel* message_;
};

// Centres `window` on `over` (on the screen when `over` is null).
void CentreOn(QWidget* window, const QWidget* over);

}  // namespace tq::app
