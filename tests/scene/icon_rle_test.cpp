#include "core/scene/icon_rle.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/scene/icon_conversions.h"
#include "core/scene/icon_slot.h"
#include "core/scene/icon_texture.h"
#include "tests/scene/icon_test_files.h"

namespace tq::scene {
namespace {

using testing::Words;

constexpr std::uint16_t kRed = 0x001F;
constexpr std::uint16_t kGreen = 0x03E0;
constexpr std::uint16_t kBlue = 0x7C00;
constexpr Rgb kBlack{};

Rgb TexelNumber(const std::vector<std::uint8_t>& texture, int n) {
  return TexelAt(texture, n % 128, n / 128);
}

class RunLengthTest : public ::testing::Test {
 protected:
  IconStatus Decode(const std::vector<std::uint16_t>& words) {
    stream = Words(words);
    return DecodeRunLengthTexture(stream, texture);
  }

  std::vector<std::uint8_t> stream;
  std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(kIconTextureBytes, 0);
};

TEST_F(RunLengthTest, RepeatAndLiteralRunsFillRowsFromTheTopLeft) {
  ASSERT_TRUE(Decode({3, kRed, 0xFFFE, kGreen, kBlue, 126, kGreen}));
  EXPECT_EQ(TexelNumber(texture, 0), Texel16ToRgb(kRed));
  EXPECT_EQ(TexelNumber(texture, 2), Texel16ToRgb(kRed));
  EXPECT_EQ(TexelNumber(texture, 3), Texel16ToRgb(kGreen));
  EXPECT_EQ(TexelNumber(texture, 4), Texel16ToRgb(kBlue));
  EXPECT_EQ(TexelNumber(texture, 5), Texel16ToRgb(kGreen));
  EXPECT_EQ(TexelAt(texture, 2, 1), Texel16ToRgb(kGreen));  // the run wraps into row 1
  EXPECT_EQ(TexelAt(texture, 3, 1), kBlack);                // words ran out: the rest stays black
}

// 0x8003 announces 65536 - 0x8003 = 32765 literal texels, not 3: the words after it are all texels,
// and only those that fit in the image are written.
TEST_F(RunLengthTest, HighCodeAnnouncesSixtyFiveThousandFiveHundredThirtySixMinusCodeLiterals) {
  std::vector<std::uint16_t> words = {10, kRed, 0x8003};
  for (int i = 0; i < 16374; ++i) words.push_back(i % 2 ? kGreen : kBlue);
  ASSERT_TRUE(Decode(words));
  EXPECT_EQ(TexelNumber(texture, 9), Texel16ToRgb(kRed));
  EXPECT_EQ(TexelNumber(texture, 10), Texel16ToRgb(kBlue));
  EXPECT_EQ(TexelNumber(texture, 11), Texel16ToRgb(kGreen));
  EXPECT_EQ(TexelNumber(texture, 13), Texel16ToRgb(kGreen));  // a 3-texel run would end at 12
  EXPECT_EQ(TexelNumber(texture, 16383), Texel16ToRgb(kGreen));
}

TEST_F(RunLengthTest, RunsLongerThanTheImageStopAtItsLastTexel) {
  // 0x7FFF repeats, then a literal run whose words lie beyond the full image.
  ASSERT_TRUE(Decode({0x7FFF, kBlue, 0xFFFF, kRed}));
  EXPECT_EQ(TexelNumber(texture, 0), Texel16ToRgb(kBlue));
  EXPECT_EQ(TexelNumber(texture, 16383), Texel16ToRgb(kBlue));
}

TEST_F(RunLengthTest, WordsAfterAFullImageAreNotRead) {
  // The image is full after the first run; the broken run that follows is never looked at.
  ASSERT_TRUE(Decode({16384, kGreen, 0xFFF0}));
  EXPECT_EQ(TexelNumber(texture, 16383), Texel16ToRgb(kGreen));
}

TEST_F(RunLengthTest, OddTrailingByteIsIgnored) {
  stream = Words({2, kRed});
  stream.push_back(0xFF);
  ASSERT_TRUE(DecodeRunLengthTexture(stream, texture));
  EXPECT_EQ(TexelNumber(texture, 1), Texel16ToRgb(kRed));
  EXPECT_EQ(TexelNumber(texture, 2), kBlack);
}

TEST_F(RunLengthTest, LiteralRunPastTheDataIsRefused) {
  const IconStatus status = Decode({1, kRed, 0xFFFC, kGreen, kBlue});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.code(), IconError::CorruptTexture);
  EXPECT_EQ(status.message(),
            "its compressed texture is damaged: the run at byte 4 of the texture data needs 4 more "
            "texel(s) but the data ends after 2");
}

TEST_F(RunLengthTest, RepeatCodeWithoutItsTexelIsRefused) {
  const IconStatus status = Decode({1, kRed, 5});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.code(), IconError::CorruptTexture);
}

TEST_F(RunLengthTest, EmptyStreamLeavesTheTextureAlone) {
  ASSERT_TRUE(Decode({}));
  EXPECT_EQ(TexelNumber(texture, 0), kBlack);
}

}  // namespace
}  // namespace tq::scene
