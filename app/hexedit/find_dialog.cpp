/*
 * Builds the find dialog from a pattern line edit and two radio buttons for hex or text, with OK
 * and Cancel wired to accept and reject. Callers read pattern() and kind() once it closes, and may
 * preset the kind with SetKind beforehand.
 */
#include "app/hexedit/find_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

namespace tq::hexedit {

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Find"));
  setObjectName(QStringLiteral("findDialog"));
  pattern_ = new QLineEdit(this);
  pattern_->setObjectName(QStringLiteral("pattern"));
  pattern_->setMinimumWidth(260);
  hex_ = new QRadioButton(tr("Hex bytes (e.g. 4A 6F 00)"), this);
  hex_->setObjectName(QStringLiteral("hexKind"));
  text_ = new QRadioButton(tr("Text"), this);
  text_->setObjectName(QStringLiteral("textKind"));
  // Hex is the starting kind; the two radio buttons are siblings, so checking one unchecks the
  // other.
  hex_->setChecked(true);
  auto* kinds = new QHBoxLayout;
  kinds->addWidget(hex_);
  kinds->addWidget(text_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* form = new QFormLayout(this);
  form->addRow(tr("Find what:"), pattern_);
  form->addRow(tr("As:"), kinds);
  form->addRow(buttons);
}

QString FindDialog::pattern() const { return pattern_->text(); }

// Any state other than Text being checked reads as Hex.
PatternKind FindDialog::kind() const { return text_->isChecked() ? PatternKind::Text : PatternKind::Hex; }

// Checking the chosen button clears its sibling through that same exclusivity.
void FindDialog::SetKind(PatternKind kind) { (kind == PatternKind::Text ? text_ : hex_)->setChecked(true); }

}  // namespace tq::hexedit
