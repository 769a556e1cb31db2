#include "app/progress_box.h"

#include "app/skin_panel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>

namespace tq::app {
namespace {

constexpr int kCancelWidth = 96;
constexpr int kCancelHeight = 26;
const char* const kCancelCaption = "CANCEL";
const char* const kStoppingCaption = "STOPPING...";

QLabel* BoldLabel(const QString& text, QWidget* parent, int top) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setGeometry(TNotifybox::kMessageLeft, top, TNotifybox::kMessageWidth, 22);
  return label;
}

}  // namespace

void CentreOn(QWidget* window, const QWidget* over) {
  QRect area = over ? over->frameGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
  QRect frame = window->frameGeometry();
  frame.moveCenter(area.center());
  window->move(frame.topLeft());
}

TNotifybox::TNotifybox(QWidget* main_window)
    : QWidget(main_window, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), main_window_(main_window) {
  setObjectName("TNotifybox");
  setFixedSize(kWidth, kHeight);
  QFrame* panel = AddSkinPanel(this, kWidth, kHeight);
  message_ = BoldLabel("MESSAGE", panel, 10);
  message_->setObjectName("message");
  BoldLabel("PLEASE WAIT....", panel, 38);
  auto* warning = BoldLabel("[ Please do not remove the card ]", panel, 64);
  QPalette warning_colours = warning->palette();
  warning_colours.setColor(QPalette::WindowText, QColor(0xFF, 0xD0, 0x40));
  warning->setPalette(warning_colours);

  cancel_ = new QPushButton(kCancelCaption, panel);
  cancel_->setObjectName("cancel");
  cancel_->setGeometry((kWidth - kCancelWidth) / 2, 96, kCancelWidth, kCancelHeight);
  cancel_->setFocusPolicy(Qt::NoFocus);  // the box never takes the focus from the main window
  connect(cancel_, &QPushButton::clicked, this, &TNotifybox::RequestCancel);
  // Esc stops the work whichever of the program's windows has the focus, but only while the box
  // (and so its button) shows.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), cancel_);
  escape->setContext(Qt::ApplicationShortcut);
  connect(escape, &QShortcut::activated, this, &TNotifybox::RequestCancel);
}

void TNotifybox::RequestCancel() {
  if (!isVisible() || !cancel_->isEnabled()) return;
  // The work stops at its next safe point, which may be a while off (a block being committed):
  // the button says the request was taken.
  cancel_->setEnabled(false);
  cancel_->setText(kStoppingCaption);
  Q_EMIT cancelRequested();
}

void TNotifybox::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  cancel_->setEnabled(true);
  cancel_->setText(kCancelCaption);
}

void TNotifybox::ShowMessage(const QString& text) {
  if (main_window_) main_window_->repaint();
  message_->setText(text);
  // Placed again at every show, so any text stands centred in the box.
  message_->setGeometry(kMessageLeft, message_->y(), kMessageWidth, message_->height());
  if (!isVisible()) CentreOn(this, main_window_);
  show();
  raise();
  repaint();
  Q_EMIT messageShown(text);
}

void TNotifybox::keyPressEvent(QKeyEvent* event) {
  // No key closes the box: it goes when the card work is over. Esc only asks the work to stop.
  if (event->key() == Qt::Key_Escape) RequestCancel();
  event->accept();
}

}  // namespace tq::app
