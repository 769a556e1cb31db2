#pragma once
// The CONFIG dialog: borderless, centred on the screen, "PORT SELECT" with LPT1, LPT2 and a
// user-defined base typed in hexadecimal, and the window's scale. The port's rules live in the
// core's model; this window mirrors the model after every change the user makes.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <vector>

#include "core/saves/config_dialog_model.h"

namespace tq::app {

class ToptForm final : public QDialog {
  Q_OBJECT
 public:
  explicit ToptForm(QWidget* parent = nullptr);

  // Shows the dialog for the current settings; true when the user pressed OK. The settings to
  // keep are then portValue(), delayValue() and scaleValue().
  bool Run(std::uint16_t port_base, std::int32_t erase_delay, double window_scale = 1.0);
  std::uint16_t portValue() const { return model_.portValue(); }
  std::int32_t delayValue() const { return model_.delayValue(); }
  double scaleValue() const;

 private:
  void ShowModel();
  void EditChanged(const QString& text);

  saves::ConfigDialogModel model_;
  QRadioButton* lpt1_;
  QRadioButton* lpt2_;
  QRadioButton* user_define_;
  QLineEdit* base_edit_;
  std::vector<QRadioButton*> scales_;  // one per kWindowScales
  bool showing_model_ = false;
};

}  // namespace tq::app
