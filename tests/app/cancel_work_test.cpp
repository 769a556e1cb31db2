// CANCEL in the progress box, or Esc, during slow card work (the virtual adapter waits out the
// protocol's pauses for real, as the USB adapter does): the work stops at its next safe point and
// ends as a stop, not a failure. The card holds what it held or what the work finished, never a
// half-written block; no failure text is shown.

#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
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

// The erase, slowed by the flash's own erase time, stopped from the box part way: the message says
// where, and the card holds erased blocks up to there and the old ones after.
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
  int stopped_after = -1, blocks = -1;
  ASSERT_EQ(std::sscanf(shown()[1].c_str(), "The erase was stopped after %d of %d blocks.", &stopped_after, &blocks), 2)
      << shown()[1];
  const auto after = FileBytes(adapter_dir_ / "card-port.img");
  const std::size_t block_bytes = kRecordBytes * kPagesPerBlock;
  ASSERT_EQ(after.size(), before.size());
  ASSERT_EQ(after.size(), static_cast<std::size_t>(blocks) * block_bytes);
  EXPECT_GT(stopped_after, 0) << "the stop came before the erase began";
  EXPECT_LT(stopped_after, blocks) << "the erase ran to its end";
  // The blocks before the stop are erased, the others as they were: none was cut in half.
  for (int block = 0; block < blocks; ++block) {
    const auto from = after.begin() + static_cast<std::ptrdiff_t>(block * block_bytes);
    const auto to = from + static_cast<std::ptrdiff_t>(block_bytes);
    if (block < stopped_after) {
      ASSERT_TRUE(std::all_of(from, to, [](std::uint8_t b) { return b == 0xFF; })) << "block " << block;
    } else {
      ASSERT_TRUE(std::equal(from, to, before.begin() + static_cast<std::ptrdiff_t>(block * block_bytes)))
          << "block " << block;
    }
  }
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

// A save restored onto the SmartMedia card, stopped as its files go in: the card keeps its three
// savers, read again from the card, and the same restore run again goes through.
TEST_F(CancelWorkTest, CancelStopsARestoreBeforeTheCardChanges) {
  StartProgram(/*wall_clock_pauses=*/true);
  ScanMedia();
  Key(Qt::Key_Right);
  OpenHighlightedMedium();
  ASSERT_EQ(SaverDirectories(), "BETQ-00001GEM BETQ-00004PAINT BETQ-00007RACE");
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
  // Read from the card anew: a stopped restore leaves no part of its saver behind.
  ScanMedia();
  Key(Qt::Key_Right);
  OpenHighlightedMedium();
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
