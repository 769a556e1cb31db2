// Card work runs off the user-interface thread: the window keeps drawing and can be moved while the
// adapter takes its time, a second press meanwhile is dropped rather than queued, and a close waits
// for the work.

#include "tests/app/desktop_fixture.h"

namespace tq::app::testing {
namespace {

class CardWorkTest : public DesktopTest {};

TEST_F(CardWorkTest, TheWindowKeepsDrawingAndMovesDuringASlowOpen) {
  StartProgram(/*wall_clock_pauses=*/true);
  ScanMedia();
  // Opening the card ends with the adapter's identify exchange, a pause of a whole second.
  Key(Qt::Key_Return);
  ASSERT_TRUE(main().cardWorkRunning());
  const QPoint from = main().pos();
  main().move(from + QPoint(40, 30));
  EXPECT_EQ(main().pos(), from + QPoint(40, 30));
  while (main().cardWorkRunning()) {
    main().update();
    WaitUntil([] { return false; }, 50);
  }
  EXPECT_GT(main().paintsDuringCardWork(), 5) << "the window did not repaint while the card worked";
  EXPECT_GT(main().scenePanel()->FramesDrawn(), 10);
  ASSERT_TRUE(WaitUntil([this] { return main().sceneState().stage == scene::Stage::ChooseSave; }));
}

TEST_F(CardWorkTest, ASecondPressDuringCardWorkIsIgnored) {
  StartProgram();
  ScanMedia();
  OpenHighlightedMedium();
  const auto card = FileBytes(adapter_dir_ / "card-port.img");
  // The erase question holds the card thread until it is answered.
  Answer([this](QWidget* question) {
    // While the card thread waits for this answer, more presses arrive.
    main().button("ERASEButton")->click();
    main().button("LoadSaverButton")->click();
    PressNo()(question);
  });
  Click("ERASEButton");
  WaitForCardWork();
  EXPECT_EQ(shown().size(), 1u) << "a press during card work was queued";
  EXPECT_EQ(main().session().saverList().Count, 9);
  EXPECT_EQ(FileBytes(adapter_dir_ / "card-port.img"), card);
  EXPECT_FALSE(main().cardWorkRunning());
}

// Closing the window while the card works waits for the work to reach its safe point, then closes.
TEST_F(CardWorkTest, ACloseDuringCardWorkWaitsForItThenCloses) {
  StartProgram();
  ScanMedia();
  OpenHighlightedMedium();
  const auto card = FileBytes(adapter_dir_ / "card-port.img");
  // The erase question holds the card thread until it is answered: the close comes meanwhile.
  Answer([this](QWidget* question) {
    main().close();
    EXPECT_TRUE(main().isVisible()) << "the window went while the card worked";
    EXPECT_TRUE(main().cardWorkRunning());
    PressNo()(question);
  });
  Click("ERASEButton");
  EXPECT_TRUE(WaitUntil([this] { return !main().isVisible(); })) << "the window did not close after the work";
  EXPECT_FALSE(main().cardWorkRunning());
  EXPECT_EQ(FileBytes(adapter_dir_ / "card-port.img"), card);
}

}  // namespace
}  // namespace tq::app::testing
