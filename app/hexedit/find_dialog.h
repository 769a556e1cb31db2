#pragma once
// The find dialog: the bytes to look for, typed as hex digits or as text.

#include <QDialog>

#include "core/hexedit/hex_search.h"

class QLineEdit;
class QRadioButton;

namespace tq::hexedit {

class FindDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FindDialog(QWidget* parent = nullptr);

  QString pattern() const;
  PatternKind kind() const;
  void SetKind(PatternKind kind);

 private:
  QLineEdit* pattern_;
  QRadioButton* hex_;
  QRadioButton* text_;
};

}  // namespace tq::hexedit
