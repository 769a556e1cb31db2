#pragma once
// The SmartMedia type choice of the PC format: "SMART MEDIA(TM) TYPE SELECT" with four card sizes, OK
// and CANCEL, centred on the screen. The choice itself lives in the core's TPCformatDlg model, which
// this window mirrors and keeps between uses.

#include <array>

#include <QDialog>
#include <QRadioButton>

#include "core/saves/pc_format_dialog.h"

namespace tq::app {

class PCformatWindow final : public QDialog {
  Q_OBJECT
 public:
  explicit PCformatWindow(QWidget* parent = nullptr);

  // Shows `model` modally; its result says OK or cancel, its template the choice.
  void Run(saves::TPCformatDlg& model);

 private:
  std::array<QRadioButton*, 4> buttons_{};
  saves::TPCformatDlg* model_ = nullptr;
};

}  // namespace tq::app
