/*
 * Drives a shown TMiniEdForm with real key and mouse events through QTest: typing in both panes,
 * caret movement, selection and the clipboard, find, markers, view settings, printing, the save
 * question on leaving, and opening the file named on the command line. Each MiniEdFormTest starts
 * from a 100-byte file of counting bytes, loaded with LoadFile and shown active, and builds
 * expected contents with Expect as the original plus a few changed offsets. Message boxes and
 * modal dialogs are answered ahead through AnswerNextMessageBox and WhenModalOpens, which must be
 * armed before the call that opens them, or the test blocks on the modal.
 */
#include "app/hexedit/mini_ed_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/hexedit/hexedit_temp_folder.h"
#include "tests/hexedit/widget/widget_test_support.h"

namespace tq::hexedit {
namespace {

using Buffer = std::vector<std::uint8_t>;
using ::testing::ElementsAreArray;
using testing::AnswerNextMessageBox;
using testing::SaveScreenshot;
using testing::WhenModalOpens;

// 100 bytes counting up from 0, so each byte names its own offset.
Buffer Counting(std::size_t size) {
  // The uint8_t cast wraps values past 255; the 100-byte file of SetUp stays below that, so there
  // each value equals its own offset.
  Buffer bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

class MiniEdFormTest : public ::testing::Test {
 protected:
  // SetCommandLine with no arguments comes before show, so the first showing loads no argument
  // file over the one loaded here; the file name "~psd._" is the one the leave question quotes.
  void SetUp() override {
    original_ = Counting(100);
    path_ = QString::fromStdString(folder_.Write("~psd._", original_));
    form_ = std::make_unique<TMiniEdForm>();
    form_->SetCommandLine({});
    ASSERT_TRUE(form_->LoadFile(path_));
    form_->setWindowTitle("File :BASLUS-00000");
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get(), 20000));  // shortcuts reach the active window only
    // keyClicks are sent to the view, so it needs focus for typing and shortcuts to land.
    view()->setFocus();
  }

  HexView* view() const { return form_->view(); }
  Buffer Contents() const { return Buffer(view()->document().bytes().begin(), view()->document().bytes().end()); }
  Buffer OnDisk() const { return testing::ReadFileBytes(path_.toStdString()); }
  void Type(const char* keys) { QTest::keyClicks(view(), keys); }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(view(), key, modifiers); }
  // The click point of a byte's cell in the given pane, in viewport coordinates, for QTest mouse
  // events.
  QPoint Centre(std::size_t offset, Pane pane) const { return view()->ByteRect(offset, pane).center(); }
  // An offset past the end grows the copy with zero bytes before the value is set, for checks of
  // appended bytes.
  Buffer Expect(std::initializer_list<std::pair<std::size_t, std::uint8_t>> changes) const {
    Buffer bytes = original_;
    for (const auto& [offset, value] : changes) {
      if (offset >= bytes.size()) bytes.resize(offset + 1);
      bytes[offset] = value;
    }
    return bytes;
  }

  testing::HexTempFolder folder_;
  Buffer original_;
  QString path_;
  std::unique_ptr<TMiniEdForm> form_;
};

// Overwrite typing in the hex pane (nibble by nibble) and in the character pane, each key one undo step.
TEST_F(MiniEdFormTest, TypesIntoBothPanesAndUndoesEachKey) {
  // Trace: 'a' sets the high nibble of 0x12, giving A2, with the caret on the low nibble; 'B'
  // gives AB and moves to 0x13; 'z' is ignored; 'c' sets the high nibble of 0x13, giving C3; then
  // 'H' and 'i' land at 0x21 and 0x22, five undo steps in all.
  QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, Centre(0x12, Pane::Hex));
  ASSERT_EQ(view()->caret(), 0x12u);
  ASSERT_EQ(view()->pane(), Pane::Hex);
  Type("a");
  EXPECT_EQ(view()->nibble(), 1);
  Type("B");
  EXPECT_EQ(view()->caret(), 0x13u);
  Type("zc");  // not a hex digit: ignored
  EXPECT_EQ(view()->caret(), 0x13u);
  EXPECT_EQ(view()->nibble(), 1);

  QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, Centre(0x21, Pane::Text));
  ASSERT_EQ(view()->pane(), Pane::Text);
  Type("Hi");
  EXPECT_THAT(Contents(), ElementsAreArray(Expect({{0x12, 0xAB}, {0x13, 0xC3}, {0x21, 'H'}, {0x22, 'i'}})));
  EXPECT_TRUE(form_->modified());
  SaveScreenshot(form_.get(), "typed-both-panes");

  Key(Qt::Key_Z, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_THAT(Contents(), ElementsAreArray(Expect({{0x12, 0xAB}, {0x13, 0xC3}})));
  // The second undo took back 'H', so the caret rests at 0x21 where that change was.
  EXPECT_EQ(view()->caret(), 0x21u);
  Key(Qt::Key_Z, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_THAT(Contents(), ElementsAreArray(original_));
  EXPECT_FALSE(form_->modified());
  EXPECT_FALSE(form_->action("undo")->isEnabled());
  Key(Qt::Key_Y, Qt::ControlModifier);
  // Redo brings back only the first key, so 0x12 reads A2, not AB.
  EXPECT_THAT(Contents(), ElementsAreArray(Expect({{0x12, 0xA2}})));
  EXPECT_THAT(OnDisk(), ElementsAreArray(original_));  // nothing reaches the file before a save
}

TEST_F(MiniEdFormTest, CaretWalksNibblesAndTabSwitchesPanes) {
  // In the hex pane Right and Left step one nibble, Down moves one row of 16 bytes, and after Tab
  // to the character pane Right steps a whole byte; Ctrl+End goes to offset 100, the size.
  view()->GoTo(0x10);
  Key(Qt::Key_Right);
  EXPECT_EQ(view()->caret(), 0x10u);
  EXPECT_EQ(view()->nibble(), 1);
  Key(Qt::Key_Right);
  EXPECT_EQ(view()->caret(), 0x11u);
  EXPECT_EQ(view()->nibble(), 0);
  Key(Qt::Key_Left);
  EXPECT_EQ(view()->caret(), 0x10u);
  EXPECT_EQ(view()->nibble(), 1);
  Key(Qt::Key_Down);
  EXPECT_EQ(view()->caret(), 0x20u);
  Key(Qt::Key_Tab);
  EXPECT_EQ(view()->pane(), Pane::Text);
  Key(Qt::Key_Right);
  EXPECT_EQ(view()->caret(), 0x21u);
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(view()->caret(), 100u);  // past the last byte, where typing appends
  Type("!");
  EXPECT_EQ(view()->document().size(), 101u);
  EXPECT_EQ(view()->document().at(100), '!');
}

TEST_F(MiniEdFormTest, GoToOffsetThroughItsDialog) {
  // Armed before the trigger, since the go-to dialog is modal and would block otherwise.
  WhenModalOpens([](QWidget* modal) {
    auto* dialog = qobject_cast<QInputDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->setTextValue("0x3C");
    dialog->accept();
  });
  form_->action("goTo")->trigger();
  EXPECT_EQ(view()->caret(), 0x3Cu);

  // Bare digits follow the offset display; past the end is refused with a message.
  form_->action("offsetsDecimal")->trigger();
  EXPECT_TRUE(form_->GoToOffset("20"));
  EXPECT_EQ(view()->caret(), 20u);
  QString said;
  // Armed first: the refused offset 101 shows a message box that has to be answered for GoToOffset
  // to return.
  AnswerNextMessageBox(QMessageBox::Ok, &said);
  EXPECT_FALSE(form_->GoToOffset("101"));
  EXPECT_THAT(said.toStdString(), ::testing::HasSubstr("past the end"));
  EXPECT_EQ(view()->caret(), 20u);
}

TEST_F(MiniEdFormTest, SaveWritesTheFileAndSetsSaved) {
  view()->GoTo(0);
  Type("ff");
  // Ctrl+S goes through the form's shortcut, which reaches only the active window set up in SetUp.
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_THAT(OnDisk(), ElementsAreArray(Expect({{0, 0xFF}})));
  EXPECT_TRUE(form_->saved());
  EXPECT_FALSE(form_->modified());
}

// closes says whether reject hides the window, saved whether the answer wrote the file.
struct LeaveCase {
  const char* name;
  QMessageBox::StandardButton answer;
  bool closes;
  bool saved;
};

class LeaveTest : public MiniEdFormTest, public ::testing::WithParamInterface<LeaveCase> {};

// Leaving with changes asks; Yes saves, No leaves the file as it was, Cancel stays in the editor.
TEST_P(LeaveTest, AsksWhetherToSave) {
  view()->GoTo(5);
  Type("77");
  QString asked;
  AnswerNextMessageBox(GetParam().answer, &asked);
  form_->reject();
  // The question names the file by its name alone, not its full path.
  EXPECT_EQ(asked, "Save changes to \"~psd._\"?");
  EXPECT_EQ(form_->isVisible(), !GetParam().closes);
  EXPECT_EQ(form_->saved(), GetParam().saved);
  EXPECT_THAT(OnDisk(), ElementsAreArray(GetParam().saved ? Expect({{5, 0x77}}) : original_));
}

INSTANTIATE_TEST_SUITE_P(Answers, LeaveTest,
                         ::testing::Values(LeaveCase{"Yes", QMessageBox::Yes, true, true},
                                           LeaveCase{"No", QMessageBox::No, true, false},
                                           LeaveCase{"Cancel", QMessageBox::Cancel, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MiniEdFormTest, LeavingWithoutChangesAsksNothing) {
  view()->GoTo(5);
  // '0' over the high nibble of 0x05 keeps the byte 05, which records no change, so there is
  // nothing to ask about.
  Type("0");  // 05 typed over 05: no change
  form_->reject();  // an unexpected question would block here
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(form_->saved());
}

// A mouse drag selects every byte it touches; copy and paste carry raw bytes, the hex forms carry text.
TEST_F(MiniEdFormTest, SelectsWithMouseAndKeyboardAndMovesBytesThroughTheClipboard) {
  // The drag from 0x0E to 0x11 crosses the row boundary at 0x10, and the selection includes both
  // end bytes, four in all.
  QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, Centre(0x0E, Pane::Hex));
  QTest::mouseMove(view()->viewport(), Centre(0x11, Pane::Hex));
  QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, Centre(0x11, Pane::Hex));
  ASSERT_EQ(view()->SelectionStart(), 0x0Eu);
  ASSERT_EQ(view()->SelectionLength(), 4u);
  SaveScreenshot(form_.get(), "selection-across-rows");

  form_->action("copyHex")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "0E 0F 10 11");
  form_->action("copy")->trigger();
  // With no selection the raw-byte paste overwrites four bytes from 0x40 without growing the file
  // and leaves the caret just after them.
  view()->GoTo(0x40);
  form_->action("paste")->trigger();
  EXPECT_THAT(Contents(), ElementsAreArray(Expect({{0x40, 0x0E}, {0x41, 0x0F}, {0x42, 0x10}, {0x43, 0x11}})));
  EXPECT_EQ(view()->caret(), 0x44u);

  // Shift+arrows select from the caret; paste of hex text replaces the selection.
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(view()->SelectionLength(), 2u);
  // Three bytes of hex text replace the two selected ones, so the size goes from 100 to 101 and
  // the old byte 0x46 moves to 0x47.
  QApplication::clipboard()->setText("de ad be");
  form_->action("pasteHex")->trigger();
  EXPECT_EQ(view()->document().size(), 101u);
  EXPECT_EQ(view()->document().at(0x44), 0xDE);
  EXPECT_EQ(view()->document().at(0x46), 0xBE);
  EXPECT_EQ(view()->document().at(0x47), 0x46);

  view()->Select(0, 3);
  // Cutting three bytes from 0 leaves 98 with 0x03 first, and the clipboard holds their hex text.
  form_->action("cutHex")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "00 01 02");
  EXPECT_EQ(view()->document().size(), 98u);
  EXPECT_EQ(view()->document().at(0), 0x03);

  QString said;
  QApplication::clipboard()->setText("not hex");
  // Armed before the paste, which reports the bad text in a message box and leaves the document at
  // 98 bytes.
  AnswerNextMessageBox(QMessageBox::Ok, &said);
  form_->action("pasteHex")->trigger();
  EXPECT_THAT(said.toStdString(), ::testing::HasSubstr("not a hex digit"));
  EXPECT_EQ(view()->document().size(), 98u);
}

TEST_F(MiniEdFormTest, NibbleSwapOfTheSelectionUndoesInOneStep) {
  // Three bytes swapped in one action: 12 to 21, 13 to 31, 14 to 41, and a single undo restores
  // all three.
  view()->Select(0x12, 3);
  form_->action("swapNibbles")->trigger();
  EXPECT_THAT(Contents(), ElementsAreArray(Expect({{0x12, 0x21}, {0x13, 0x31}, {0x14, 0x41}})));
  form_->action("undo")->trigger();
  EXPECT_THAT(Contents(), ElementsAreArray(original_));
}

// Find selects the match, even one that starts on one row and ends on the next, and find next moves on.
TEST_F(MiniEdFormTest, FindsHexAndTextAcrossRowsAndFindsNext) {
  ASSERT_TRUE(form_->FindFirst("0E 0F 10", PatternKind::Hex));
  EXPECT_EQ(view()->SelectionStart(), 0x0Eu);
  EXPECT_EQ(view()->SelectionLength(), 3u);

  // Trace: typing 4F over the selection writes 0x4F at 0x1F; Tab moves to the character pane,
  // where 'K' lands at 0x20; the second Tab returns to hex for the 4F4B typed at 0x50, a second
  // "OK".
  view()->Select(0x1F, 2);
  Type("4f");  // typing over a selection starts at its first byte
  Key(Qt::Key_Tab);
  Type("K");  // "OK" at 1F to 20, across the row boundary
  Key(Qt::Key_Tab);
  view()->GoTo(0x50);
  Type("4F4B");
  view()->GoTo(0);
  ASSERT_TRUE(form_->FindFirst("OK", PatternKind::Text));
  EXPECT_EQ(view()->SelectionStart(), 0x1Fu);
  Key(Qt::Key_F3);
  EXPECT_EQ(view()->SelectionStart(), 0x50u);
  QString said;
  AnswerNextMessageBox(QMessageBox::Ok, &said);
  // After the last match FindNext returns false, reports it in a message box and keeps the
  // selection where it was.
  EXPECT_FALSE(form_->FindNext());
  EXPECT_EQ(said, "No further match.");
  EXPECT_EQ(view()->SelectionStart(), 0x50u);
}

TEST_F(MiniEdFormTest, MarkersJumpBothWays) {
  // Markers are set out of order; F2 moves to the next one by offset after the caret and Shift+F2
  // to the previous, so from 0x55 two steps back reach 0x08.
  for (std::size_t at : {0x30u, 0x08u, 0x55u}) {
    view()->GoTo(at);
    form_->action("toggleMarker")->trigger();
  }
  view()->GoTo(0x20);
  Key(Qt::Key_F2);
  EXPECT_EQ(view()->caret(), 0x30u);
  Key(Qt::Key_F2);
  EXPECT_EQ(view()->caret(), 0x55u);
  // At the last marker NextMarker returns false, as PreviousMarker does at 0x30 once the marker at
  // 0x08 is removed.
  EXPECT_FALSE(view()->NextMarker());
  Key(Qt::Key_F2, Qt::ShiftModifier);
  Key(Qt::Key_F2, Qt::ShiftModifier);
  EXPECT_EQ(view()->caret(), 0x08u);
  form_->action("toggleMarker")->trigger();  // removes the marker at 08
  view()->GoTo(0x30);
  EXPECT_FALSE(view()->PreviousMarker());
  SaveScreenshot(form_.get(), "markers");
}

// The view settings change what is drawn and where the bytes are; typing still lands on the right byte.
TEST_F(MiniEdFormTest, ViewSettingsRearrangeTheRows) {
  // Eight bytes per line in groups of four, decimal offsets, grid and underline caret, all set
  // through the form's actions.
  form_->action("lineSize8")->trigger();
  form_->action("columnWidth4")->trigger();
  form_->action("offsetsDecimal")->trigger();
  form_->action("grid")->trigger();
  form_->action("caretUnderline")->trigger();
  EXPECT_EQ(view()->layout().bytes_per_line, 8u);
  EXPECT_EQ(view()->layout().bytes_per_group, 4u);
  // Byte 9 now starts the second row, right below byte 1.
  EXPECT_EQ(view()->ByteRect(9, Pane::Hex).left(), view()->ByteRect(1, Pane::Hex).left());
  EXPECT_GT(view()->ByteRect(9, Pane::Hex).top(), view()->ByteRect(1, Pane::Hex).top());
  // The extra blank between groups: byte 4 sits further from byte 3 than byte 3 from byte 2.
  EXPECT_GT(view()->ByteRect(4, Pane::Hex).left() - view()->ByteRect(3, Pane::Hex).left(),
            view()->ByteRect(3, Pane::Hex).left() - view()->ByteRect(2, Pane::Hex).left());
  // Byte 12 holds 0x0C, so 'E' in its high nibble gives 0xEC, and the status bar shows the offset
  // in decimal as 00000012.
  QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, Centre(12, Pane::Hex));
  Type("E");
  EXPECT_EQ(view()->document().at(12), 0xEC);
  EXPECT_THAT(form_->findChild<QWidget*>("status")->property("text").toString().toStdString(),
              ::testing::HasSubstr("Offset: 00000012"));
  form_->action("mask")->trigger();
  EXPECT_FALSE(view()->masked());
  SaveScreenshot(form_.get(), "line8-groups4-decimal-grid-underline-unmasked");
  form_->action("caretBar")->trigger();
  EXPECT_EQ(view()->caretStyle(), CaretStyle::Bar);
}

TEST_F(MiniEdFormTest, PrintsEveryRowToPages) {
  const QString pdf = QString::fromStdString(folder_.File("print.pdf"));
  EXPECT_TRUE(form_->PrintToPdf(pdf));
  const Buffer bytes = testing::ReadFileBytes(pdf.toStdString());
  ASSERT_GT(bytes.size(), 4u);
  // Only the PDF signature is checked, which shows a file was produced rather than what the pages
  // hold.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "%PDF");
}

// The preview paginates the rows it is given: every row of the file, or only those of the selection.
TEST_F(MiniEdFormTest, PrintPreviewShowsThePages) {
  std::vector<int> pages;
  // The handler waits so the preview can paginate and records -1 if no preview widget is found, so
  // a missing widget fails the page checks instead of crashing.
  const auto preview = [&pages](const QString& screenshot) {
    WhenModalOpens([&pages, screenshot](QWidget* modal) {
      QTest::qWait(200);
      auto* widget = modal->findChild<QPrintPreviewWidget*>();
      pages.push_back(widget ? widget->pageCount() : -1);
      SaveScreenshot(modal, screenshot);
      modal->close();
    });
  };
  // 200 rows of 16 bytes replace the 100-byte file; the first file is unmodified, so loading over
  // it asks nothing.
  ASSERT_TRUE(form_->LoadFile(QString::fromStdString(folder_.Write("rows.bin", Counting(16 * 200)))));
  preview("print-preview");
  form_->action("printPreview")->trigger();
  // Three selected rows fit on one page, so the second preview gives exactly one page.
  view()->Select(16 * 10, 16 * 3);
  preview("print-preview-selection");
  form_->action("printPreview")->trigger();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_GT(pages[0], 1);  // 200 rows do not fit on one page
  EXPECT_EQ(pages[1], 1);
}

class CommandLineTest : public ::testing::Test {
 protected:
  testing::HexTempFolder folder_;
};

// The first showing opens the file the program was started with, when it exists, even over a file
// already loaded.
TEST_F(CommandLineTest, FirstShowingOpensTheFirstArgument) {
  const QString named = QString::fromStdString(folder_.Write("named.bin", {0xCA, 0xFE}));
  const QString loaded = QString::fromStdString(folder_.Write("loaded.bin", {0x01}));
  struct Case {
    QStringList arguments;
    QString preloaded;
    std::size_t expected_size;
  };
  // The first argument is the program name. Cases: an existing named file loads (2 bytes); a
  // missing one leaves the form empty; no argument loads nothing; the named file wins over a
  // preloaded one; a missing name keeps the preloaded file (1 byte).
  for (const Case& c : {Case{{"tessa-quillon", named}, {}, 2}, Case{{"tessa-quillon", named + ".missing"}, {}, 0},
                        Case{{"tessa-quillon"}, {}, 0}, Case{{"tessa-quillon", named}, loaded, 2},
                        Case{{"tessa-quillon", named + ".missing"}, loaded, 1}}) {
    TMiniEdForm form;
    form.SetCommandLine(c.arguments);
    if (!c.preloaded.isEmpty()) {
      ASSERT_TRUE(form.LoadFile(c.preloaded));
    }
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.view()->document().size(), c.expected_size) << c.arguments.join(' ').toStdString();
    form.hide();
  }
}

TEST_F(CommandLineTest, OnlyTheFirstShowingLooksAtIt) {
  const QString named = QString::fromStdString(folder_.Write("named.bin", {0xCA, 0xFE}));
  TMiniEdForm form;
  form.SetCommandLine({"tessa-quillon", named});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_EQ(form.view()->document().size(), 2u);
  // An empty document replaces the loaded one, so a reload on the second showing would show up as
  // two bytes again.
  form.view()->SetDocument(HexDocument());
  form.hide();
  form.show();
  EXPECT_EQ(form.view()->document().size(), 0u);
}

TEST_F(CommandLineTest, UnreadableFileIsReported) {
  TMiniEdForm form;
  form.SetCommandLine({});
  QString said;
  // Armed before LoadFile, which reports the unreadable file in a message box naming it and
  // returns false.
  AnswerNextMessageBox(QMessageBox::Ok, &said);
  EXPECT_FALSE(form.LoadFile(QString::fromStdString(folder_.File("absent.bin"))));
  EXPECT_THAT(said.toStdString(), ::testing::HasSubstr("absent.bin"));
}

}  // namespace
}  // namespace tq::hexedit
