// EDIT hands a copy of the opened save to the byte editor; a saved copy is written back over the
// save, a copy closed unsaved changes nothing.

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "tests/app/desktop_fixture.h"

namespace tq::app::testing {
namespace {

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

TEST_F(EditTest, ASavedCopyIsWrittenBackOverTheSave) {
  OpenFirstSave();
  ASSERT_EQ(FirstTitle(), "Breathing Gem");
  Answer([](QWidget* editor) {
    EXPECT_EQ(editor->objectName(), "TMiniEdForm");
    auto* bytes = editor->findChild<QPlainTextEdit*>("bytes");
    ASSERT_NE(bytes, nullptr);
    QString text = bytes->toPlainText();
    // Each byte takes two digits and a separator.
    ASSERT_EQ(text.mid(3 * kFirstTitleByte, 2), "42");  // 'B'
    text.replace(3 * kFirstTitleByte, 2, "58");         // 'X'
    bytes->setPlainText(text);
    editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
    editor->close();
  });
  Answer(PressOk());  // "Update complete."
  Click("EditButton");
  WaitForCardWork();
  EXPECT_EQ(shown().back(), "Update complete.");
  EXPECT_EQ(FirstTitle(), "Xreathing Gem");
  EXPECT_EQ(main().session().saverList().Count, 9);
}

TEST_F(EditTest, ACopyClosedUnsavedChangesNothing) {
  OpenFirstSave();
  const auto card = FileBytes(adapter_dir_ / "card-port.img");
  Answer([](QWidget* editor) {
    EXPECT_TRUE(editor->windowTitle().contains("BETQ-00001GEM")) << editor->windowTitle().toStdString();
    editor->close();
  });
  Click("EditButton");
  WaitForCardWork();
  EXPECT_EQ(shown().size(), 1u);
  EXPECT_EQ(FileBytes(adapter_dir_ / "card-port.img"), card);
}

}  // namespace
}  // namespace tq::app::testing
