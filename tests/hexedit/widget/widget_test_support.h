#pragma once
// What the editor window's tests share: a display for Qt when the machine has none, screenshots
// saved outside the source tree for a person to look at, and answering the window's modal dialogs.

#include <QString>
#include <functional>

class QWidget;
class QMessageBox;

namespace tq::testing {

// Without an X display (no xvfb-run), Qt draws off screen so the tests still run.
void ChooseQtPlatform();

// Saves `widget` as <screenshot folder>/<name>.png ($TQ_SCREENSHOT_DIR, else build/screenshots/hexedit)
// and returns the path.
QString SaveScreenshot(QWidget* widget, const QString& name);

// Runs `answer` on the next modal widget that opens (a message box, an input dialog), once it is up.
void WhenModalOpens(std::function<void(QWidget*)> answer);
// Clicks `button` (QMessageBox::StandardButton) on the next message box; stores its text in `*text`.
void AnswerNextMessageBox(int button, QString* text = nullptr);

}  // namespace tq::testing
