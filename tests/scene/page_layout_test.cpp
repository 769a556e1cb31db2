/*
 * Checks the page of save icons. PagePosition places up to six icons in rows of three, and
 * IconsOnPage counts how many entries a page shows from its start. LayoutPage and LoadSelectedIcon
 * read the icon copies the browser names into the state's slots. The layout tests use a fake
 * browser and real files in a temporary folder, and read back slot positions, shape counts and the
 * lowest shown vertex. A load that fails comes back as a problem without stopping the rest of the
 * page.
 */
#include "core/scene/page_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/scene/scene_test_browser.h"

namespace tq::scene {
namespace {

using testing::FakeBrowser;
using testing::TempFolder;

struct Place {
  float x, y, z;
};

struct LayoutCase {
  int icons;
  std::vector<Place> places;
};

class PagePositionTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PagePositionTest, IconsStandInRowsCentredOnTheScene) {
  const LayoutCase& c = GetParam();
  // Guards the table itself, because a case with too few places would index past its vector.
  ASSERT_EQ(static_cast<int>(c.places.size()), c.icons);
  for (int i = 0; i < c.icons; ++i) {
    const IconPosition p = PagePosition(i, c.icons);
    EXPECT_EQ(p.x, c.places[i].x) << "icon " << i << " of " << c.icons;
    EXPECT_EQ(p.y, c.places[i].y) << "icon " << i << " of " << c.icons;
    EXPECT_EQ(p.z, c.places[i].z) << "icon " << i << " of " << c.icons;
  }
}

// One icon sits at the origin, and two sit at +4 and -4 like the media. Three or more use rows at
// y = -6 and 2, filling the lower row first. From five icons on, the columns move to 7, -1 and -9
// and the page steps back to z = -4.
INSTANTIATE_TEST_SUITE_P(
    Pages, PagePositionTest,
    ::testing::Values(
        LayoutCase{1, {{0, 0, 0}}}, LayoutCase{2, {{4, 0, 0}, {-4, 0, 0}}},
        LayoutCase{3, {{4, -6, 0}, {-4, -6, 0}, {4, 2, 0}}},
        LayoutCase{5, {{7, -6, -4}, {-1, -6, -4}, {-9, -6, -4}, {7, 2, -4}, {-1, 2, -4}}},
        LayoutCase{
            6, {{7, -6, -4}, {-1, -6, -4}, {-9, -6, -4}, {7, 2, -4}, {-1, 2, -4}, {-9, 2, -4}}}));

struct CountCase {
  int page_start;
  int count;
  int icons;
};

class IconsOnPageTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(IconsOnPageTest, AtMostSixFromThePageStart) {
  const CountCase& c = GetParam();
  EXPECT_EQ(IconsOnPage(c.page_start, c.count), c.icons)
      << "page start " << c.page_start << ", " << c.count << " entries";
}

// Expected counts follow min(6, count - page_start). For example, 13 entries from start 6 would
// give 7, capped at 6, and 7 entries from start 6 give 1. A start past the count gives 0, never a
// negative number.
INSTANTIATE_TEST_SUITE_P(Lists, IconsOnPageTest,
                         ::testing::Values(CountCase{0, 0, 0}, CountCase{0, 1, 1},
                                           CountCase{0, 6, 6}, CountCase{0, 13, 6},
                                           CountCase{6, 7, 1}, CountCase{12, 13, 1},
                                           // A page start left behind by a shorter rebuilt list.
                                           CountCase{12, 5, 0}));

class LayoutPageTest : public ::testing::Test {
 protected:
  // Scans the shape currently shown. An empty shape leaves the 1e9 start value in place.
  float LowestY(const IconSlot& slot) {
    float lowest = 1e9f;
    for (const IconVertex& v : slot.CurrentShapeVertices()) lowest = std::min(lowest, v.y);
    return lowest;
  }

  TempFolder work;
  FakeBrowser browser;
  SceneState state;
};

TEST_F(LayoutPageTest, SevenEntriesFromPageStartSixShowOneIconInTheMiddle) {
  browser.SetSavers(7);
  testing::GiveIcons(browser, work);
  // Entry 7 of 7 from start 6 makes a single icon, so it takes the centre place.
  browser.summary.page_start = 6;
  // A selection past the page's single icon must be pulled back to 0.
  state.page_selection = 3;

  EXPECT_TRUE(LayoutPage(state, browser, work.path()).empty());

  EXPECT_EQ(state.page_count, 1);
  EXPECT_EQ(state.page_selection, 0);
  EXPECT_TRUE(state.slots[0].loaded);
  EXPECT_EQ(state.slots[0].position.x, 0.0f);
  // The PS1 box of half size 1 stands 1.5 above its slot: its bottom is at y = 0.5.
  EXPECT_FLOAT_EQ(LowestY(state.slots[0]), 0.5f);
}

TEST_F(LayoutPageTest, FivePagesIconsLoadIntoTheirSlotsInOrder) {
  browser.SetSavers(5);
  testing::GiveIcons(browser, work);
  EXPECT_TRUE(LayoutPage(state, browser, work.path()).empty());
  ASSERT_EQ(state.page_count, 5);
  for (int i = 0; i < 5; ++i) {
    const IconSlot& slot = state.slots[static_cast<std::size_t>(i)];
    // Each copy announces one frame but still yields three shapes.
    EXPECT_EQ(slot.shape_count, 3u) << "slot " << i;
    EXPECT_EQ(slot.position.x, PagePosition(i, 5).x) << "slot " << i;
    // Each shape's centre stands 1.5 above its slot with half size 1, so its bottom is at the
    // slot's y + 0.5.
    EXPECT_FLOAT_EQ(LowestY(slot), PagePosition(i, 5).y + 0.5f) << "slot " << i;
  }
}

TEST_F(LayoutPageTest, ASaveWithoutIconShowsNothingOfTheSaveLoadedThereBefore) {
  browser.SetSavers(2);
  testing::GiveIcons(browser, work);
  ASSERT_TRUE(LayoutPage(state, browser, work.path()).empty());
  // Precondition: slot 1 shows the earlier icon, so the later emptiness check proves that it was
  // cleared.
  ASSERT_FALSE(state.slots[1].CurrentShapeVertices().empty());

  // The list is rebuilt: the second save's icon.sys names a file the save does not hold.
  browser.savers[1].icon_file.clear();
  // A second layout with no icon file must drop the old shape while keeping the slot's place.
  EXPECT_TRUE(LayoutPage(state, browser, work.path()).empty());
  EXPECT_TRUE(state.slots[1].CurrentShapeVertices().empty());
  EXPECT_EQ(state.slots[1].position.x, -4.0f);  // still where the mouse and highlight look
}

TEST_F(LayoutPageTest, AnIconThatCannotBeReadIsReportedAndLeavesItsPlaceEmpty) {
  browser.SetSavers(6);
  testing::GiveIcons(browser, work);
  ASSERT_TRUE(LayoutPage(state, browser, work.path()).empty());

  // Slot 1 held an icon at (-1, -6, -4); now its copy is gone and the page has two icons.
  browser.SetSavers(2);
  // SetSavers clears every icon file, so save 1 gets a fresh copy, and save 2 names a file that
  // does not exist.
  browser.savers[0].icon_file = testing::WritePs1IconCopy(work, 0);
  browser.savers[1].icon_file = work.path() / "tmp" / "~lico-missing._";
  const std::vector<IconLoadProblem> problems = LayoutPage(state, browser, work.path());

  ASSERT_EQ(problems.size(), 1u);
  // Entries are numbered from 1, so slot 1 reports entry 2, and the message names the missing
  // file.
  EXPECT_EQ(problems[0].entry_number, 2);
  EXPECT_NE(problems[0].message.find("~lico-missing._"), std::string::npos);
  EXPECT_TRUE(state.slots[1].CurrentShapeVertices().empty());
  EXPECT_EQ(state.slots[1].position.x, -4.0f);
  // z = 0 shows that the two-icon layout replaced the six-icon one, even for the slot that failed.
  EXPECT_EQ(state.slots[1].position.z, 0.0f);
  EXPECT_EQ(state.page_count, 2);
}

TEST_F(LayoutPageTest, EmptyListLoadsNothing) {
  // A preset selection and saved version: an empty list must reset the selection and still raise
  // the content version.
  state.page_selection = 2;
  const std::uint64_t version = state.content_version;
  EXPECT_TRUE(LayoutPage(state, browser, work.path()).empty());
  EXPECT_EQ(state.page_count, 0);
  EXPECT_EQ(state.page_selection, 0);
  EXPECT_FALSE(state.slots[0].loaded);
  EXPECT_GT(state.content_version, version);
}

TEST_F(LayoutPageTest, SelectedIconIsTheChosenEntryInSlotZeroStandingLow) {
  // Only entry 8 has an icon, so a loaded slot shows that entry was the one read.
  browser.SetSavers(9);
  // The third argument is the frame count announced in the copy; the shape count stays 3.
  browser.savers[7].icon_file = testing::WritePs1IconCopy(work, 7, 3);
  // chosen_index is zero based, so index 7 reads entry 8, the only one with an icon.
  browser.summary.chosen_index = 7;

  EXPECT_TRUE(LoadSelectedIcon(state, browser, work.path()).empty());
  // The selected icon stands at y = -2, below the page rows.
  EXPECT_EQ(state.slots[0].position.y, -2.0f);
  EXPECT_FLOAT_EQ(LowestY(state.slots[0]), -1.5f);  // centre at -2 + 1.5
  EXPECT_EQ(state.slots[0].shape_count, 3u);

  browser.summary.chosen_index = 6;
  // Index 6 names a save with no icon, so nothing of entry 8 stays in the slot.
  EXPECT_TRUE(LoadSelectedIcon(state, browser, work.path()).empty());
  EXPECT_TRUE(state.slots[0].CurrentShapeVertices().empty());
}

}  // namespace
}  // namespace tq::scene
