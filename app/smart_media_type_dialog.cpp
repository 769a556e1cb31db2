/*
 * Builds the frameless, fixed-size SmartMedia type dialog once: a bold heading, one radio button
 * per slot of buttons_ captioned from saves::kSmartMediaTypes, and OK and CANCEL. Run binds a
 * TPCformatDlg model for one modal session, copies its checks into the buttons, and clicks reach
 * the model only while it is bound.
 */
#include "app/smart_media_type_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/progress_box.h"
#include "app/skin_panel.h"

namespace tq::app {
namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 220;

}  // namespace

PCformatWindow::PCformatWindow(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("TPCformatDlg");
  setWindowTitle(QString::fromUtf8(saves::TPCformatDlg::kCaption.data(), saves::TPCformatDlg::kCaption.size()));
  setFixedSize(kWidth, kHeight);
  setModal(true);
  QFrame* panel = AddSkinPanel(this, kWidth, kHeight);

  auto* heading = new QLabel(windowTitle(), panel);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  heading->setGeometry(12, 8, kWidth - 24, 18);

  auto* group = new QGroupBox(panel);
  group->setGeometry(12, 30, kWidth - 24, 126);
  // The loop runs over buttons_, so kSmartMediaTypes needs at least four entries; rows are 28
  // pixels apart, the fourth at y = 10 + 3 × 28 = 94 inside the 126-pixel group.
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const std::string_view caption = saves::kSmartMediaTypes[i].caption;
    auto* button = new QRadioButton(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())), group);
    button->setObjectName(QString("type%1").arg(i + 1));
    button->setGeometry(12, 10 + static_cast<int>(i) * 28, kWidth - 60, 24);
    connect(button, &QRadioButton::clicked, this, [this, i] {
      if (model_) model_->ClickRadio(static_cast<int>(i));
    });
    buttons_[i] = button;
  }

  auto* ok = new QPushButton("OK", panel);
  ok->setObjectName("ok");
  ok->setGeometry(kWidth - 184, kHeight - 44, 80, 26);
  auto* cancel = new QPushButton("CANCEL", panel);
  cancel->setObjectName("cancel");
  cancel->setGeometry(kWidth - 96, kHeight - 44, 80, 26);
  // The model is told of the press before accept or reject ends exec, so it holds the outcome when
  // Run returns.
  connect(ok, &QPushButton::clicked, this, [this] {
    if (model_) model_->PressOk();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    if (model_) model_->PressCancel();
    reject();
  });
}

void PCformatWindow::Run(saves::TPCformatDlg& model) {
  model_ = &model;
  // The buttons mirror the model on each Run, so a choice kept from an earlier use shows again.
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(model.IsChecked(static_cast<int>(i)));
  model.BeginModal();
  CentreOn(this, nullptr);
  exec();
  // Unbinding after exec means the button handlers reach no model outside Run.
  model_ = nullptr;
}

}  // namespace tq::app
