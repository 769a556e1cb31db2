// Browsing the demo media as a user does: SCAN, a medium, the pages of its saves, one save opened.

#include <QAbstractButton>

#include "tests/app/desktop_fixture.h"

namespace tq::app::testing {
namespace {

using scene::Stage;

// Adds nothing to DesktopTest, so these tests run on its fixture under their own suite name.
class BrowseTest : public DesktopTest {};

TEST_F(BrowseTest, ScanShowsTheMediaAndEnterPagesThroughThePs2CardsSaves) {
  StartProgram();
  auto* scan_panel = main().findChild<QWidget*>("SCANPanel");
  // Waits up to 3000 for the SCAN panel to stand at x 4 before the first screenshot is taken.
  ASSERT_TRUE(WaitUntil([&] { return scan_panel->x() == 4; }, 3000));
  Screenshot("0-start");
  EXPECT_FALSE(main().hostRunning()) << "the scene runs before the first SCAN";
  EXPECT_FALSE(main().saverListPanel()->isVisible());

  ScanMedia();
  const auto& media = main().sceneState().media;
  // The demo media come in a fixed order: the PS2 card in the card port first, then the SmartMedia
  // card.
  ASSERT_EQ(media.size(), 2u);
  EXPECT_EQ(media[0].kind(), scene::MediumKind::Ps2Card);
  EXPECT_EQ(media[1].kind(), scene::MediumKind::SmartMedia);
  EXPECT_TRUE(main().hostRunning());
  Screenshot("1-media");

  OpenHighlightedMedium();
  // The card holds 9 savers and the first page shows 6 of them, so PREV is off and NEXT is on.
  EXPECT_EQ(main().session().saverList().Count, 9);
  EXPECT_EQ(main().sceneState().page_count, 6);
  EXPECT_TRUE(main().saverListPanel()->isVisible());
  EXPECT_EQ(main().saverListPanel()->x(), scene::kSidePanelLeftShown);
  EXPECT_FALSE(main().saverPanel()->isVisible());
  EXPECT_FALSE(main().button("PREVButton")->isEnabled());
  EXPECT_TRUE(main().button("NextButton")->isEnabled());
  EXPECT_TRUE(main().button("ERASEButton")->isVisible());
  EXPECT_FALSE(main().button("ReadPs1Button")->isVisible()) << "PS1 image buttons on a PS2 card";
  Screenshot("2-savers-page1");

  Click("NextButton");
  ASSERT_TRUE(WaitUntil([this] { return main().sceneState().stage == Stage::ChooseSave; }));
  // The second page starts at index 6 and shows the remaining 3 (6 + 3 = 9), so NEXT is off and
  // PREV is on.
  EXPECT_EQ(main().session().saverList().PageStart, 6);
  EXPECT_EQ(main().sceneState().page_count, 3);
  EXPECT_TRUE(main().button("PREVButton")->isEnabled());
  EXPECT_FALSE(main().button("NextButton")->isEnabled());
  Screenshot("3-savers-page2");

  // The highlight starts on the page's first save, index 6; Right moves it to 7, which is the save
  // that gets opened.
  Key(Qt::Key_Right);
  OpenHighlightedSave();
  EXPECT_EQ(main().session().ChosenIndex(), 7);
  EXPECT_TRUE(main().saverPanel()->isVisible());
  EXPECT_FALSE(main().saverListPanel()->isVisible());
  for (const char* name : {"EditButton", "BackupButton", "DeleteButton"}) {
    EXPECT_TRUE(main().button(name)->isVisible()) << name;
  }
  Screenshot("4-save-opened");

  Key(Qt::Key_Escape);  // back to the page
  ASSERT_TRUE(WaitUntil([this] { return main().sceneState().stage == Stage::ChooseSave; }));
  EXPECT_FALSE(main().saverPanel()->isVisible());
}

TEST_F(BrowseTest, PageButtonsActOnlyOnTheSaverList) {
  StartProgram();
  ScanMedia();
  OpenHighlightedMedium();
  OpenHighlightedSave();
  // NEXT stands hidden with its panel while a save is open; even a click that reached it changes nothing.
  main().button("NextButton")->click();
  // The page start is still 0 and the stage is still SaveOpened, so the click neither turned a
  // page nor closed the save.
  EXPECT_EQ(main().session().saverList().PageStart, 0);
  EXPECT_EQ(main().sceneState().stage, Stage::SaveOpened);
}

TEST_F(BrowseTest, TheSmartMediaCardOpensWithItsOwnSavers) {
  StartProgram();
  ScanMedia();
  // Right moves the selection to the second medium, index 1, which is the SmartMedia card.
  Key(Qt::Key_Right);
  EXPECT_EQ(main().sceneState().selected_medium, 1);
  OpenHighlightedMedium();
  // The SmartMedia demo card's saver folders, in list order and separated by spaces.
  EXPECT_EQ(SaverDirectories(), "BETQ-00001GEM BETQ-00004PAINT BETQ-00007RACE");
  EXPECT_TRUE(main().button("FormatPCButton")->isVisible());
}

TEST_F(BrowseTest, APs1CardShowsItsImageButtonsAndHidesErase) {
  // The PS1 demo image replaces the card-port image before the program starts, so the first SCAN
  // finds a PS1 card in the port.
  std::filesystem::copy_file(DemoCard("ps1.img"), adapter_dir_ / "card-port.img",
                             std::filesystem::copy_options::overwrite_existing);
  StartProgram();
  ScanMedia();
  ASSERT_EQ(main().sceneState().media[0].kind(), scene::MediumKind::Ps1Card);
  OpenHighlightedMedium();
  EXPECT_EQ(main().session().saverList().Count, 3);
  EXPECT_TRUE(main().button("ReadPs1Button")->isVisible());
  EXPECT_TRUE(main().button("WritePs1Button")->isVisible());
  // A PS1 card gets its image buttons but neither the PS2 ERASE button nor the SmartMedia format
  // button.
  EXPECT_FALSE(main().button("ERASEButton")->isVisible());
  EXPECT_FALSE(main().button("FormatPCButton")->isVisible());
  Screenshot("5-ps1-card");
}

}  // namespace
}  // namespace tq::app::testing
