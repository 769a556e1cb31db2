/*
 * Checks the text helpers behind the info panel: free and used kilobytes, the page line, reading
 * and formatting a save's modified time from a directory entry, and DescribeInfoText, which turns
 * InfoTextInputs into positioned, coloured TextLines for each stage. PageInputs builds one PS2
 * card list state that later tests vary field by field. The expected lines spell out their
 * positions as arithmetic from the panel edge and the text length. DescribedEntryNumber picks
 * which save those lines describe.
 */
#include "core/scene/info_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace tq::scene {
namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kCyan{0, 255, 255};

struct FreeCase {
  const char* what;
  bool ps1;
  std::uint64_t page_record_bytes;
  std::uint32_t total_size;
  std::int64_t kilobytes;
};

class FreeSpaceTest : public ::testing::TestWithParam<FreeCase> {};

TEST_P(FreeSpaceTest, KilobytesFree) {
  const FreeCase& c = GetParam();
  EXPECT_EQ(FreeKilobytes(c.ps1, c.page_record_bytes, c.total_size), c.kilobytes) << c.what;
}

// On the 8 MB card, 1 MB used takes exactly 1024 off 7997, and a single byte takes a whole
// kilobyte. With no size known the result is -195, the amount by which 7997 falls short of 8192.
// The PS1 cases start at 120 and lose 16 for 16384 bytes. For 130000 bytes, 122880 - 130000 =
// -7120 bytes would floor to -7 but gives -6, so the cases fit a division that truncates toward
// zero.
INSTANTIATE_TEST_SUITE_P(
    Cards, FreeSpaceTest,
    ::testing::Values(FreeCase{"empty 8 MB card", false, 16384u * 528u, 0, 7997},
                      FreeCase{"8 MB card, 1 MB used", false, 16384u * 528u, 1048576, 6973},
                      FreeCase{"a partial kilobyte is not free", false, 16384u * 528u, 1, 7996},
                      FreeCase{"empty PS1 card", true, 0, 0, 120},
                      FreeCase{"PS1 card, two blocks used", true, 0, 16384, 104},
                      // Over-full counts go below zero rather than wrapping round.
                      FreeCase{"PS1 card counted over full", true, 0, 130000, -6},
                      FreeCase{"no card size known", false, 0, 0, -195}));

struct SizeCase {
  std::uint32_t bytes;
  std::int64_t kilobytes;
};

class SizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeTest, RoundsUpFromSixTenths) {
  EXPECT_EQ(SizeKilobytes(GetParam().bytes), GetParam().kilobytes) << GetParam().bytes;
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeTest,
                         ::testing::Values(SizeCase{0, 0}, SizeCase{614, 0}, SizeCase{615, 1},
                                           SizeCase{1024, 1}, SizeCase{1536, 1}, SizeCase{1638, 1},
                                           SizeCase{1639, 2}, SizeCase{8 * 1024 * 1024, 8192}));

struct PageCase {
  int page_start;
  int count;
  const char* text;
};

class PageLineTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageLineTest, PageOfPages) {
  EXPECT_EQ(PageLineText(GetParam().page_start, GetParam().count), GetParam().text);
}

// The cases fit six icons per page: start 12 of 13 is page 12 / 6 + 1 = 3 of ceil(13 / 6) = 3.
INSTANTIATE_TEST_SUITE_P(Lists, PageLineTest,
                         ::testing::Values(PageCase{12, 13, "Page 3 of 3"},
                                           PageCase{0, 13, "Page 1 of 3"},
                                           PageCase{0, 6, "Page 1 of 1"},
                                           PageCase{6, 7, "Page 2 of 2"}));

TEST(TimeStampTest, ReadFromTheEntryAndPaddedWithSpaces) {
  // Bytes 25 to 31 carry seconds, minutes, hours, day, month and a little-endian year. Byte 24
  // holds 0xEE so that reading it into the stamp would show in the result.
  std::array<std::uint8_t, 32> entry{};
  entry[24] = 0xEE;  // not part of the time
  entry[25] = 1;     // seconds
  entry[26] = 3;     // minutes
  entry[27] = 9;     // hours
  entry[28] = 7;     // day
  entry[29] = 5;     // month
  entry[30] = 0xD3;  // 2003, low byte first
  entry[31] = 0x07;
  const auto stamp = ModifiedTimeFromEntryHead(entry);
  ASSERT_TRUE(stamp.has_value());
  EXPECT_EQ(*stamp, (SaveTimeStamp{1, 3, 9, 7, 5, 2003}));
  // Each field below the year is padded to two characters with a space, not a zero.
  EXPECT_EQ(FormatTimeStamp(*stamp), "2003/ 5/ 7  9: 3: 1");
  EXPECT_EQ(FormatTimeStamp(SaveTimeStamp{59, 59, 23, 31, 12, 2024}), "2024/12/31 23:59:59");

  // A head one byte short, missing the year's high byte, gives no stamp.
  EXPECT_FALSE(ModifiedTimeFromEntryHead(Bytes(entry).first(31)).has_value());
}

InfoTextInputs PageInputs() {
  InfoTextInputs in;
  in.stage = Stage::ChooseSave;
  in.media_count = 1;
  in.selected_medium_kind = MediumKind::Ps2Card;
  // 13 savers, the page starting at entry 12, entry 0 chosen and 1048576 bytes used on an 8 MB
  // card, which gives 6973K free.
  in.savers = SaverListSummary{13, 12, 0, 1048576};
  in.card_page_record_bytes = 16384u * 528u;
  SaverDetails saver;
  saver.title = "\x83\x51\x81\x5B\x83\x80";  // Shift-JIS, passed on as it is
  saver.code = "BESLES-12345";
  in.saver = saver;
  return in;
}

TEST(InfoTextTest, PageLinesSayWhereHowMuchAndWhich) {
  const std::vector<TextLine> lines = DescribeInfoText(PageInputs());
  // Right-aligned lines start at 348, less 8 per character, less a margin; e.g. 15 characters with
  // a margin of 20 give 208. Header lines go down from y 8 in steps of 20, and footer lines go up
  // from 281 - 24. The last field limits width: 340 for the title, and 238 for the code, which
  // then ends one 8-wide character before the page line at x 250.
  const std::vector<TextLine> expected = {
      {"PS2 MEMORY CARD", kGreen, 348 - 8 * 15 - 20, 8, Charset::Ansi},
      {"6973K bytes Free", kWhite, 348 - 8 * 16 - 10, 28, Charset::Ansi},
      {"13 savers", kWhite, 348 - 8 * 9 - 10, 48, Charset::Ansi},
      // The title may take the whole line; the code ends a character before the page number.
      {"\x83\x51\x81\x5B\x83\x80", kYellow, 4, 281 - 44, Charset::ShiftJis, 340},
      {"CODE: BESLES-12345", kYellow, 4, 281 - 24, Charset::ShiftJis, 250 - 8 - 4},
      {"Page 3 of 3", kCyan, 348 - 8 * 11 - 10, 281 - 24, Charset::Ansi},
  };
  EXPECT_EQ(lines, expected);
}

TEST(InfoTextTest, SaveLinesOfAPs2SaveAndAPs1Save) {
  InfoTextInputs in = PageInputs();
  in.stage = Stage::SaveOpened;
  // 1639 bytes shows as 2K by SizeKilobytes' rounding. Without a page line, the code may take the
  // full 340.
  in.saver->size = 1639;
  in.saver->modified = SaveTimeStamp{1, 3, 9, 7, 5, 2003};
  const std::vector<TextLine> expected = {
      {"PS2 MEMORY CARD", kGreen, 348 - 8 * 15 - 20, 8, Charset::Ansi},
      {"\x83\x51\x81\x5B\x83\x80", kYellow, 4, 281 - 84, Charset::ShiftJis, 340},
      {"CODE: BESLES-12345", kYellow, 4, 281 - 64, Charset::ShiftJis, 340},
      {"Update Time 2003/ 5/ 7  9: 3: 1", kWhite, 4, 281 - 44, Charset::Ansi},
      {"Size 2K bytes", kWhite, 4, 281 - 24, Charset::Ansi},
  };
  EXPECT_EQ(DescribeInfoText(in), expected);

  // With the PS1 card chosen, the header names the PS1 card, and the time shows dashes even though
  // a stamp is set.
  in.ps1_card_chosen = true;
  in.selected_medium_kind = MediumKind::Ps1Card;
  const std::vector<TextLine> ps1 = DescribeInfoText(in);
  ASSERT_EQ(ps1.size(), 5u);
  EXPECT_EQ(ps1[0].text, "PS1 MEMORY CARD");
  EXPECT_EQ(ps1[3].text, "Update Time ----/--/-- --:--:--");
}

TEST(InfoTextTest, NoDataInTheMiddleWhenThereIsNothingToChoose) {
  const TextLine no_data{"NO DATA", kWhite, 174 - 44, 140 - 7, Charset::Ansi};

  InfoTextInputs empty_list = PageInputs();
  empty_list.savers.count = 0;
  EXPECT_EQ(DescribeInfoText(empty_list), std::vector<TextLine>{no_data});

  InfoTextInputs no_media;
  no_media.stage = Stage::ChooseMedium;
  EXPECT_EQ(DescribeInfoText(no_media), std::vector<TextLine>{no_data});

  // A save opened, then the list rebuilt without it.
  InfoTextInputs gone = PageInputs();
  gone.stage = Stage::SaveOpened;
  gone.saver.reset();
  EXPECT_EQ(DescribeInfoText(gone), std::vector<TextLine>{no_data});
}

TEST(InfoTextTest, MediumNameWhileChoosingAndNothingWhileFlying) {
  InfoTextInputs in;
  in.stage = Stage::ChooseMedium;
  in.media_count = 2;
  in.selected_medium_kind = MediumKind::SmartMedia;
  // While a medium is being chosen its name is yellow; once a list is open, as in PageInputs, it
  // is green.
  EXPECT_EQ(DescribeInfoText(in), (std::vector<TextLine>{{"SMART MEDIA(TM) CARD", kYellow,
                                                          348 - 8 * 20 - 20, 8, Charset::Ansi}}));
  // No text is drawn at all during any fly-in stage.
  for (Stage stage : {Stage::MediaFlyIn, Stage::PageFlyIn, Stage::SaveFlyIn}) {
    InfoTextInputs flying = PageInputs();
    flying.stage = stage;
    EXPECT_TRUE(DescribeInfoText(flying).empty());
  }
}

TEST(InfoTextTest, DescribedEntryIsTheHighlightedOneOnThePageAndTheChosenOneWhenOpen) {
  SceneState state;
  state.stage = Stage::ChooseSave;
  // Numbers count from one: on the page the entry is page_start 6 + selection 2 + 1 = 9, and with
  // a save opened it is the chosen entry 4 + 1 = 5.
  state.page_selection = 2;
  const SaverListSummary list{13, 6, 4, 0};
  EXPECT_EQ(DescribedEntryNumber(state, list), 9);
  state.stage = Stage::SaveOpened;
  EXPECT_EQ(DescribedEntryNumber(state, list), 5);
}

}  // namespace
}  // namespace tq::scene
