#include "app/progress_box.h"

#include "app/skin_panel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace tq::app {
namespace {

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
  message_ = BoldLabel("MESSAGE", panel, 16);
  message_->setObjectName("message");
  BoldLabel("PLEASE WAIT....", panel, 54);
  auto* warning = BoldLabel("[ Please do not remove the card ]", panel, 96);
  QPalette warning_colours = warning->palette();
  warning_colours.setColor(QPalette::WindowText, QColor(0xFF, 0xD0, 0x40));
  warning->setPalette(warning_colours);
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
  // No key closes the box: it goes when the card work is over.
  event->accept();
}

}  // namespace tq::app
