/*
 * Builds a modal information box on a skin panel; Inform puts the text in, centres the box on the
 * main window and blocks in exec() until OK accepts it.
 */
#include "app/message_dialog.h"

#include <QFrame>
#include <QPushButton>

#include "app/progress_box.h"
#include "app/skin_panel.h"

namespace tq::app {

TV_MessageDlg::TV_MessageDlg(QWidget* main_window)
    : QDialog(main_window, Qt::Dialog | Qt::FramelessWindowHint), main_window_(main_window) {
  setObjectName("TV_MessageDlg");
  setWindowTitle("information");
  setFixedSize(kWidth, kHeight);
  setModal(true);

  QFrame* panel = AddSkinPanel(this, kWidth, kHeight);

  auto* heading = new QLabel("INFORMATION", panel);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  heading->setGeometry(10, 8, kMessageWidth, 18);
  QPalette heading_colours = heading->palette();
  heading_colours.setColor(QPalette::WindowText, QColor(0xFF, 0xD0, 0x40));
  heading->setPalette(heading_colours);

  message_ = new QLabel("Message", panel);
  message_->setObjectName("message");
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setGeometry((kWidth - kMessageWidth) / 2, 30, kMessageWidth, 50);

  auto* ok = new QPushButton("OK", panel);
  ok->setObjectName("ok");
  ok->setDefault(true);
  // (362 - 80) / 2 = 141 centres the 80-pixel button; as the default button it is also pressed by
  // Enter.
  ok->setGeometry((kWidth - 80) / 2, 86, 80, 26);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TV_MessageDlg::Inform(const QString& text) {
  // The main window is repainted before the modal loop starts, so it is drawn up to date behind
  // the box.
  if (main_window_) main_window_->repaint();
  message_->setText(text);
  // With no main window the box is centred on the primary screen's available area.
  CentreOn(this, main_window_);
  exec();
}

}  // namespace tq::app
