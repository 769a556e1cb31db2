/*
 * Checks HitItem, which maps a panel pixel to the medium or page icon under it, and ClickScene,
 * which turns a hit into a highlight change or into a browser call plus a restart request. Pixels
 * are turned into a coarse grid centred on the panel, (174 - X) / 18 across. Item positions come
 * from the same helpers the scene uses. Only ChooseMedium and ChooseSave answer clicks.
 */
#include "core/scene/mouse_hit.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/scene/media_boxes.h"
#include "core/scene/page_layout.h"
#include "tests/scene/scene_test_browser.h"

namespace tq::scene {
namespace {

using testing::FakeBrowser;

// Media as they stand once choosing can begin: boxes built and the stage set past the fly-in.
SceneState MediaOnShow(std::vector<std::uint8_t> codes) {
  SceneState state;
  SetDetectedMedia(state, codes);
  BuildMediaBoxes(state);
  state.stage = Stage::ChooseMedium;
  return state;
}

// Places `icons` slots with PagePosition. Only page_count and slot positions matter to hits, so no
// icon is loaded.
SceneState PageOnShow(int icons) {
  SceneState state;
  state.stage = Stage::ChooseSave;
  state.page_count = icons;
  for (int i = 0; i < icons; ++i)
    state.slots[static_cast<std::size_t>(i)].position = PagePosition(i, icons);
  return state;
}

struct HitCase {
  const char* what;
  int x;
  int y;
  // An empty value means the point hits nothing.
  std::optional<int> item;
};

// The panel is 348 x 281, so the grid is centred on (174, 140).
class MediaHitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(MediaHitTest, TwoMedia) {
  const HitCase& c = GetParam();
  // Left card: (174 - 100) / 18 truncates to column 4, matching scene x = +4; the right card's
  // (174 - 250) / 18 gives -4.
  EXPECT_EQ(HitItem(MediaOnShow({1, 3}), {c.x, c.y}), c.item) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Points, MediaHitTest,
                         ::testing::Values(HitCase{"left card (scene x = +4)", 100, 140, 0},
                                           HitCase{"right card (scene x = -4)", 250, 140, 1},
                                           HitCase{"between the cards", 174, 140, std::nullopt},
                                           HitCase{"above the cards", 100, 80, std::nullopt},
                                           HitCase{"top edge of the left card", 100, 101, 0},
                                           HitCase{"just above it", 100, 100, std::nullopt}));

TEST(MediaHitTest, GridTruncatesTowardZero) {
  // One medium at x = 0 is hit for grid columns -1 to 1. X = 209 gives -35 / 18, which is -1 when
  // truncated (a hit) but -2 when floored (a miss).
  const SceneState one = MediaOnShow({2});
  // X = 209 is the last hit on the right; 210 gives -36 / 18 = -2, outside columns -1 to 1.
  EXPECT_EQ(HitItem(one, {209, 140}), 0);
  EXPECT_EQ(HitItem(one, {210, 140}), std::nullopt);
  // On the left, 139 gives 35 / 18, which truncates to 1 (a hit), while 138 gives exactly 2 (a
  // miss).
  EXPECT_EQ(HitItem(one, {139, 140}), 0);
  EXPECT_EQ(HitItem(one, {138, 140}), std::nullopt);
}

class PageHitTest : public ::testing::TestWithParam<HitCase> {};

// Bottom left: (174 - 48) / 18 = 7, and (140 - 200) / 14 truncates to -4, minus 2 gives -6, which
// is icon 0. Top row: 60 / 14 truncates to 4, minus 2 gives 2. Y = 140 gives -2, between the rows
// at -6 and 2.
TEST_P(PageHitTest, FiveIcons) {
  const HitCase& c = GetParam();
  EXPECT_EQ(HitItem(PageOnShow(5), {c.x, c.y}), c.item) << c.what;
}

// Icons at x = 7, -1, -9, 7, -1 and y = -6, -6, -6, 2, 2: grid column sx = (174 - X) / 18, grid
// row sy = (140 - Y) / 14 - 2.
INSTANTIATE_TEST_SUITE_P(
    Points, PageHitTest,
    ::testing::Values(HitCase{"bottom row, left", 48, 200, 0},
                      HitCase{"bottom row, middle", 192, 200, 1},
                      HitCase{"bottom row, right", 336, 200, 2},
                      HitCase{"top row, left", 48, 80, 3}, HitCase{"top row, middle", 192, 80, 4},
                      HitCase{"top row, right: no sixth icon", 336, 80, std::nullopt},
                      HitCase{"between the rows", 48, 140, std::nullopt}));

TEST(HitTest, OnlyTheChoosingStagesAnswerClicks) {
  SceneState media = MediaOnShow({1});
  SceneState page = PageOnShow(1);
  // The fly-ins and the opened save ignore the mouse, even at the panel centre where both fixtures
  // have an item.
  for (Stage stage : {Stage::MediaFlyIn, Stage::PageFlyIn, Stage::SaveFlyIn, Stage::SaveOpened}) {
    media.stage = stage;
    page.stage = stage;
    EXPECT_EQ(HitItem(media, {174, 140}), std::nullopt);
    EXPECT_EQ(HitItem(page, {174, 140}), std::nullopt);
  }
}

TEST(ClickTest, FirstClickHighlightsASecondOpens) {
  FakeBrowser browser;
  browser.SetSavers(5);
  SceneState state = PageOnShow(5);

  // The first click on icon 4 only moves the highlight: no request is made and the browser is not
  // called.
  EXPECT_TRUE(ClickScene(state, browser, {192, 80}).empty());
  EXPECT_EQ(state.page_selection, 4);
  EXPECT_EQ(state.stage, Stage::ChooseSave);

  // The same point again opens the save: the browser gets index 4 and the scene restarts into
  // SaveFlyIn.
  EXPECT_EQ(ClickScene(state, browser, {192, 80}), HostRequests{HostRequest::Restart});
  EXPECT_EQ(state.stage, Stage::SaveFlyIn);
  EXPECT_EQ(browser.chosen, std::vector<std::int32_t>{4});
}

TEST(ClickTest, ClickBesideEveryMediumChangesNothing) {
  FakeBrowser browser;
  SceneState state = MediaOnShow({1, 3});
  state.selected_medium = 1;
  // The centre lies between the cards at +4 and -4, so the preset highlight and stage stay as they
  // were.
  EXPECT_TRUE(ClickScene(state, browser, {174, 140}).empty());
  EXPECT_EQ(state.selected_medium, 1);
  EXPECT_EQ(state.stage, Stage::ChooseMedium);

  // A click on the already highlighted right card opens its medium at once and asks for a restart.
  EXPECT_EQ(ClickScene(state, browser, {250, 140}), HostRequests{HostRequest::Restart});
  EXPECT_EQ(browser.opened, std::vector<MediumKind>{MediumKind::SmartMedia});
}

}  // namespace
}  // namespace tq::scene
