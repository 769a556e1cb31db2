#pragma once
// EDIT's hand-off to the hex editor: the editor window opens the scratch copy of a saver, the user
// edits and saves it in place, and the flow learns whether it was saved. The one place that knows
// which window does the editing.

#include <QString>
#include <QWidget>

namespace tq::hexedit {
class TMiniEdForm;
}

namespace tq::app {

class HexEditorHandoff {
 public:
  // Creates the editor window (once, for the program's life) with `parent` as its owner.
  explicit HexEditorHandoff(QWidget* parent);

  // Opens `path` modally with the window caption `caption`; true when the user saved the file.
  bool Edit(const QString& path, const QString& caption);
  QWidget* window() const;

 private:
  hexedit::TMiniEdForm* editor_;
};

}  // namespace tq::app
