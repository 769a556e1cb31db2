/*
 * Pins the three value conversions used when reading icons: 16-bit coordinates negated and divided
 * by 4096, texture coordinates divided by 4095, and 16-bit texels split into three 5-bit channels.
 */
#include "core/scene/icon_conversions.h"

#include <gtest/gtest.h>

namespace tq::scene {
namespace {

struct CoordinateCase {
  std::uint16_t raw;
  float expected;
};

class IconCoordinateTest : public ::testing::TestWithParam<CoordinateCase> {};

TEST_P(IconCoordinateTest, NegatesAndScalesByFourThousandNinetySix) {
  EXPECT_FLOAT_EQ(IconCoordinate(GetParam().raw), GetParam().expected);
}

// 0xF000 is -4096 as a signed 16-bit value, so negating it gives 4096 and the result is 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, IconCoordinateTest,
    ::testing::Values(CoordinateCase{0x1000, -1.0f}, CoordinateCase{0xF000, 1.0f},
                      // The negation wraps in 16 bits, so the most negative value stays negative.
                      CoordinateCase{0x8000, -8.0f}, CoordinateCase{0x0000, 0.0f},
                      CoordinateCase{0x0001, -1.0f / 4096.0f},
                      CoordinateCase{0x7FFF, -32767.0f / 4096.0f},
                      CoordinateCase{0x8001, 32767.0f / 4096.0f}));

TEST(IconTexCoordTest, FarEdgeIsFourThousandNinetyFive) {
  EXPECT_FLOAT_EQ(IconTexCoord(4095), 1.0f);
  // 2048 / 4095 is about 0.50012, just over half, because 4095 rather than 4096 maps to 1.
  EXPECT_NEAR(IconTexCoord(2048), 0.50012, 0.00001);
  EXPECT_FLOAT_EQ(IconTexCoord(0), 0.0f);
  EXPECT_FLOAT_EQ(IconTexCoord(4096), 4096.0f / 4095.0f);
}

struct TexelCase {
  std::uint16_t texel;
  Rgb expected;
};

class Texel16Test : public ::testing::TestWithParam<TexelCase> {};

TEST_P(Texel16Test, FiveBitsPerChannelRedLowestTopBitIgnored) {
  EXPECT_EQ(Texel16ToRgb(GetParam().texel), GetParam().expected);
}

// Each 5-bit channel is shifted left by three, so 31 gives 248 and 1 gives 8; bit 15 (0x8000)
// contributes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Texel16Test,
    ::testing::Values(TexelCase{0x001F, {248, 0, 0}}, TexelCase{0x03E0, {0, 248, 0}},
                      TexelCase{0x7C00, {0, 0, 248}}, TexelCase{0x7FFF, {248, 248, 248}},
                      TexelCase{0x8000, {0, 0, 0}}, TexelCase{0xFFFF, {248, 248, 248}},
                      TexelCase{0x0421, {8, 8, 8}},
                      TexelCase{(3 << 10) | (2 << 5) | 1, {8, 16, 24}}));

}  // namespace
}  // namespace tq::scene
