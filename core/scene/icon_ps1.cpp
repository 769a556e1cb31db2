/*
 * Reads a PS1 save's icon from its PC copy into a slot. It checks that the copy reaches the
 * display flag and every frame the flag announces, and refuses the copy otherwise. It then reads
 * the 16-colour palette and paints three frames into the texture at twice their size. Last, it
 * builds one nested box per shape, each textured with the quarter that holds its frame.
 */
#include "core/scene/icon_ps1.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/scene/icon_box.h"
#include "core/scene/icon_conversions.h"
#include "core/scene/icon_texture.h"

namespace tq::scene {
namespace {

// Top-left texel of each painted frame; a doubled 16-pixel frame covers 32 texels, so the three
// places do not overlap.
struct FramePlace {
  int texel_x, texel_y;
};
constexpr std::array<FramePlace, kPs1MaxFrames> kFramePlaces = {{{0, 0}, {64, 0}, {0, 64}}};

// The rect's fractions are of the 128-texel side: 0.25 is the 32 texels of one frame and 0.5 is
// texel 64, matching the frame places.
struct Ps1Box {
  float half;
  TexRect rect;
};
// Each box shows the frame drawn at the matching place above.
constexpr std::array<Ps1Box, kPs1MaxFrames> kBoxes = {{
    {1.0f, {0.0f, 0.25f, 0.0f, 0.25f}},
    {0.95f, {0.5f, 0.75f, 0.0f, 0.25f}},
    {0.9f, {0.0f, 0.25f, 0.5f, 0.75f}},
}};
constexpr float kBoxLift = 1.5f;

void DrawFrame(Bytes frame, const std::array<Rgb, 16>& palette, FramePlace place,
               std::span<std::uint8_t> texture) {
  for (int py = 0; py < kPs1FrameSide; ++py) {
    for (int px = 0; px < kPs1FrameSide; ++px) {
      // Two pixels share a byte, so a row is 8 bytes; pixel (5, 3) reads byte 3 * 8 + 2 = 26 and,
      // being odd, its high nibble.
      const std::uint8_t pair = frame[static_cast<std::size_t>(py * kPs1FrameSide / 2 + px / 2)];
      const int index = (px % 2 == 0) ? (pair & 0x0F) : (pair >> 4);
      const Rgb colour = palette[static_cast<std::size_t>(index)];
      // Each pixel becomes a 2 x 2 block of texels.
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          PlotTexel(texture, place.texel_x + 2 * px + dx, place.texel_y + 2 * py + dy, colour);
        }
      }
    }
  }
}

}  // namespace

IconStatus ReadPs1Icon(Bytes copy, IconSlot& slot, IconPosition position) {
  if (copy.size() <= kPs1DisplayFlagOffset) {
    ClearIconSlot(slot);
    return Fail(IconError::TooShort, "the PS1 icon copy is " + std::to_string(copy.size()) +
                                         " bytes long and ends before the save's header frame");
  }
  // A flag byte of 0x17 gives 7, capped to 3.
  const int frames = std::min<int>(copy[kPs1DisplayFlagOffset] & 0x0F, kPs1MaxFrames);
  // Frame 0 is always drawn, so even a zero count needs one frame: 640 + 128 = 768 bytes, or 1024
  // for three frames.
  const std::size_t needed =
      kPs1FirstFrameOffset + kPs1FrameBytes * static_cast<std::size_t>(std::max(frames, 1));
  if (copy.size() < needed) {
    ClearIconSlot(slot);
    return Fail(IconError::TooShort, "the PS1 icon copy is " + std::to_string(copy.size()) +
                                         " bytes long but its " +
                                         std::to_string(std::max(frames, 1)) +
                                         " icon frame(s) end at byte " + std::to_string(needed));
  }

  // The texture is blackened here, so painting must come after this call.
  PrepareIconSlot(slot, position, kPs1MaxFrames, kBoxVertices);
  slot.texture_kind = IconTextureKind::Ps1Frames;
  std::array<Rgb, 16> palette;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = Texel16ToRgb(LoadLe16(copy.data() + kPs1PaletteOffset + 2 * i));
  }
  // A save with fewer frames repeats its last frame in the remaining places.
  std::size_t source = 0;
  for (int f = 0; f < kPs1MaxFrames; ++f) {
    // With two frames, place 2 repeats frame 1; with none, every place shows frame 0.
    if (f < frames) source = static_cast<std::size_t>(f);
    DrawFrame(copy.subspan(kPs1FirstFrameOffset + kPs1FrameBytes * source, kPs1FrameBytes), palette,
              kFramePlaces[static_cast<std::size_t>(f)], slot.texture);
  }

  // The three boxes share one centre, 1.5 above the position; half sizes of 1.0, 0.95 and 0.9 nest
  // them.
  const IconPosition centre{position.x, position.y + kBoxLift, position.z};
  for (std::uint32_t s = 0; s < kPs1MaxFrames; ++s) {
    const Ps1Box& box = kBoxes[s];
    BuildIconBox(ShapeVerticesForWriting(slot, s), BoxShape{centre, box.half, box.half, box.half},
                 box.rect);
  }
  return IconStatus::Ok();
}

}  // namespace tq::scene
