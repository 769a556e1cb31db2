/*
 * Test helpers that choose a Qt platform from environment variables, save widget grabs as PNG
 * files, and hand the next modal dialog to a callback through a polling timer, which
 * AnswerNextMessageBox builds on.
 */
#include "tests/hexedit/widget/widget_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace tq::testing {

void ChooseQtPlatform() {
  // Falls back to offscreen only when neither display is set and no platform was named;
  // QApplication reads the variable when it is constructed, so this must run first.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
}

QString SaveScreenshot(QWidget* widget, const QString& name) {
  QString folder = qEnvironmentVariable("TQ_SCREENSHOT_DIR");
  if (folder.isEmpty()) folder = QStringLiteral(TQ_BINARY_DIR "/screenshots");
  folder += QStringLiteral("/hexedit");
  QDir().mkpath(folder);
  const QString path = folder + "/" + name + ".png";
  widget->grab().save(path);
  return path;
}

void WhenModalOpens(std::function<void(QWidget*)> answer) {
  // Polls because the dialog only exists once the code under test has entered its own event loop.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
    QWidget* modal = QApplication::activeModalWidget();
    // Skips the editor window itself and keeps polling every 10 ms until a dialog that it opened
    // is up.
    if (!modal || !modal->isVisible() || !modal->isModal() || modal->inherits("tq::hexedit::TMiniEdForm")) return;
    timer->stop();
    timer->deleteLater();
    answer(modal);
  });
  timer->start();
}

void AnswerNextMessageBox(int button, QString* text) {
  WhenModalOpens([button, text](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    // The timer has already stopped, so a modal that is not a message box ends the wait with
    // nothing answered.
    if (!box) return;
    if (text) *text = box->text();
    box->button(static_cast<QMessageBox::StandardButton>(button))->click();
  });
}

}  // namespace tq::testing
