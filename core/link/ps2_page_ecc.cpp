#include "core/link/ps2_page_ecc.h"

#include <bit>

namespace tq::link {
namespace {

std::uint8_t Parity(unsigned value) { return static_cast<std::uint8_t>(std::popcount(value) & 1); }

// Bits 0-2 and 4-6: parities of the byte's columns (alternating bits, pairs, nibbles, and their
// complements); a single flipped bit shows its bit number in them.
std::uint8_t ColumnMask(std::uint8_t b) {
  return static_cast<std::uint8_t>(Parity(b & 0x55u) | Parity(b & 0x33u) << 1 | Parity(b & 0x0Fu) << 2 |
                                   Parity(b & 0xAAu) << 4 | Parity(b & 0xCCu) << 5 | Parity(b & 0xF0u) << 6);
}

}  // namespace

std::array<std::uint8_t, 3> Ps2ChunkEcc(std::span<const std::uint8_t, kEccChunkBytes> chunk) {
  std::uint8_t column = 0;
  std::uint8_t line0 = 0;
  std::uint8_t line1 = 0;
  for (std::size_t i = 0; i < kEccChunkBytes; ++i) {
    const std::uint8_t b = chunk[i];
    column ^= ColumnMask(b);
    if (Parity(b)) {
      line1 ^= static_cast<std::uint8_t>(i);
      line0 ^= static_cast<std::uint8_t>(~i & 0x7F);
    }
  }
  return {static_cast<std::uint8_t>(~column & 0x77), static_cast<std::uint8_t>(~line0 & 0x7F),
          static_cast<std::uint8_t>(~line1 & 0x7F)};
}

std::array<std::uint8_t, 16> Ps2PageSpare(std::span<const std::uint8_t, 512> data) {
  std::array<std::uint8_t, 16> spare{};
  for (std::size_t c = 0; c < kEccChunksPerPage; ++c) {
    const auto ecc = Ps2ChunkEcc(data.subspan(c * kEccChunkBytes).first<kEccChunkBytes>());
    spare[c * 3] = ecc[0];
    spare[c * 3 + 1] = ecc[1];
    spare[c * 3 + 2] = ecc[2];
  }
  return spare;  // bytes 12-15 stay zero: a written page must not end its spare with FFh
}

}  // namespace tq::link
