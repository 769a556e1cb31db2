/*
 * Writes and reads the picture of the built-in icon, a 70 x 19 24-bit bitmap stored bottom row
 * first. MakeBuiltinIconPicture writes the header, fills the card colour, draws three scaled
 * glyphs and a stripe under them. ReadBuiltinIcon shapes the slot as a single flat box and copies
 * the picture into its texture. Both address pixels through PixelOffset, so the two agree on row
 * order and byte order.
 */
#include "core/scene/icon_builtin.h"

#include <array>
#include <cstring>
#include <string>

#include "core/scene/icon_box.h"
#include "core/scene/icon_texture.h"

namespace tq::scene {
namespace {

std::size_t PixelOffset(int x, int top_down_row) {
  // The rows are stored bottom first. Top row 0 is file row 18, at byte 54 + 18 * 212 = 3870.
  const auto file_row = static_cast<std::size_t>(kBuiltinPictureHeight - 1 - top_down_row);
  return kBuiltinPictureHeaderBytes + file_row * kBuiltinPictureRowBytes +
         static_cast<std::size_t>(x) * 3;
}

Rgb PixelAt(Bytes picture, int x, int top_down_row) {
  const std::size_t at = PixelOffset(x, top_down_row);
  // The file holds blue, green, red, so the bytes are read in reverse to fill an Rgb.
  return Rgb{picture[at + 2], picture[at + 1], picture[at]};
}

// A 5 x 7 pixel glyph, one string per row, '#' = ink.
using Glyph = std::array<const char*, 7>;
constexpr Glyph kGlyphP = {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."};
constexpr Glyph kGlyphS = {".####", "#....", "#....", ".###.", "....#", "....#", "####."};
constexpr Glyph kGlyph2 = {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"};
constexpr int kGlyphScale = 2;
// Each glyph is 10 pixels wide at scale 2, and 4 pixels of gap give an advance of 14.
constexpr int kGlyphAdvance = 5 * kGlyphScale + 4;
constexpr int kTextLeft = 16;
constexpr int kTextTop = 2;
constexpr int kStripeRow = 17;

constexpr Rgb kCardBlue{0x20, 0x30, 0x90};
constexpr Rgb kInkWhite{0xF0, 0xF0, 0xF0};
constexpr Rgb kStripeBlue{0x60, 0xA0, 0xF0};

void PutPixel(std::vector<std::uint8_t>& file, int x, int top_down_row, Rgb colour) {
  const std::size_t at = PixelOffset(x, top_down_row);
  file[at] = colour.blue;
  file[at + 1] = colour.green;
  file[at + 2] = colour.red;
}

void WriteHeader(std::vector<std::uint8_t>& file) {
  BuiltinPictureHeader header{};
  header.magic = {'B', 'M'};
  header.file_bytes = static_cast<std::uint32_t>(kBuiltinPictureBytes);
  header.pixel_offset = static_cast<std::uint32_t>(kBuiltinPictureHeaderBytes);
  header.info_bytes = 40;
  header.width = kBuiltinPictureWidth;
  header.height = kBuiltinPictureHeight;
  header.planes = 1;
  header.bits_per_pixel = 24;
  header.pixel_bytes = static_cast<std::uint32_t>(kBuiltinPicturePixelBytes);
  header.x_pixels_per_metre = 2835;
  header.y_pixels_per_metre = 2835;
  // The copy lays the struct's bytes straight over the file's first 54 bytes. The static_assert on
  // its size is what keeps those two lengths in step.
  std::memcpy(file.data(), &header, sizeof header);
}

}  // namespace

std::vector<std::uint8_t> MakeBuiltinIconPicture() {
  std::vector<std::uint8_t> file(kBuiltinPictureBytes, 0);
  WriteHeader(file);
  for (int row = 0; row < kBuiltinPictureHeight; ++row) {
    for (int x = 0; x < kBuiltinPictureWidth; ++x) PutPixel(file, x, row, kCardBlue);
  }
  const std::array<const Glyph*, 3> text = {&kGlyphP, &kGlyphS, &kGlyph2};
  for (std::size_t g = 0; g < text.size(); ++g) {
    const int left = kTextLeft + static_cast<int>(g) * kGlyphAdvance;
    for (int gy = 0; gy < 7; ++gy) {
      for (int gx = 0; gx < 5; ++gx) {
        if ((*text[g])[static_cast<std::size_t>(gy)][gx] != '#') continue;
        // Each ink pixel becomes a 2 x 2 block: d % 2 picks the column and d / 2 picks the row.
        for (int d = 0; d < kGlyphScale * kGlyphScale; ++d) {
          PutPixel(file, left + gx * kGlyphScale + d % kGlyphScale,
                   kTextTop + gy * kGlyphScale + d / kGlyphScale, kInkWhite);
        }
      }
    }
  }
  // The text ends after the third glyph's 10 pixels: 16 + 28 + 10 = 54. The stripe on row 17
  // therefore covers x from 16 to 53.
  const int text_right = kTextLeft + 2 * kGlyphAdvance + 5 * kGlyphScale;
  for (int x = kTextLeft; x < text_right; ++x) PutPixel(file, x, kStripeRow, kStripeBlue);
  return file;
}

IconStatus ReadBuiltinIcon(Bytes picture, IconSlot& slot, IconPosition position) {
  // Only the first 4082 bytes are used. A longer file is accepted and anything after them is
  // ignored.
  if (picture.size() < kBuiltinPictureBytes) {
    ClearIconSlot(slot);
    return Fail(IconError::TooShort,
                "the built-in icon picture is " + std::to_string(picture.size()) +
                    " bytes long; a 70 x 19 picture needs " + std::to_string(kBuiltinPictureBytes));
  }
  PrepareIconSlot(slot, position, 1, kBoxVertices);
  slot.texture_kind = IconTextureKind::Builtin;
  // The card stands 2.1 above the slot position and is thin in depth, at a half size of 0.15. Its
  // texture coordinates take the left 0.55 of the texture and 0.1 to 0.9 of its height.
  BuildIconBox(ShapeVerticesForWriting(slot, 0),
               BoxShape{{position.x, position.y + 2.1f, position.z}, 1.3f, 1.9f, 0.15f},
               TexRect{0.0f, 0.55f, 0.1f, 0.9f});

  // The texture band around the picture takes the colour of its top-right pixel, so the picture
  // looks like part of a plain card face.
  FillTexture(slot.texture, PixelAt(picture, kBuiltinPictureWidth - 1, 0));
  for (int row = 0; row < kBuiltinPictureHeight; ++row) {
    for (int x = 0; x < kBuiltinPictureWidth; ++x) {
      // The picture lands at texel columns 0 to 69 and rows 54 to 72, top row first.
      PlotTexel(slot.texture, x, kBuiltinPictureTexelRow + row, PixelAt(picture, x, row));
    }
  }
  return IconStatus::Ok();
}

}  // namespace tq::scene
