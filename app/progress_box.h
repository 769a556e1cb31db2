#pragma once
// The progress box: a borderless, raised panel of 330 x 133 pixels centred on the main window with
// the operation's message, "PLEASE WAIT....", "[ Please do not remove the card ]" and a CANCEL
// button. Modeless; the user cannot close it. CANCEL (or Esc in any of the program's windows while
// the box shows) asks the work to stop at its next safe point, as Ctrl-C does in tq; the box stays
// until the work has stopped. Showing it again only replaces the message.

#include <QLabel>
#include <QPushButton>
#include <QWidget>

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
  QPushButton* cancelButton() const { return cancel_; }
  // As CANCEL: asks the work to stop, once per showing of the box; nothing while it is hidden.
  void RequestCancel();

 Q_SIGNALS:
  // The box came up or took a new message; it is on screen when this is sent.
  void messageShown(const QString& text);
  // The user asked the work to stop (once per showing of the box).
  void cancelRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* main_window_;
  QLabel* message_;
  QPushButton* cancel_;
};

// Centres `window` on `over` (on the screen when `over` is null).
void CentreOn(QWidget* window, const QWidget* over);

}  // namespace tq::app
