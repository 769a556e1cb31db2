#pragma once
// TMiniEdForm: the modal hex editor window. The EDIT flow hands it the scratch copy of a save
// (EditFile): the window loads it, clears the two flags, takes the caption and shows itself modally;
// when it closes, "saved" says whether the user wrote the file (Save, or Yes to the question asked when
// leaving with changes).

#include <QDialog>
#include <QStringList>
#include <memory>

#include "app/hexedit/hex_view.h"
#include "core/hexedit/hex_search.h"

class QAction;
class QLabel;
class QMenuBar;
class QPrinter;

namespace tq::hexedit {

class TMiniEdForm : public QDialog {
  Q_OBJECT

 public:
  explicit TMiniEdForm(QWidget* parent = nullptr);
  ~TMiniEdForm() override;

  // The EDIT hand-off: loads `path`, clears the flags, sets the caption `caption`, shows the window
  // modally and returns whether the user saved the file. A file that cannot be read was reported and
  // counts as not saved.
  bool EditFile(const QString& path, const QString& caption);

  // Loads `path`; a file that cannot be read is reported in a message box and leaves the window empty.
  bool LoadFile(const QString& path);
  void ClearFlags();
  bool modified() const { return view_->document().modified(); }
  bool saved() const { return view_->document().saved(); }

  // The arguments the first showing looks at (the program's own by default): the first one, when it
  // names an existing file, is opened.
  void SetCommandLine(const QStringList& arguments) { command_line_ = arguments; }

  HexView* view() const { return view_; }
  // Every menu command, found by its object name ("save", "undo", "goTo", ...), for the menus and tests.
  QAction* action(const QString& name) const;

  // What the menu commands do once their dialog has been answered.
  bool Save();
  bool SaveCopyAs(const QString& path);
  bool SaveAsHexText(const QString& path);
  bool GoToOffset(const QString& text);
  bool FindFirst(const QString& pattern, PatternKind kind);
  bool FindNext();
  bool PrintToPdf(const QString& path);

 public Q_SLOTS:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildMenus(QMenuBar* menus);
  QAction* AddAction(QMenu* menu, const QString& name, const QString& text, const QKeySequence& keys = {});
  void UpdateStatus();
  void ShowError(const QString& text);
  void CopySelection(bool as_hex);
  void CutSelection(bool as_hex);
  void Paste(bool as_hex);
  void AskGoTo();
  void AskFind();
  void AskSaveAs();
  void AskSaveAsHexText();
  void PrintSetup();
  void Print();
  void PrintPreview();
  void RenderPrint(QPrinter* printer, bool selection_only);
  void AskLineSize();

  HexView* view_;
  QLabel* status_;
  ByteSearch search_;
  PatternKind last_kind_ = PatternKind::Hex;
  QStringList command_line_;
  bool shown_once_ = false;
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace tq::hexedit
