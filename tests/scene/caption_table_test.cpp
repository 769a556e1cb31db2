#include "core/scene/caption_table.h"

#include <gtest/gtest.h>

#include <string>

#include "core/scene/info_text.h"

namespace tq::scene {
namespace {

TEST(CaptionScrambleTest, StoredLinesAreReversedAndXoredWith5A) {
  // "Hi!" reversed is "!iH"; 0x21 ^ 0x5A = 0x7B, 0x69 ^ 0x5A = 0x33, 0x48 ^ 0x5A = 0x12.
  EXPECT_EQ(UnscrambleCaption("\x7B\x33\x12"), "Hi!");
  EXPECT_EQ(ScrambleCaption("Hi!"), "\x7B\x33\x12");
  // 'Z' scrambles to a zero byte, which must survive as part of the line.
  const std::string with_zero = ScrambleCaption("ZAP");
  EXPECT_EQ(with_zero, std::string("\x0A\x1B\x00", 3));
  EXPECT_EQ(UnscrambleCaption(with_zero), "ZAP");
}

TEST(CaptionTableTest, EveryLineIsReadableAndFitsAcrossTheScene) {
  const CaptionTable table;
  // Drawn from x = 4 at 8 pixels a character in a panel 348 pixels wide.
  const std::size_t fits = (kOutputPanelWidth - 4) / kTextCharacterWidth;
  for (int n = 1; n <= kCaptionCount; ++n) {
    const std::string& line = table.Entry(n);
    EXPECT_FALSE(line.empty()) << "entry " << n;
    EXPECT_LE(line.size(), fits) << "entry " << n << ": " << line;
    for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "entry " << n << ": " << line;
    EXPECT_NE(line.front(), ' ');
    EXPECT_NE(line.back(), ' ');
    for (int other = 1; other < n; ++other) EXPECT_NE(line, table.Entry(other));
  }
}

// The captions and the information text share the panel's top rows: no caption may run into the
// medium name or the free space, on any medium, with the widest free-space figure a card gives.
TEST(CaptionTableTest, CaptionsEndBeforeTheInformationTextBesideThem) {
  const CaptionTable table;
  constexpr int kLineHeight = 16;
  struct Medium {
    MediumKind kind;
    std::uint64_t page_record_bytes;  // of the largest card of the kind
  };
  const Medium media[] = {{MediumKind::Ps2Card, 16384u * 528u},
                          {MediumKind::Ps1Card, 0},
                          {MediumKind::SmartMedia, 262144u * 528u}};
  for (const Medium& medium : media) {
    for (const Stage stage : {Stage::ChooseMedium, Stage::ChooseSave, Stage::SaveOpened}) {
      InfoTextInputs in;
      in.stage = stage;
      in.media_count = 1;
      in.selected_medium_kind = medium.kind;
      in.ps1_card_chosen = medium.kind == MediumKind::Ps1Card;
      in.savers = SaverListSummary{1, 0, 0, 0};
      in.card_page_record_bytes = medium.page_record_bytes;
      in.saver = SaverDetails{};
      for (const TextLine& info : DescribeInfoText(in)) {
        for (int k = 1; k <= kCaptionCount; ++k) {
          for (const TextLine& caption : table.LinesShown(k)) {
            if (caption.y + kLineHeight <= info.y || info.y + kLineHeight <= caption.y) continue;
            const int caption_end = caption.x + kTextCharacterWidth * static_cast<int>(caption.text.size());
            EXPECT_LE(caption_end + kTextCharacterWidth, info.x)
                << "\"" << caption.text << "\" runs into \"" << info.text << "\" (stage "
                << static_cast<int>(stage) << ")";
          }
        }
      }
    }
  }
}

TEST(CaptionTableTest, TwoLinesShownTheSecondWrappingToTheFirstEntry) {
  const CaptionTable table;
  const Rgb grey{0xC0, 0xC0, 0xC0};
  const auto lines = table.LinesShown(12);
  EXPECT_EQ(lines[0], (TextLine{table.Entry(12), grey, 4, 4, Charset::Ansi}));
  EXPECT_EQ(lines[1], (TextLine{table.Entry(1), grey, 4, 24, Charset::Ansi}));
  EXPECT_EQ(table.LinesShown(3)[1].text, table.Entry(4));
}

}  // namespace
}  // namespace tq::scene
