#pragma once
// The built-in icon, shown for a save whose icon.sys names "_SCE8" (the console's own settings save
// carries no icon model): a flat card-shaped box showing a small picture kept in the working folder
// as "bin/ps2cfg.bin", a 70 x 19 24-bit bottom-up bitmap.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/common/bytes.h"
#include "core/scene/icon_error.h"
#include "core/scene/icon_slot.h"

namespace tq::scene {

inline constexpr const char* kBuiltinIconName = "_SCE8";
inline constexpr const char* kBuiltinPicturePath = "bin/ps2cfg.bin";  // in the working folder

inline constexpr int kBuiltinPictureWidth = 70;
inline constexpr int kBuiltinPictureHeight = 19;
inline constexpr std::size_t kBuiltinPictureHeaderBytes = 54;
// Three bytes (blue, green, red) per pixel, each row padded to a multiple of 4 bytes.
inline constexpr std::size_t kBuiltinPictureRowBytes = 212;
inline constexpr std::size_t kBuiltinPicturePixelBytes =
    kBuiltinPictureRowBytes * static_cast<std::size_t>(kBuiltinPictureHeight);  // 4028
inline constexpr std::size_t kBuiltinPictureBytes =
    kBuiltinPictureHeaderBytes + kBuiltinPicturePixelBytes;  // 4082
// The picture's top-left corner sits at this texel row, in the middle of the face's texture band.
inline constexpr int kBuiltinPictureTexelRow = 54;

// The bitmap file header and info header in front of the pixels. The reader skips it; it is written
// so that the picture also opens in ordinary image viewers.
struct BuiltinPictureHeader {
  std::array<std::uint8_t, 2> magic;  // 0x00: "BM"
  Le32 file_bytes;                    // 0x02
  Le32 reserved;                      // 0x06
  Le32 pixel_offset;                  // 0x0A: 54
  Le32 info_bytes;                    // 0x0E: 40
  LeS32 width;                        // 0x12: 70
  LeS32 height;                       // 0x16: 19, positive = bottom row first
  Le16 planes;                        // 0x1A: 1
  Le16 bits_per_pixel;                // 0x1C: 24
  Le32 compression;                   // 0x1E: 0 = none
  Le32 pixel_bytes;                   // 0x22: 4028
  LeS32 x_pixels_per_metre;           // 0x26
  LeS32 y_pixels_per_metre;           // 0x2A
  Le32 colours_used;                  // 0x2E
  Le32 colours_important;             // 0x32
};
static_assert(sizeof(BuiltinPictureHeader) == kBuiltinPictureHeaderBytes);

// The project's own picture for the built-in icon: a "PS2" badge in white on a deep blue card. The
// front ends write it to the working folder's "bin/ps2cfg.bin".
std::vector<std::uint8_t> MakeBuiltinIconPicture();

// Builds the built-in icon into the slot at the given scene position from the picture file's bytes.
// A picture shorter than its 70 x 19 pixels is refused and leaves the slot empty.
IconStatus ReadBuiltinIcon(Bytes picture, IconSlot& slot, IconPosition position);

}  // namespace tq::scene
