/*
 * Lays out CONFIG at fixed positions over a skin panel and keeps its port widgets in step with a
 * ConfigDialogModel. Clicks and edits go to the model first, then ShowModel copies the model's
 * choice, caption and base text back into the widgets. Run prepares the model from the current
 * settings and shows the dialog modally. The window scale is not in the model: it lives only in
 * the scale buttons and is read back by scaleValue.
 */
#include "app/config_dialog.h"

#include <QGroupBox>
#include <QPushButton>

#include "app/progress_box.h"
#include "app/skin_panel.h"
#include "app/window_scale.h"

namespace tq::app {
namespace {

constexpr int kWidth = 260;
constexpr int kHeight = 290;

}  // namespace

ToptForm::ToptForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("ToptForm");
  setWindowTitle("CONFIG");
  setFixedSize(kWidth, kHeight);
  setModal(true);
  QFrame* panel = AddSkinPanel(this, kWidth, kHeight);

  auto* heading = new QLabel("CONFIG", panel);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  heading->setGeometry(12, 8, 200, 18);

  auto* group = new QGroupBox("PORT SELECT", panel);
  group->setGeometry(12, 30, kWidth - 24, 96);
  lpt1_ = new QRadioButton("LPT1", group);
  lpt1_->setObjectName("lpt1");
  lpt1_->setGeometry(12, 20, 200, 22);
  lpt2_ = new QRadioButton("LPT2", group);
  lpt2_->setObjectName("lpt2");
  lpt2_->setGeometry(12, 44, 200, 22);
  user_define_ = new QRadioButton("USER DEFINE", group);
  user_define_->setObjectName("userDefine");
  user_define_->setGeometry(12, 68, 200, 22);
  // Only the state before the first Run; Run's ShowModel checks whichever choice the model holds.
  lpt1_->setChecked(true);

  auto* edit_label = new QLabel("USER DEFINE I/O", panel);
  edit_label->setGeometry(12, 134, 200, 18);
  // The starting text is replaced by the model's text when Run calls ShowModel.
  base_edit_ = new QLineEdit("378", panel);
  base_edit_->setObjectName("baseEdit");
  base_edit_->setMaxLength(static_cast<int>(saves::ConfigDialogModel::kBaseEditMaxLength));
  base_edit_->setGeometry(12, 154, 120, 24);

  auto* scale_group = new QGroupBox("WINDOW SCALE (at the next start)", panel);
  scale_group->setGeometry(12, 186, kWidth - 24, 52);
  for (std::size_t i = 0; i < kWindowScales.size(); ++i) {
    auto* choice = new QRadioButton(QString::number(kWindowScales[i]) + "x", scale_group);
    // The name is built from ten times the scale, so it carries no dot: a scale of 1.5 gives
    // "scale15" and 2 gives "scale20".
    choice->setObjectName(QString("scale%1").arg(QString::number(kWindowScales[i] * 10)));
    // One row of buttons, 72 pixels apart, in the order of kWindowScales.
    choice->setGeometry(12 + static_cast<int>(i) * 72, 22, 66, 22);
    scales_.push_back(choice);
  }
  // scales_ matches kWindowScales index by index; the first scale is checked until Run sets the
  // current one.
  scales_.front()->setChecked(true);

  auto* ok = new QPushButton("OK", panel);
  ok->setObjectName("ok");
  ok->setGeometry(kWidth - 184, kHeight - 40, 80, 26);
  auto* cancel = new QPushButton("CANCEL", panel);
  cancel->setObjectName("cancel");
  cancel->setGeometry(kWidth - 96, kHeight - 40, 80, 26);

  connect(lpt1_, &QRadioButton::clicked, this, [this] { model_.ClickChoice(saves::ConfigDialogModel::PortChoice::Lpt1); });
  connect(lpt2_, &QRadioButton::clicked, this, [this] { model_.ClickChoice(saves::ConfigDialogModel::PortChoice::Lpt2); });
  connect(user_define_, &QRadioButton::clicked, this,
          [this] { model_.ClickChoice(saves::ConfigDialogModel::PortChoice::UserDefine); });
  connect(base_edit_, &QLineEdit::textEdited, this, &ToptForm::EditChanged);
  connect(ok, &QPushButton::clicked, this, [this] {
    // The model accepts before the dialog closes, so portValue() and delayValue() are final once
    // exec returns Accepted.
    model_.Accept();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool ToptForm::Run(std::uint16_t port_base, std::int32_t erase_delay, double window_scale) {
  model_.Prepare(port_base, erase_delay);
  ShowModel();
  // Exact equality: a scale not in kWindowScales leaves no button checked, and scaleValue then
  // falls back to 1.0.
  for (std::size_t i = 0; i < kWindowScales.size(); ++i) scales_[i]->setChecked(kWindowScales[i] == window_scale);
  CentreOn(this, nullptr);
  return exec() == QDialog::Accepted;
}

double ToptForm::scaleValue() const {
  for (std::size_t i = 0; i < kWindowScales.size(); ++i) {
    if (scales_[i]->isChecked()) return kWindowScales[i];
  }
  return 1.0;
}

void ToptForm::EditChanged(const QString& text) {
  // Stops changes made while ShowModel writes the widgets from being fed back into the model.
  if (showing_model_) return;
  model_.SetBaseEditText(text.toStdString());
  ShowModel();
}

void ToptForm::ShowModel() {
  showing_model_ = true;
  user_define_->setText(QString::fromStdString(model_.userDefineCaption()));
  switch (model_.choice()) {
    case saves::ConfigDialogModel::PortChoice::Lpt1: lpt1_->setChecked(true); break;
    case saves::ConfigDialogModel::PortChoice::Lpt2: lpt2_->setChecked(true); break;
    case saves::ConfigDialogModel::PortChoice::UserDefine: user_define_->setChecked(true); break;
  }
  const QString text = QString::fromStdString(model_.baseEditText());
  // The text is rewritten only when the model changed what was typed, and the cursor is clamped to
  // the new length: a cursor at 4 in text shortened to 3 characters lands at 3.
  if (base_edit_->text() != text) {
    const int cursor = base_edit_->cursorPosition();
    base_edit_->setText(text);
    base_edit_->setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
  }
  showing_model_ = false;
}

}  // namespace tq::app
