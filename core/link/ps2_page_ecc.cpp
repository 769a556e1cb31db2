#include "core/link/ps2_page_ecc.h"

#include <bit>

namespace tq::link {
namespace {

std::uint8_t Parity(unsigned value) { return static_cast<std::uint8_t>(std::popcount(value) & 1); }

// Every page the card reads or writes goes through here, and the build targets plain x86-64, where
// popcount is a library call: the parity of each byte value is looked up instead.
constexpr std::array<std::uint8_t, 256> kByteParity = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned value = 0; value < table.size(); ++value) {
    table[value] = static_cast<std::uint8_t>(std::popcount(value) & 1);
  }
  return table;
}();

// Bits 0-2 and 4-6: parities of the byte's columns (alternating bits, pairs, nibbles, and their
// complements); a single flipped bit shows its bit number in them.
std::uint8_t ColumnMask(std::uint8_t b) {
  return static_cast<std::uint8_t>(Parity(b & 0x55u) | Parity(b & 0x33u) << 1 | Parity(b & 0x0Fu) << 2 |
                                   Parity(b & 0xAAu) << 4 | Parity(b & 0xCCu) << 5 | Parity(b & 0xF0u) << 6);
}

}  // namespace

std::array<std::uint8_t, 3> Ps2ChunkEcc(std::span<const std::uint8_t, kEccChunkBytes> chunk) {
  // Column parities are linear in the bytes, so those of the whole chunk are those of its bytes'
  // XOR. The line parities XOR the index (and its complement) of each byte of odd parity; the
  // complements' XOR is the indices' XOR, flipped when the count of such bytes is odd. No branch
  // depends on the data, whose parities are as good as random.
  std::uint8_t all_bytes = 0;
  std::uint8_t line1 = 0;
  std::uint8_t odd_bytes = 0;
  for (std::size_t i = 0; i < kEccChunkBytes; ++i) {
    const std::uint8_t b = chunk[i];
    const std::uint8_t odd = kByteParity[b];
    all_bytes ^= b;
    line1 ^= static_cast<std::uint8_t>(i & (0u - odd));
    odd_bytes ^= odd;
  }
  const std::uint8_t line0 = static_cast<std::uint8_t>(line1 ^ (odd_bytes ? 0x7F : 0x00));
  const std::uint8_t column = ColumnMask(all_bytes);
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
