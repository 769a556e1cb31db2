// EDIT on a PS2 and a PS1 save through the real hex editor window: a change saved in the editor
// reaches the card, and an editor closed without saving leaves the card as it was.

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/hexedit/mini_ed_form.h"
#include "tests/hexedit/widget/widget_test_support.h"
#include "tests/ps1/ps1_test_support.h"
#include "tests/saves/saver_session_fixture.h"
#include "core/saves/ps1_card_files.h"

namespace tq::saves::testing {
namespace {

using hexedit::TMiniEdForm;
using ::tq::testing::DialogKind;

// Runs `drive` on the hex editor window once EDIT has shown it modally.
void WhenEditorOpens(std::function<void(TMiniEdForm*)> drive) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, drive = std::move(drive)] {
    auto* form = qobject_cast<TMiniEdForm*>(QApplication::activeModalWidget());
    if (!form || !form->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    drive(form);
  });
  timer->start();
}

// The editor's part of EDIT: the real window, driven by `drive`, through its hand-off.
::tq::testing::ScriptedDialogs::HexEditorAction RealEditor(std::function<void(TMiniEdForm*)> drive) {
  return [drive = std::move(drive)](const std::string& path, const std::string& caption) {
    TMiniEdForm editor;
    editor.SetCommandLine({});
    WhenEditorOpens(drive);
    return editor.EditFile(QString::fromStdString(path), QString::fromStdString(caption));
  };
}

// Types `digits` into the hex pane at the caret, saves with Ctrl+S and closes the window.
void TypeSaveAndClose(TMiniEdForm* form, const char* digits) {
  EXPECT_TRUE(QTest::qWaitForWindowActive(form, 20000));  // shortcuts reach the active window only
  form->view()->SetPane(hexedit::Pane::Hex);
  QTest::keyClicks(form->view(), digits);
  QTest::keyClick(form->view(), Qt::Key_S, Qt::ControlModifier);
  if (!form->saved()) {
    ADD_FAILURE() << "Ctrl+S did not save";
    form->view()->document().ClearFlags();  // leave without the question, so the test ends
  }
  form->accept();
}

// Changes a byte, then leaves the window and answers No to saving.
void ChangeAndLeaveWithoutSaving(TMiniEdForm* form) {
  form->GoToOffset("0x200");
  QTest::keyClicks(form->view(), "5A");
  ::tq::testing::AnswerNextMessageBox(QMessageBox::No);
  form->reject();
}

const std::string kMark = "HEXEDIT-MARK";

// A saver whose data file carries a text the editor's find can land on.
SaverContents MarkedSaver(const std::string& name) {
  SaverContents contents;
  contents.name = name;
  ByteVector data = ps2fs::fstest::Pattern(1200, 3);
  std::copy(kMark.begin(), kMark.end(), data.begin() + 40);
  contents.files = {{"ICON.SYS", IconSysBytes("T" + name, "_SCE8")}, {"DATA", data}};
  return contents;
}

class Ps2EditInHexEditor : public SaverSessionTest {
 protected:
  std::string Scratch() const { return bench_.workFolder().string() + "/tmp/~psd._"; }
};

TEST_F(Ps2EditInHexEditor, SavedChangeIsWrittenToTheCard) {
  const std::string name = "BESLES-00042";
  PutSaver(MarkedSaver(name));
  OpenCard();
  ChooseSaver(name);
  QString caption;
  dialogs_.AnswerHexEditor(RealEditor([&](TMiniEdForm* form) {
    caption = form->windowTitle();
    ASSERT_FALSE(form->modified());
    ASSERT_TRUE(form->FindFirst(QString::fromStdString(kMark), hexedit::PatternKind::Text));
    TypeSaveAndClose(form, "C0FFEE");  // over the first three bytes of the mark
  }));

  session_.Edit();

  EXPECT_EQ(caption, "File :" + QString::fromStdString(name));
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Update complete."}) << dialogs_.Transcript();
  const ByteVector saved_copy = ps2fs::fstest::ReadFileBytes(Scratch());
  const ByteVector on_card = SaverFileOnCard(name);
  EXPECT_EQ(SummariseSaveFile(on_card), SummariseSaveFile(saved_copy));
  const auto entries = SummariseSaveFile(on_card);
  const auto data = std::find_if(entries.begin(), entries.end(), [](const EntrySummary& e) { return e.name == "DATA"; });
  ASSERT_NE(data, entries.end());
  ByteVector expected = MarkedSaver(name).files[1].second;
  expected[40] = 0xC0;
  expected[41] = 0xFF;
  expected[42] = 0xEE;
  EXPECT_EQ(data->data, expected);
}

TEST_F(Ps2EditInHexEditor, ClosedWithoutSavingLeavesTheCardUntouched) {
  const std::string name = "BESLES-00042";
  PutSaver(MarkedSaver(name));
  OpenCard();
  ChooseSaver(name);
  const ByteVector before = CardBytes();
  dialogs_.AnswerHexEditor(RealEditor(ChangeAndLeaveWithoutSaving));

  session_.Edit();

  EXPECT_TRUE(dialogs_.Informs().empty()) << dialogs_.Transcript();
  EXPECT_TRUE(CardBytes() == before);
}

constexpr std::size_t kFrame = 128;
constexpr std::size_t kBlock = 8192;

class Ps1EditInHexEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    bench_.InsertPs1Card();
    bench_.Start();
    auto initialised = session_.Initialise(transport_, clock_, bench_.workFolder().string() + "/");
    ASSERT_TRUE(initialised.ok()) << initialised.message();
    auto& component = session_.component();
    component.CardAccess().SelectCard(link::DetectedCard::PS1);
    ASSERT_TRUE(session_.ps1Card().ScanPS1Card().ok());
    const std::string file = bench_.temp().file("put.ps1");
    ps1::testing::WriteWholeFile(file, original_);
    ASSERT_TRUE(tq::saves::ImportPs1SaverFromFile(session_.ps1Card(), file).ok());
    ASSERT_TRUE(session_.OpenMedium(link::DetectedCard::PS1)) << dialogs_.Transcript();
    session_.SetChosenIndex(0);
    dialogs_.ClearEvents();
  }

  // The saver as the session's BACKUP writes it.
  ByteVector BackedUp() {
    const std::string path = bench_.temp().file("back.ps1");
    dialogs_.AnswerSaveFile(path);
    session_.Backup();
    return ps1::testing::ReadWholeFile(path);
  }
  ByteVector Card() const { return ps1::testing::ReadWholeFile(bench_.cardPortImage()); }

  const std::string name_ = "BASLUS-00042EDIT";
  const ByteVector original_ = ps1::testing::MakeSaverFile(name_, 2 * kBlock, 2, 7);
  ::tq::testing::CardBench bench_;
  link::RecordingTransport transport_{bench_.adapter(), bench_.recorder()};
  link::RecordingClock clock_{bench_.clock(), bench_.recorder()};
  ::tq::testing::ScriptedDialogs dialogs_;
  SaverSession session_{dialogs_};
};

TEST_F(Ps1EditInHexEditor, SavedChangeIsWrittenToTheCard) {
  QString caption;
  dialogs_.AnswerHexEditor(RealEditor([&](TMiniEdForm* form) {
    caption = form->windowTitle();
    ASSERT_TRUE(form->GoToOffset("0x2085"));  // byte 5 of the second block
    TypeSaveAndClose(form, "EE");
  }));

  session_.Edit();

  EXPECT_EQ(caption, "File :" + QString::fromStdString(name_));
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"Update complete."}) << dialogs_.Transcript();
  ByteVector expected = original_;
  expected[kFrame + kBlock + 5] = 0xEE;
  const ByteVector backed_up = BackedUp();
  ASSERT_EQ(backed_up.size(), expected.size());
  // The directory frame is the card's own (state, links, check byte); the blocks are the edited copy.
  EXPECT_TRUE(std::equal(backed_up.begin() + kFrame, backed_up.end(), expected.begin() + kFrame));
  EXPECT_EQ(std::string(backed_up.begin() + 10, backed_up.begin() + 10 + static_cast<std::ptrdiff_t>(name_.size())), name_);
}

TEST_F(Ps1EditInHexEditor, ClosedWithoutSavingLeavesTheCardUntouched) {
  const ByteVector before = Card();
  dialogs_.AnswerHexEditor(RealEditor(ChangeAndLeaveWithoutSaving));

  session_.Edit();

  EXPECT_EQ(dialogs_.Count(DialogKind::Inform), 0) << dialogs_.Transcript();
  EXPECT_TRUE(Card() == before);
}

}  // namespace
}  // namespace tq::saves::testing
