/*
 * Checks the built-in icon. MakeBuiltinIconPicture produces a 70 x 19, 24-bit, bottom-up bitmap.
 * ReadBuiltinIcon copies such a picture upright into rows 54 to 72 of the 128 x 128 slot texture,
 * fills the rest with the picture's top-right pixel, and builds one flat box. The helpers index
 * the file bytes directly: 54 header bytes, then rows of 212 bytes (70 three-byte pixels plus 2
 * padding), bottom row first, each pixel stored blue, green, red.
 */
#include "core/scene/icon_builtin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "core/scene/icon_texture.h"

namespace tq::scene {
namespace {

// The picture's pixel at (x, row counted from the top), decoded here from the bottom-up file.
Rgb PicturePixel(const std::vector<std::uint8_t>& file, int x, int row) {
  // Top-down row 0 is file row 18. For row 0, x 69 this gives 54 + 18 * 212 + 207 = 4077.
  const std::size_t at =
      54 + static_cast<std::size_t>(18 - row) * 212 + static_cast<std::size_t>(x) * 3;
  return Rgb{file[at + 2], file[at + 1], file[at]};
}

// A picture whose every pixel tells where it came from.
std::vector<std::uint8_t> LabelledPicture() {
  // Sized to the whole file so the header bytes stay 0; only the pixel bytes are written.
  std::vector<std::uint8_t> file(kBuiltinPictureBytes, 0);
  for (int file_row = 0; file_row < 19; ++file_row) {
    for (int x = 0; x < 70; ++x) {
      const std::size_t at =
          54 + static_cast<std::size_t>(file_row) * 212 + static_cast<std::size_t>(x) * 3;
      file[at] = 7;                                        // blue
      file[at + 1] = static_cast<std::uint8_t>(file_row);  // green
      file[at + 2] = static_cast<std::uint8_t>(x);         // red
    }
  }
  return file;
}

TEST(BuiltinPictureTest, IsABottomUpTwentyFourBitBitmapOfSeventyByNineteen) {
  const auto file = MakeBuiltinIconPicture();
  // 4082 = 54 header bytes + 19 rows * 212 bytes; the 4028 at offset 34 counts the pixel bytes
  // alone.
  ASSERT_EQ(file.size(), 4082u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(LoadLe32(file.data() + 2), 4082u);
  EXPECT_EQ(LoadLe32(file.data() + 10), 54u);
  EXPECT_EQ(LoadLe32(file.data() + 18), 70u);
  EXPECT_EQ(LoadLe32(file.data() + 22), 19u);
  EXPECT_EQ(LoadLe16(file.data() + 28), 24u);
  EXPECT_EQ(LoadLe32(file.data() + 34), 4028u);
  for (int row = 0; row < 19; ++row) {
    // Bytes 210 and 211 of each row pad the 210 pixel bytes up to a multiple of four.
    EXPECT_EQ(file[54 + row * 212 + 210], 0) << "padding of file row " << row;
    EXPECT_EQ(file[54 + row * 212 + 211], 0) << "padding of file row " << row;
  }
  // A badge: more than one colour, and a plain corner for the fill around it.
  std::set<std::tuple<int, int, int>> colours;
  for (int row = 0; row < 19; ++row) {
    for (int x = 0; x < 70; ++x) {
      const Rgb p = PicturePixel(file, x, row);
      colours.insert({p.red, p.green, p.blue});
    }
  }
  EXPECT_GE(colours.size(), 3u);
  EXPECT_EQ(PicturePixel(file, 69, 0), PicturePixel(file, 0, 0));
}

TEST(BuiltinIconTest, PictureStandsUprightAtRowFiftyFourInTheTopRightPixelsColour) {
  const auto picture = LabelledPicture();
  IconSlot slot;
  ASSERT_TRUE(ReadBuiltinIcon(picture, slot, {}));
  // Picture row 0 is file row 18 and x is 69, so the labels give red 69, green 18, blue 7.
  const Rgb top_right{69, 18, 7};
  EXPECT_EQ(TexelAt(slot.texture, 0, 0), top_right);
  EXPECT_EQ(TexelAt(slot.texture, 127, 127), top_right);
  EXPECT_EQ(TexelAt(slot.texture, 70, 60), top_right);
  // Rows 53 and 73 lie just above and just below the 19 picture rows that start at 54.
  EXPECT_EQ(TexelAt(slot.texture, 0, 53), top_right);
  EXPECT_EQ(TexelAt(slot.texture, 0, 73), top_right);
  for (int row = 0; row < 19; ++row) {
    for (int x = 0; x < 70; ++x) {
      // Green holds the file row, which is 18 minus the top-down row.
      ASSERT_EQ(TexelAt(slot.texture, x, 54 + row),
                (Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(18 - row), 7}))
          << "picture pixel " << x << "," << row;
    }
  }
}

TEST(BuiltinIconTest, GeneratedPictureReadsBack) {
  const auto picture = MakeBuiltinIconPicture();
  IconSlot slot;
  ASSERT_TRUE(ReadBuiltinIcon(picture, slot, {}));
  const Rgb fill = PicturePixel(picture, 69, 0);
  // (100, 10) lies to the right of and above the picture, so it holds the fill.
  EXPECT_EQ(TexelAt(slot.texture, 100, 10), fill);
  for (int row = 0; row < 19; ++row) {
    for (int x = 0; x < 70; ++x) {
      ASSERT_EQ(TexelAt(slot.texture, x, 54 + row), PicturePixel(picture, x, row));
    }
  }
}

TEST(BuiltinIconTest, OneFlatCardShapedBox) {
  IconSlot slot;
  // The box is placed at (2, -2, 0.5): x spans 2 ± 1.3 and z spans 0.5 ± 0.15, while y runs from
  // -1.8 to 2.0.
  ASSERT_TRUE(ReadBuiltinIcon(MakeBuiltinIconPicture(), slot, {2.0f, -2.0f, 0.5f}));
  EXPECT_TRUE(slot.loaded);
  EXPECT_EQ(slot.shape_count, 1u);
  EXPECT_EQ(slot.vertex_count, 36u);
  const auto v = slot.ShapeVertices(0);
  ASSERT_EQ(v.size(), 36u);
  auto [min_x, max_x] =
      std::minmax_element(v.begin(), v.end(), [](auto& a, auto& b) { return a.x < b.x; });
  auto [min_y, max_y] =
      std::minmax_element(v.begin(), v.end(), [](auto& a, auto& b) { return a.y < b.y; });
  auto [min_z, max_z] =
      std::minmax_element(v.begin(), v.end(), [](auto& a, auto& b) { return a.z < b.z; });
  EXPECT_FLOAT_EQ(min_x->x, 0.7f);
  EXPECT_FLOAT_EQ(max_x->x, 3.3f);
  EXPECT_NEAR(min_y->y, -1.8f, 1e-5);
  EXPECT_NEAR(max_y->y, 2.0f, 1e-5);
  EXPECT_FLOAT_EQ(min_z->z, 0.35f);
  EXPECT_FLOAT_EQ(max_z->z, 0.65f);
  for (const IconVertex& vertex : v) {
    // Every vertex takes one of two u values (0 or 0.55) and one of two v values (0.1 or 0.9).
    EXPECT_TRUE(vertex.tu == 0.0f || vertex.tu == 0.55f);
    EXPECT_TRUE(vertex.tv == 0.1f || vertex.tv == 0.9f);
  }
}

TEST(BuiltinIconTest, ShortPictureIsRefusedAndLeavesTheSlotEmpty) {
  IconSlot slot;
  // A good picture is loaded first, so the failed read has to clear a filled slot.
  ASSERT_TRUE(ReadBuiltinIcon(MakeBuiltinIconPicture(), slot, {}));
  auto picture = MakeBuiltinIconPicture();
  picture.resize(4028);  // a picture without its last 54 bytes
  const IconStatus status = ReadBuiltinIcon(picture, slot, {});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.code(), IconError::TooShort);
  EXPECT_FALSE(slot.loaded);
  EXPECT_EQ(slot.vertex_count, 0u);
  EXPECT_TRUE(
      std::all_of(slot.texture.begin(), slot.texture.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace tq::scene
