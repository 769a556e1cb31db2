/*
 * Checks the scene's input actions. Each one edits a SceneState in place, may call into the save
 * browser, and returns the HostRequests the host must act on. FakeBrowser records the media it was
 * asked to open and the saves chosen, so tests can check both the state and those calls. The stage
 * decides what each action does: moves act within the medium row or the page, and Enter and Return
 * step between stages. ShowDetectedMedia and ShowRebuiltList restart a fly-in, while ShowMovedPage
 * keeps the stage and resets the highlight.
 */
#include "core/scene/input_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/scene/scene_test_browser.h"

namespace tq::scene {
namespace {

using testing::FakeBrowser;

struct MoveCase {
  int icons;
  Action action;
  int from;
  int to;
};

std::string Name(Action action) { return action == Action::MoveUp ? "Up" : "Down"; }

class RowMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(RowMoveTest, UpAndDownStepAWholeRow) {
  const MoveCase& c = GetParam();
  // Moves apply both while the page flies in and once saves are chosen from it, and they never ask
  // the host for anything.
  for (Stage stage : {Stage::PageFlyIn, Stage::ChooseSave}) {
    SceneState state;
    state.stage = stage;
    state.page_count = c.icons;
    state.page_selection = c.from;
    FakeBrowser browser;
    EXPECT_TRUE(Perform(c.action, state, browser).empty());
    EXPECT_EQ(state.page_selection, c.to)
        << Name(c.action) << " from " << c.from << " on a page of " << c.icons;
  }
}

// Up adds a row width to the selection and Down takes one away. A row is three icons for five or
// six icons, two for three or four, and the whole page for two. A step into a row that exists but
// is shorter lands on its last icon, e.g. 2 + 3 = 5 on a page of five becomes 4. A step past the
// top or bottom row does nothing, as from 3 on a page of five.
INSTANTIATE_TEST_SUITE_P(
    Pages, RowMoveTest,
    ::testing::Values(
        // Five icons, rows of three.
        MoveCase{5, Action::MoveUp, 1, 4}, MoveCase{5, Action::MoveUp, 2, 4},  // 5 clamped
        MoveCase{5, Action::MoveUp, 3, 3}, MoveCase{5, Action::MoveDown, 4, 1},
        MoveCase{5, Action::MoveDown, 2, 2}, MoveCase{6, Action::MoveUp, 2, 5},
        MoveCase{6, Action::MoveDown, 3, 0},
        // Three and four icons, rows of two.
        MoveCase{3, Action::MoveUp, 0, 2}, MoveCase{3, Action::MoveUp, 1, 2},  // 3 clamped
        MoveCase{4, Action::MoveUp, 1, 3}, MoveCase{4, Action::MoveDown, 2, 0},
        MoveCase{4, Action::MoveDown, 1, 1},
        // Two icons: a single row.
        MoveCase{2, Action::MoveUp, 0, 0}, MoveCase{2, Action::MoveDown, 1, 1}));

TEST(MoveTest, UpAndDownDoNothingOutsideThePage) {
  SceneState state;
  state.page_count = 5;
  state.page_selection = 1;
  FakeBrowser browser;
  // Only PageFlyIn and ChooseSave take row moves, and the selection stays put in every other
  // stage.
  for (Stage stage :
       {Stage::MediaFlyIn, Stage::ChooseMedium, Stage::SaveFlyIn, Stage::SaveOpened}) {
    state.stage = stage;
    MoveUp(state);
    EXPECT_EQ(state.page_selection, 1);
  }
}

TEST(MoveTest, LeftAndRightStopAtTheEnds) {
  SceneState state;
  state.stage = Stage::ChooseMedium;
  state.media.resize(2);
  // At either end the selection stays where it is rather than wrapping round.
  MoveLeft(state);
  EXPECT_EQ(state.selected_medium, 0);
  MoveRight(state);
  MoveRight(state);
  EXPECT_EQ(state.selected_medium, 1);

  state.stage = Stage::ChooseSave;
  state.page_count = 3;
  MoveRight(state);
  MoveRight(state);
  MoveRight(state);
  EXPECT_EQ(state.page_selection, 2);
  EXPECT_EQ(state.selected_medium, 1);  // the media are left alone on the page
  MoveLeft(state);
  EXPECT_EQ(state.page_selection, 1);
}

TEST(MoveTest, NoMediaNoMove) {
  SceneState state;
  state.stage = Stage::ChooseMedium;
  MoveRight(state);
  EXPECT_EQ(state.selected_medium, 0);
}

struct OpenCase {
  std::uint8_t code;
  MediumKind kind;
  bool ps1_buttons;
};

class OpenMediumTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenMediumTest, EnterOnAMediumCataloguesItAndFliesItsPageIn) {
  const OpenCase& c = GetParam();
  SceneState state;
  state.stage = Stage::ChooseMedium;
  // The medium at index 0 has a code that names no kind, so opening the expected kind shows that
  // Enter uses the selected medium.
  const std::vector<std::uint8_t> codes = {9, c.code};
  state.media.resize(2);
  state.media[0].code = codes[0];
  state.media[1].code = codes[1];
  state.selected_medium = 1;
  FakeBrowser browser;

  EXPECT_EQ(Enter(state, browser), HostRequests{HostRequest::Restart});
  EXPECT_EQ(browser.opened, std::vector<MediumKind>{c.kind});
  EXPECT_EQ(state.chosen_medium_kind, c.kind);
  EXPECT_EQ(state.stage, Stage::PageFlyIn);
  // A PS1 card shows its own buttons in place of the format and image buttons, and the other kinds
  // show the reverse.
  EXPECT_EQ(state.panels.ps1_card_buttons, c.ps1_buttons);
  EXPECT_EQ(state.panels.card_format_buttons, !c.ps1_buttons);
  EXPECT_EQ(state.panels.card_image_buttons, !c.ps1_buttons);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OpenMediumTest,
                         ::testing::Values(OpenCase{1, MediumKind::Ps2Card, false},
                                           OpenCase{2, MediumKind::Ps1Card, true},
                                           OpenCase{3, MediumKind::SmartMedia, false}));

TEST(EnterTest, OnlyAKnownMediumInStageOneOpens) {
  FakeBrowser browser;
  SceneState state;
  state.media.resize(1);
  state.media[0].code = 1;
  state.stage = Stage::MediaFlyIn;  // still flying in
  EXPECT_TRUE(Enter(state, browser).empty());
  state.stage = Stage::ChooseMedium;
  state.media[0].code = 9;  // a code detection does not name
  EXPECT_TRUE(Enter(state, browser).empty());
  state.media.clear();
  // With no media there is nothing to select. None of the three refusals opens anything or moves
  // the stage off ChooseMedium.
  EXPECT_TRUE(Enter(state, browser).empty());
  EXPECT_TRUE(browser.opened.empty());
  EXPECT_EQ(state.stage, Stage::ChooseMedium);
}

TEST(EnterTest, EnterOnAnIconChoosesPageStartPlusSelection) {
  FakeBrowser browser;
  browser.SetSavers(13);
  browser.summary.page_start = 6;
  SceneState state;
  state.stage = Stage::ChooseSave;
  state.page_count = 6;
  state.page_selection = 4;

  EXPECT_EQ(Enter(state, browser), HostRequests{HostRequest::Restart});
  // The browser gets the entry number across the whole list, page start 6 + selection 4 = 10, not
  // the place on the page.
  EXPECT_EQ(browser.chosen, std::vector<std::int32_t>{10});
  EXPECT_EQ(state.stage, Stage::SaveFlyIn);
}

TEST(EnterTest, EnterOnAnEmptyPageDoesNothing) {
  FakeBrowser browser;
  SceneState state;
  state.stage = Stage::ChooseSave;
  // With no icons on the page, Enter chooses nothing and keeps the stage.
  EXPECT_TRUE(Enter(state, browser).empty());
  EXPECT_TRUE(browser.chosen.empty());
  EXPECT_EQ(state.stage, Stage::ChooseSave);
}

TEST(ReturnTest, BackFromTheListToTheMediaAndFromTheSaveToThePage) {
  SceneState state;
  state.media.resize(1);
  state.stage = Stage::ChooseSave;
  state.panels.saver_list_panel = true;
  // Each Return hides the panel of the stage it leaves and restarts the fly-in one stage back.
  EXPECT_EQ(Return(state), HostRequests{HostRequest::Restart});
  EXPECT_EQ(state.stage, Stage::MediaFlyIn);
  EXPECT_FALSE(state.panels.saver_list_panel);

  state.stage = Stage::SaveOpened;
  state.page_count = 2;
  state.panels.saver_panel = true;
  EXPECT_EQ(Return(state), HostRequests{HostRequest::Restart});
  EXPECT_EQ(state.stage, Stage::PageFlyIn);
  EXPECT_FALSE(state.panels.saver_panel);
}

TEST(ReturnTest, OtherStagesStay) {
  // Stages still flying in, and the medium row, have nothing to return from.
  for (Stage stage : {Stage::MediaFlyIn, Stage::ChooseMedium, Stage::PageFlyIn, Stage::SaveFlyIn}) {
    SceneState state;
    state.media.resize(1);
    state.page_count = 1;
    state.stage = stage;
    EXPECT_TRUE(Return(state).empty());
    EXPECT_EQ(state.stage, stage);
  }
}

TEST(CardSideTest, ScanFliesTheNewMediaInAndTakesTheOldCardsButtonsAway) {
  SceneState state;
  state.stage = Stage::SaveOpened;
  // selected_medium 1 would point past the single medium found, so the scan is expected to reset
  // it to 0.
  state.selected_medium = 1;
  state.panels.saver_panel = true;
  state.panels.saver_list_panel = true;
  const std::vector<std::uint8_t> codes = {3};

  EXPECT_EQ(ShowDetectedMedia(state, codes), HostRequests{HostRequest::Restart});
  EXPECT_EQ(state.stage, Stage::MediaFlyIn);
  ASSERT_EQ(state.media.size(), 1u);
  EXPECT_EQ(state.selected_medium, 0);
  EXPECT_FALSE(state.panels.saver_panel);
  EXPECT_FALSE(state.panels.saver_list_panel);
}

TEST(CardSideTest, RebuiltListFliesInAgainAndMovedPageStartsAtItsFirstIcon) {
  SceneState state;
  state.stage = Stage::SaveOpened;
  state.panels.saver_panel = true;
  EXPECT_EQ(ShowRebuiltList(state), HostRequests{HostRequest::Restart});
  EXPECT_EQ(state.stage, Stage::PageFlyIn);
  EXPECT_FALSE(state.panels.saver_panel);

  state.stage = Stage::ChooseSave;
  state.page_selection = 4;
  // A moved page does not fly in again: the stage stays ChooseSave and the highlight returns to
  // the first icon.
  EXPECT_EQ(ShowMovedPage(state), HostRequests{HostRequest::Restart});
  EXPECT_EQ(state.stage, Stage::ChooseSave);
  EXPECT_EQ(state.page_selection, 0);
}

}  // namespace
}  // namespace tq::scene
