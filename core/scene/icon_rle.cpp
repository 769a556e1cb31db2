/*
 * Decodes a run-length texture stream into the slot texture, one code word at a time, advancing a
 * word cursor and a texel cursor together. Decoding stops with success when either the texture is
 * full or the words run out. A run whose data words lie past the stream's end fails with
 * CorruptTexture.
 */
#include "core/scene/icon_rle.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "core/scene/icon_conversions.h"
#include "core/scene/icon_slot.h"
#include "core/scene/icon_texture.h"

namespace tq::scene {
namespace {

constexpr std::size_t kTexels = static_cast<std::size_t>(kIconTextureSide) * kIconTextureSide;

// The byte offset reported is twice the index of the code word.
Failure<IconError> RunPastEnd(std::size_t code_word, std::size_t needed, std::size_t left) {
  return Fail(IconError::CorruptTexture,
              "its compressed texture is damaged: the run at byte " +
                  std::to_string(code_word * 2) + " of the texture data needs " +
                  std::to_string(needed) + " more texel(s) but the data ends after " +
                  std::to_string(left));
}

}  // namespace

IconStatus DecodeRunLengthTexture(Bytes stream, std::span<std::uint8_t> texture) {
  // A trailing odd byte is ignored.
  const std::size_t words = stream.size() / 2;
  auto word_at = [&](std::size_t w) { return LoadLe16(stream.data() + 2 * w); };
  auto plot = [&](std::size_t texel, std::uint16_t value) {
    PlotTexel(texture, static_cast<int>(texel % kIconTextureSide),
              static_cast<int>(texel / kIconTextureSide), Texel16ToRgb(value));
  };

  std::size_t next_word = 0;
  std::size_t next_texel = 0;
  while (next_texel < kTexels && next_word < words) {
    const std::size_t code_word = next_word;
    const std::uint16_t code = word_at(next_word++);
    const std::size_t room = kTexels - next_texel;
    const std::size_t left = words - next_word;
    if (code & 0x8000) {
      // Code 0xFFFD gives 3 literal texels; the count is clipped to the room left, so the check
      // below needs only the clipped count.
      const std::size_t count = std::min<std::size_t>(0x10000u - code, room);
      // The check comes before plotting, but earlier runs have already been painted.
      if (left < count) return RunPastEnd(code_word, count, left);
      for (std::size_t i = 0; i < count; ++i) plot(next_texel++, word_at(next_word++));
    } else {
      if (left < 1) return RunPastEnd(code_word, 1, left);
      const std::uint16_t value = word_at(next_word++);
      // Code 0 still consumes its value word and plots nothing.
      const std::size_t count = std::min<std::size_t>(code, room);
      for (std::size_t i = 0; i < count; ++i) plot(next_texel++, value);
    }
  }
  return IconStatus::Ok();
}

}  // namespace tq::scene
