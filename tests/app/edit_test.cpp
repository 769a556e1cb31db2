// EDIT hands a copy of the opened save to the hex editor window; a copy the user saved there is
// written back over the save, a copy left unsaved changes nothing.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "app/hexedit/mini_ed_form.h"
#include "tests/app/desktop_fixture.h"

namespace tq::app::testing {
namespace {

using hexedit::TMiniEdForm;

class EditTest : public DesktopTest {
 protected:
  void OpenFirstSave() {
    StartProgram();
    ScanMedia();
    OpenHighlightedMedium();
    OpenHighlightedSave();
  }
  std::string FirstTitle() { return main().session().saverList().Entry(1)->Title; }
};

// The copy is a save file: three 512-byte headers, then icon.sys's header and its bytes, whose title
// starts at 0xC0.
constexpr int kFirstTitleByte = 1536 + 512 + 0xC0;

// A loaded machine (the test command runs tests side by side) may take seconds to activate a window.
constexpr int kWindowActiveMs = 20000;

// The hex editor EDIT opened, ready for keys (its shortcuts reach the active window only).
TMiniEdForm* Editor(QWidget* window) {
  auto* editor = qobject_cast<TMiniEdForm*>(window);
  if (!editor) {
    ADD_FAILURE() << "EDIT opened " << window->metaObject()->className() << ", not the hex editor";
    return nullptr;
  }
  EXPECT_TRUE(QTest::qWaitForWindowActive(editor, kWindowActiveMs));
  return editor;
}

// Answers the question the editor asks when left with changes. The fixture's watcher cannot: its timer
// does not fire again while its answer to the editor window runs.
void AnswerLeavingQuestion(QMessageBox::StandardButton button, QString* question) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, button, question] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || !box->button(button)) return;
    timer->stop();
    timer->deleteLater();
    *question = box->text();
    box->button(button)->click();
  });
  timer->start();
}

void OverwriteFirstTitleLetter(TMiniEdForm* editor, const char* hex_digits) {
  ASSERT_TRUE(editor->GoToOffset(QStringLiteral("0x%1").arg(kFirstTitleByte, 0, 16)));
  ASSERT_EQ(editor->view()->document().at(kFirstTitleByte), 'B');
  editor->view()->SetPane(hexedit::Pane::Hex);
  QTest::keyClicks(editor->view(), hex_digits);
  EXPECT_TRUE(editor->modified());
}

TEST_F(EditTest, ACopySavedInTheEditorIsWrittenBackOverTheSave) {
  OpenFirstSave();
  ASSERT_EQ(FirstTitle(), "Breathing Gem");
  Answer([](QWidget* window) {
    TMiniEdForm* editor = Editor(window);
    if (!editor) return;
    OverwriteFirstTitleLetter(editor, "58");  // 'X'
    QTest::keyClick(editor->view(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(editor->saved());
    EXPECT_FALSE(editor->modified());
    editor->accept();
  });
  Answer(PressOk());  // "Update complete."
  Click("EditButton");
  WaitForCardWork();
  EXPECT_EQ(shown().back(), "Update complete.");
  EXPECT_EQ(FirstTitle(), "Xreathing Gem");
  EXPECT_EQ(main().session().saverList().Count, 9);
}

TEST_F(EditTest, ACopyChangedButNotSavedLeavesTheCardAsItWas) {
  OpenFirstSave();
  const auto card = FileBytes(adapter_dir_ / "card-port.img");
  QString question;
  Answer([&question](QWidget* window) {
    TMiniEdForm* editor = Editor(window);
    if (!editor) return;
    EXPECT_TRUE(editor->windowTitle().contains("BETQ-00001GEM")) << editor->windowTitle().toStdString();
    OverwriteFirstTitleLetter(editor, "58");
    AnswerLeavingQuestion(QMessageBox::No, &question);
    editor->reject();
  });
  Click("EditButton");
  WaitForCardWork();
  EXPECT_TRUE(question.startsWith("Save changes to")) << question.toStdString();
  EXPECT_EQ(shown().size(), 1u);
  EXPECT_EQ(FileBytes(adapter_dir_ / "card-port.img"), card);
  EXPECT_EQ(FirstTitle(), "Breathing Gem");
}

}  // namespace
}  // namespace tq::app::testing
