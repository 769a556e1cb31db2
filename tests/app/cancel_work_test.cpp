// CANCEL in the progress box, or Esc, during slow card work (the virtual adapter waits out the
// protocol's pauses for real, as the USB adapter does): the work stops at its next safe point and
// ends as a stop, not a failure. The card holds what it held or what the work finished, never a
// half-written block; no failure text is shown.

#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <set>

#include "tests/app/desktop_fixture.h"

namespace tq::app::testing {
namespace {
namespace fs = std::filesystem;

constexpr std::size_t kRecordBytes = 528;
constexpr std::size_t kPagesPerBlock = 16;

// Texts that say the work failed; a stop shows none of them.
bool SaysFailure(const std::string& text) {
  for (const char* failure : {"Fail", "FAIL", "NOT COMPLETE", "Not Complete", "error", "Error"}) {
    if (text.find(failure) != std::string::npos) return true;
  }
  return false;
}

class CancelWorkTest : public DesktopTest {
 protected:
  TNotifybox& box() { return windows().progress(); }

  // Waits until the box shows `message` and the gauge has moved past `position`: the work is under way.
  void WaitForWorkUnderWay(const QString& message, int position) {
    ASSERT_TRUE(WaitUntil([&] { return box().isVisible() && box().message() == message && main().gauge()->value() > position; },
                          20000))
        << "the work never showed " << message.toStdString() << " past " << position;
  }

  void ExpectAStopWithoutFailure() {
    EXPECT_EQ(main().lastOutcome().end, saves::FlowOutcome::End::Cancelled) << main().lastOutcome().reason;
    for (const std::string& text : shown()) EXPECT_FALSE(SaysFailure(text)) << text;
    EXPECT_FALSE(SaysFailure(main().hintLine()->text().toStdString())) << main().hintLine()->text().toStdString();
    EXPECT_NE(main().hintLine()->text().toStdString(), main().lastOutcome().reason) << "the stop's detail shown as a failure";
    EXPECT_FALSE(box().isVisible()) << "the progress box outlived the work";
  }
};

// Every block of the card is either as it was or erased, and both kinds are there: the erase stopped
// between two blocks.
TEST_F(CancelWorkTest, CancelStopsAnEraseBetweenBlocks) {
  StartProgram(/*wall_clock_pauses=*/true);
  ScanMedia();
  OpenHighlightedMedium();
  const auto before = FileBytes(adapter_dir_ / "card-port.img");

  Answer(PressYes());  // Do You want to Erase PS2 MemoryCard ?
  Answer(PressOk());   // The erase was stopped after ...
  Click("ERASEButton");
  WaitForWorkUnderWay("CARD ERASING...", 5);
  QPushButton* cancel = box().cancelButton();
  ASSERT_TRUE(cancel->isVisible() && cancel->isEnabled());
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_FALSE(cancel->isEnabled()) << "the button does not show that the stop was asked for";
  WaitForCardWork();

  ExpectAStopWithoutFailure();
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_EQ(shown()[1].rfind("The erase was stopped after ", 0), 0u) << shown()[1];
  const auto after = FileBytes(adapter_dir_ / "card-port.img");
  ASSERT_EQ(after.size(), before.size());
  const std::size_t block_bytes = kRecordBytes * kPagesPerBlock;
  int erased = 0, kept = 0;
  for (std::size_t at = 0; at < after.size(); at += block_bytes) {
    const auto from = after.begin() + static_cast<std::ptrdiff_t>(at);
    const auto to = from + static_cast<std::ptrdiff_t>(block_bytes);
    if (std::equal(from, to, before.begin() + static_cast<std::ptrdiff_t>(at))) {
      ++kept;
    } else if (std::all_of(from, to, [](std::uint8_t b) { return b == 0xFF; })) {
      ++erased;
    } else {
      ADD_FAILURE() << "block " << at / block_bytes << " is neither as it was nor erased";
    }
  }
  EXPECT_GT(erased, 5);
  EXPECT_GT(kept, 100);
}

// Esc in the main window, pressed as the box comes up for a whole-card read, stops the read: no
// image file is left, and the card is as it was. (Reading has no pause to wait out, so the key is
// pressed while the card thread waits for the box to show.)
TEST_F(CancelWorkTest, EscStopsAnImageReadAndLeavesNoImage) {
  StartProgram(/*wall_clock_pauses=*/true);
  ScanMedia();
  OpenHighlightedMedium();
  const auto before = FileBytes(adapter_dir_ / "card-port.img");
  const fs::path folder = temp_.path() / "images";
  fs::create_directories(folder);
  const std::string image = (folder / "whole.ps2").string();

  const QMetaObject::Connection escape = QObject::connect(&box(), &TNotifybox::messageShown, &box(), [this](const QString& text) {
    if (text == "CARD READING...") QTest::keyClick(&main(), Qt::Key_Escape);
  });
  Answer(ChooseFile(image));
  Answer(PressOk());  // Card reading stopped; ... was not written.
  Click("ReadCardImageButton");
  WaitForCardWork();
  QObject::disconnect(escape);

  ExpectAStopWithoutFailure();
  EXPECT_EQ(shown(), (std::vector<std::string>{"file dialog", "Card reading stopped; \"" + image + "\" was not written."}));
  EXPECT_TRUE(fs::is_empty(folder)) << "a part of the image was left behind";
  EXPECT_TRUE(FileBytes(adapter_dir_ / "card-port.img") == before);
  EXPECT_EQ(main().sceneState().stage, scene::Stage::ChooseSave) << "Esc went to the scene as well";
}

// A save restored onto the SmartMedia card, stopped as its files go in: nothing reaches the card,
// which keeps its three savers byte for byte.
TEST_F(CancelWorkTest, CancelStopsARestoreBeforeTheCardChanges) {
  StartProgram(/*wall_clock_pauses=*/true);
  ScanMedia();
  Key(Qt::Key_Right);
  OpenHighlightedMedium();
  ASSERT_EQ(SaverDirectories(), "BETQ-00001GEM BETQ-00004PAINT BETQ-00007RACE");
  const auto before = FileBytes(adapter_dir_ / "smartmedia.img");
  std::set<fs::path> saves;
  for (const auto& entry : fs::directory_iterator(fs::path(TQ_DEMO_DIR) / "saves" / "ps2")) saves.insert(entry.path());
  ASSERT_GE(saves.size(), 2u);
  const fs::path second = *std::next(saves.begin());  // not on the SmartMedia card

  // The stop is asked for as the box says the saver is being created, before its first file is in.
  const QMetaObject::Connection stop = QObject::connect(&box(), &TNotifybox::messageShown, &box(), [this](const QString& text) {
    if (text == "CREATE SAVER NOW...") box().cancelButton()->click();
  });
  Answer(ChooseFile(second.string()));
  Answer(PressOk());  // The saver was not created: ...
  Click("LoadSaverButton");
  WaitForCardWork();

  ExpectAStopWithoutFailure();
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_EQ(shown()[1].rfind("The saver was not created", 0), 0u) << shown()[1];
  EXPECT_TRUE(FileBytes(adapter_dir_ / "smartmedia.img") == before) << "the stopped restore changed the card";
  EXPECT_EQ(SaverDirectories(), "BETQ-00001GEM BETQ-00004PAINT BETQ-00007RACE");

  // The stop belonged to that restore: the same restore again goes through.
  QObject::disconnect(stop);
  Answer(ChooseFile(second.string()));
  Click("LoadSaverButton");
  WaitForCardWork();
  EXPECT_EQ(main().lastOutcome().end, saves::FlowOutcome::End::Done) << main().lastOutcome().reason;
  EXPECT_EQ(main().session().saverList().Count, 4);
}

}  // namespace
}  // namespace tq::app::testing
