// The session as the main window drives it: opening a medium, the page window, LOAD_SAVER before a
// card is catalogued, a card that cannot be read, and the scene's view of the list.

#include <gtest/gtest.h>

#include "core/saves/session_media_browser.h"
#include "core/scene/info_text.h"
#include "tests/saves/saver_session_fixture.h"

namespace tq::saves::testing {
namespace {

using ::tq::testing::DialogEvent;
using ::tq::testing::DialogKind;

// Builds a saver whose icon.sys gives the title "TITLE-" plus its name and the icon file "_SCE8",
// plus a DATA file whose length (100 + seed) and pattern both follow the seed, so that no two
// savers are alike.
SaverContents SaverWithIcon(const std::string& name, std::uint8_t seed) {
  SaverContents contents;
  contents.name = name;
  contents.files = {{"icon.sys", IconSysBytes("TITLE-" + name, "_SCE8")},
                {"DATA", ps2fs::fstest::Pattern(100u + seed, seed)}};
  return contents;
}

// Puts two savers on the card. The scan must report the PS2 card first, and opening that card
// lists both savers with titles read from icon.sys and shows no Inform dialog.
TEST_F(SaverSessionTest, ScanFindsTheCardAndOpeningItListsItsSavers) {
  PutSaver(SaverWithIcon("BESLES-00001", 1));
  PutSaver(SaverWithIcon("BESLES-00002", 2));
  auto detected = session_.Scan();
  ASSERT_TRUE(detected.ok()) << detected.message();
  ASSERT_FALSE(detected->empty());
  EXPECT_EQ(detected->front(), link::DetectedCard::PS2);

  ASSERT_TRUE(session_.OpenMedium(link::DetectedCard::PS2)) << dialogs_.Transcript();
  EXPECT_EQ(SaverNames(), (std::vector<std::string>{"BESLES-00001", "BESLES-00002"}));
  EXPECT_EQ(session_.saverList().Count, 2);
  EXPECT_EQ(session_.saverList().entries[1].Title, "TITLE-BESLES-00002");
  EXPECT_TRUE(dialogs_.Informs().empty()) << dialogs_.Transcript();
}

// One row of the page table: the saver count, the PREV/NEXT pair on the first page, whether NEXT
// moves, the pair after NEXT, and the page line shown after it.
struct PageCase {
  const char* name;
  int savers;
  scene::PageButtons first_page;
  bool next_moves;
  scene::PageButtons second_page;  // after NEXT (unchanged when it did not move)
  const char* page_line_after_next;
};

class PageWindow : public SaverSessionTest, public ::testing::WithParamInterface<PageCase> {};

// A page holds six savers. With seven, NEXT moves PageStart from 0 to 6 and the line reads "Page 2
// of 2". With five or six, NEXT fails and PageStart stays 0.
TEST_P(PageWindow, PrevAndNextFollowTheListLength) {
  const PageCase& c = GetParam();
  for (int i = 0; i < c.savers; ++i) PutSaver(SaverWithIcon("SAVE" + std::to_string(i), static_cast<std::uint8_t>(i)));
  OpenCard();
  ASSERT_EQ(session_.saverList().Count, c.savers);
  EXPECT_EQ(session_.PageButtons(), c.first_page);
  EXPECT_FALSE(session_.PrevPage()) << "PREV on page 1 changes nothing";
  EXPECT_EQ(session_.saverList().PageStart, 0);

  // The choice is set mid-page so that the check two lines down shows a page move puts the choice
  // on the new page's first saver.
  session_.SetChosenIndex(3);
  EXPECT_EQ(session_.NextPage(), c.next_moves);
  EXPECT_EQ(session_.saverList().PageStart, c.next_moves ? 6 : 0);
  EXPECT_EQ(session_.ChosenIndex(), session_.saverList().PageStart);
  EXPECT_EQ(session_.PageButtons(), c.second_page);
  // The summary read through the browser drives the page line, so this checks that the scene's
  // view agrees with the session's list.
  const SessionMediaBrowser browser(session_);
  const auto summary = browser.SaverSummary();
  EXPECT_EQ(scene::PageLineText(summary.page_start, summary.count), c.page_line_after_next);

  // NEXT on the last page changes nothing; PREV returns to the first page.
  EXPECT_FALSE(session_.NextPage());
  // PREV is only checked when NEXT moved, because only then is there an earlier page. It must
  // bring both PageStart and the choice back to 0.
  if (c.next_moves) {
    EXPECT_TRUE(session_.PrevPage());
    EXPECT_EQ(session_.saverList().PageStart, 0);
    EXPECT_EQ(session_.ChosenIndex(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Savers, PageWindow,
    ::testing::Values(PageCase{"Five", 5, {false, false}, false, {false, false}, "Page 1 of 1"},
                      PageCase{"Six", 6, {false, false}, false, {false, false}, "Page 1 of 1"},
                      PageCase{"Seven", 7, {false, true}, true, {true, false}, "Page 2 of 2"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets up the list by hand, with no card. From PageStart 18, PREV steps back six to 12, where 20
// savers still leave a page both before and after. From 6 it reaches 0.
TEST_F(SaverSessionTest, PrevFromALaterPageGoesBackOnePage) {
  auto& list = session_.saverList();
  list.Count = 20;
  list.entries.resize(20);
  list.PageStart = 18;
  EXPECT_TRUE(session_.PrevPage());
  EXPECT_EQ(list.PageStart, 12);
  EXPECT_EQ(session_.PageButtons(), (scene::PageButtons{true, true}));
  list.PageStart = 6;
  EXPECT_TRUE(session_.PrevPage());
  EXPECT_EQ(list.PageStart, 0);
}

// With no card catalogued, LOAD_SAVER beeps and then informs "file not opened", in that order.
TEST_F(SaverSessionTest, LoadSaverBeforeAnyCardIsCataloguedSaysFileNotOpened) {
  session_.LoadSaver();
  const std::vector<DialogEvent> expected = {{DialogKind::Beep, ""}, {DialogKind::Inform, "file not opened"}};
  EXPECT_EQ(dialogs_.events(), expected);
}

TEST_F(SaverSessionTest, CardThatCannotBeReadLeavesNothingOfTheCardBefore) {
  PutSaver(SaverWithIcon("BESLES-00001", 1));
  OpenCard();
  ASSERT_EQ(session_.saverList().Count, 1);
  // The counter is read after the first card opens, so that only the rebuild caused by the failed
  // open is counted.
  const int rebuilt_before = lists_rebuilt_;

  // Another card, never formatted, in the port.
  bench_.InsertErasedPs2Card();
  EXPECT_FALSE(session_.OpenMedium(link::DetectedCard::PS2));
  const std::vector<DialogEvent> expected = {{DialogKind::Beep, ""}, {DialogKind::Inform, "Cannot Connect to PS."}};
  EXPECT_EQ(dialogs_.events(), expected);
  EXPECT_EQ(session_.saverList().Count, 0);
  EXPECT_TRUE(session_.catalog().CatalogList().empty());
  EXPECT_FALSE(session_.catalog().HasNodes());
  EXPECT_EQ(lists_rebuilt_, rebuilt_before + 1) << "the scene must drop the old card's icons";

  // The operations then have nothing to act on.
  dialogs_.ClearEvents();
  session_.Backup();
  session_.Delete();
  session_.Edit();
  EXPECT_TRUE(dialogs_.events().empty()) << dialogs_.Transcript();
  session_.LoadSaver();
  EXPECT_EQ(dialogs_.Informs(), std::vector<std::string>{"file not opened"});
}

TEST_F(SaverSessionTest, SceneSeesEachSaverWithItsCodeAndTime) {
  PutSaver(SaverWithIcon("BESLES-00001", 1));
  OpenCard();
  SessionMediaBrowser browser(session_);
  // Savers are numbered from 1 here: Saver(1) is entries[0], and 0 and 2 are out of range for a
  // one-saver card.
  const auto saver = browser.Saver(1);
  ASSERT_TRUE(saver.has_value());
  EXPECT_EQ(saver->code, "BESLES-00001");
  EXPECT_EQ(saver->title, "TITLE-BESLES-00001");
  // The icon file is the work folder joined with the icon name that icon.sys gives.
  EXPECT_EQ(saver->icon_file, bench_.workFolder().string() + "/_SCE8");
  EXPECT_EQ(saver->size, session_.saverList().entries[0].Size);
  // The save file's directory header carries 2025-08-09 10:11:12 as its modified time.
  ASSERT_TRUE(saver->modified.has_value());
  // SaveTimeStamp lists its fields from seconds up to the year.
  EXPECT_EQ(*saver->modified, (scene::SaveTimeStamp{12, 11, 10, 9, 8, 2025}));
  EXPECT_FALSE(browser.Saver(0).has_value());
  EXPECT_FALSE(browser.Saver(2).has_value());
  // 16384 pages of 528 bytes each.
  EXPECT_EQ(browser.CardPageRecordBytes(), 16384u * 528u);
  browser.SetChosenIndex(0);
  EXPECT_EQ(browser.SaverSummary().chosen_index, 0);
}

TEST_F(SaverSessionTest, ResetWithTheLinkUpAsksNothing) {
  session_.Reset();
  EXPECT_TRUE(dialogs_.events().empty()) << dialogs_.Transcript();
}

}  // namespace
}  // namespace tq::saves::testing
