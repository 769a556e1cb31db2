/*
 * Checks ReadPs1Icon on PC copies of PS1 saves that Ps1Copy builds byte by byte. The cases cover
 * which 16-pixel frame each of three texture places shows for a given display flag, that texels
 * outside those places are cleared, the three nested boxes set up around a position, and the
 * shortest copy each flag accepts. FrameShownAt reads the texture back and names the frame by
 * matching every pixel against the palette colours, so the tests never depend on how texels are
 * stored. A refused read is expected to leave the slot empty, even after an earlier good one.
 */
#include "core/scene/icon_ps1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "core/scene/icon_conversions.h"
#include "core/scene/icon_texture.h"
#include "tests/scene/icon_test_files.h"

namespace tq::scene {
namespace {

// Palette entry i: a distinct colour for each index.
std::uint16_t PaletteWord(int i) {
  // The three 5-bit fields stay in range for i from 0 to 15 (at most 16, 15 and 30), and the
  // lowest field, i + 1, alone keeps the words distinct; i = 0 gives 0x01E1.
  return static_cast<std::uint16_t>((i + 1) | ((15 - i) << 5) | ((i * 2) << 10));
}

// Frame f's pixel (px, py) uses palette index (px + 3 py + 5 f) & 15, so frames, columns and nibble
// order all show.
int PixelIndex(int frame, int px, int py) { return (px + 3 * py + 5 * frame) & 15; }

// The card file starts at byte 512, after the copy header, and 'S' 'C' are its first two bytes.
// Writes go into a buffer of at least 1024 bytes so all three frames always fit. The final resize
// then cuts the copy to size, which is how the short copies are made; the default of 2560 holds
// everything.
std::vector<std::uint8_t> Ps1Copy(std::uint8_t display_flag, std::size_t size = 512 + 2048) {
  std::vector<std::uint8_t> copy(std::max<std::size_t>(size, 1024), 0);
  copy[512] = 'S';
  copy[513] = 'C';
  copy[kPs1DisplayFlagOffset] = display_flag;
  for (int i = 0; i < 16; ++i) StoreLe16(copy.data() + kPs1PaletteOffset + 2 * i, PaletteWord(i));
  for (int f = 0; f < 3; ++f) {
    for (int py = 0; py < 16; ++py) {
      for (int b = 0; b < 8; ++b) {
        // Each frame is 128 bytes: 16 rows of 8 bytes, two 4-bit palette indices per byte, with
        // the even column in the low nibble. For example, frame 1, row 1, byte 1 packs PixelIndex
        // 10 low and 11 high.
        copy[kPs1FirstFrameOffset + 128 * f + 8 * py + b] = static_cast<std::uint8_t>(
            PixelIndex(f, 2 * b, py) | (PixelIndex(f, 2 * b + 1, py) << 4));
      }
    }
  }
  copy.resize(size);
  return copy;
}

// Which frame the place at texel origin (ox, oy) shows, or -1 if it matches none exactly.
int FrameShownAt(const IconSlot& slot, int ox, int oy) {
  // Each icon pixel is expected as a 2x2 block of texels, so a frame fills 32x32 texels from (ox,
  // oy); d walks the block, d % 2 across and d / 2 down. Frames are tried in order and the first
  // full match wins.
  for (int f = 0; f < 3; ++f) {
    bool all = true;
    for (int py = 0; py < 16 && all; ++py) {
      for (int px = 0; px < 16 && all; ++px) {
        const Rgb expected = Texel16ToRgb(PaletteWord(PixelIndex(f, px, py)));
        for (int d = 0; d < 4; ++d) {
          all = all && TexelAt(slot.texture, ox + 2 * px + d % 2, oy + 2 * py + d / 2) == expected;
        }
      }
    }
    if (all) return f;
  }
  return -1;
}

// One display flag and the frame expected at each place. The cases show places past the frames a
// flag gives repeating the last frame: 0x12 shows frame 1 twice, 0x10 shows frame 0 everywhere,
// and 0x1F and 0x07 show all three.
struct FlagCase {
  std::uint8_t flag;
  std::array<int, 3> frames_shown;  // at (0, 0), (64, 0), (0, 64)
};

class Ps1FramesTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(Ps1FramesTest, EachPlaceShowsItsFrameOrTheLastOneThereIs) {
  IconSlot slot;
  ASSERT_TRUE(ReadPs1Icon(Ps1Copy(GetParam().flag), slot, {}));
  EXPECT_EQ(FrameShownAt(slot, 0, 0), GetParam().frames_shown[0]);
  EXPECT_EQ(FrameShownAt(slot, 64, 0), GetParam().frames_shown[1]);
  EXPECT_EQ(FrameShownAt(slot, 0, 64), GetParam().frames_shown[2]);
}

INSTANTIATE_TEST_SUITE_P(Flags, Ps1FramesTest,
                         ::testing::Values(FlagCase{0x11, {0, 0, 0}}, FlagCase{0x12, {0, 1, 1}},
                                           FlagCase{0x13, {0, 1, 2}}, FlagCase{0x10, {0, 0, 0}},
                                           FlagCase{0x1F, {0, 1, 2}}, FlagCase{0x07, {0, 1, 2}}));

TEST(Ps1IconTest, UnpaintedTexelsAreBlackEvenAfterAnotherIcon) {
  IconSlot slot;
  // Filling the texture with 0xAB first stands for a previous icon. The checks at (32, 0), just
  // right of the first place, and in the unused lower-right quarter pass only if the read clears
  // texels it does not paint.
  slot.texture.assign(slot.texture.size(), 0xAB);
  ASSERT_TRUE(ReadPs1Icon(Ps1Copy(0x13), slot, {}));
  EXPECT_EQ(TexelAt(slot.texture, 32, 0), (Rgb{}));
  EXPECT_EQ(TexelAt(slot.texture, 100, 100), (Rgb{}));
  EXPECT_EQ(TexelAt(slot.texture, 127, 127), (Rgb{}));
}

struct Extent {
  // Mins start at the largest float and maxes at its negative, so the first vertex sets both. The
  // later fields copy min_x and max_x, which works because members are initialized in declaration
  // order.
  float min_x = std::numeric_limits<float>::max(), max_x = -std::numeric_limits<float>::max();
  float min_y = min_x, max_y = max_x, min_z = min_x, max_z = max_x;
  float min_tu = min_x, max_tu = max_x, min_tv = min_x, max_tv = max_x;
};

Extent Measure(std::span<const IconVertex> vertices) {
  Extent e;
  for (const IconVertex& v : vertices) {
    e.min_x = std::min(e.min_x, v.x), e.max_x = std::max(e.max_x, v.x);
    e.min_y = std::min(e.min_y, v.y), e.max_y = std::max(e.max_y, v.y);
    e.min_z = std::min(e.min_z, v.z), e.max_z = std::max(e.max_z, v.z);
    e.min_tu = std::min(e.min_tu, v.tu), e.max_tu = std::max(e.max_tu, v.tu);
    e.min_tv = std::min(e.min_tv, v.tv), e.max_tv = std::max(e.max_tv, v.tv);
  }
  return e;
}

TEST(Ps1IconTest, ThreeNestedBoxesAboveThePositionEachShowingOneFramePlace) {
  IconSlot slot;
  // With position (4, -2, 1), every box is centred at (4, -0.5, 1), 1.5 above the position in y,
  // with half sizes 1, 0.95 and 0.9. Each shape's texture coordinates span 0.25 of the texture, 32
  // of 128 texels, starting at its frame's place; 64 texels is 0.5.
  ASSERT_TRUE(ReadPs1Icon(Ps1Copy(0x13), slot, {4.0f, -2.0f, 1.0f}));
  EXPECT_TRUE(slot.loaded);
  EXPECT_EQ(slot.shape_count, 3u);
  EXPECT_EQ(slot.vertex_count, 36u);
  EXPECT_EQ(slot.current_shape, 0u);
  const std::array<float, 3> halves = {1.0f, 0.95f, 0.9f};
  const std::array<std::pair<float, float>, 3> tex_origin = {
      {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}}};
  for (std::uint32_t s = 0; s < 3; ++s) {
    const Extent e = Measure(slot.ShapeVertices(s));
    const float h = halves[s];
    EXPECT_FLOAT_EQ(e.min_x, 4.0f - h) << "shape " << s;
    EXPECT_FLOAT_EQ(e.max_x, 4.0f + h) << "shape " << s;
    EXPECT_FLOAT_EQ(e.min_y, -0.5f - h) << "shape " << s;
    EXPECT_FLOAT_EQ(e.max_y, -0.5f + h) << "shape " << s;
    EXPECT_FLOAT_EQ(e.min_z, 1.0f - h) << "shape " << s;
    EXPECT_FLOAT_EQ(e.max_z, 1.0f + h) << "shape " << s;
    EXPECT_FLOAT_EQ(e.min_tu, tex_origin[s].first);
    EXPECT_FLOAT_EQ(e.max_tu, tex_origin[s].first + 0.25f);
    EXPECT_FLOAT_EQ(e.min_tv, tex_origin[s].second);
    EXPECT_FLOAT_EQ(e.max_tv, tex_origin[s].second + 0.25f);
  }
}

struct ShortCase {
  std::uint8_t flag;
  std::size_t size;
  bool accepted;
};

class Ps1ShortCopyTest : public ::testing::TestWithParam<ShortCase> {};

TEST_P(Ps1ShortCopyTest, CopyMustHoldTheFramesItsFlagAnnounces) {
  IconSlot slot;
  // Loading a good icon first means the checks below see whether a refused read really empties the
  // slot, rather than finding it already empty.
  ASSERT_TRUE(ReadPs1Icon(Ps1Copy(0x13), slot, {}));
  const std::vector<std::uint8_t> copy = Ps1Copy(GetParam().flag, GetParam().size);
  const IconStatus status = ReadPs1Icon(copy, slot, {});
  EXPECT_EQ(status.ok(), GetParam().accepted);
  if (!status) {
    EXPECT_EQ(status.code(), IconError::TooShort);
    EXPECT_FALSE(slot.loaded);
    EXPECT_EQ(slot.shape_count, 0u);
    EXPECT_TRUE(std::all_of(slot.texture.begin(), slot.texture.end(),
                            [](std::uint8_t b) { return b == 0; }));
  }
}

// Each announced frame adds 128 bytes, so the shortest accepted copy is 768 bytes for one frame,
// 896 for two and 1024 for three, and one byte less is refused. At 514 bytes the copy ends right
// after the 'S' 'C' bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, Ps1ShortCopyTest,
                         ::testing::Values(ShortCase{0x11, 0, false}, ShortCase{0x11, 514, false},
                                           ShortCase{0x11, 700, false}, ShortCase{0x11, 767, false},
                                           ShortCase{0x11, 768, true}, ShortCase{0x12, 895, false},
                                           ShortCase{0x12, 896, true}, ShortCase{0x13, 1023, false},
                                           ShortCase{0x13, 1024, true}));

}  // namespace
}  // namespace tq::scene
