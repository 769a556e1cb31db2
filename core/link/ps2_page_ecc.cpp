#include "core/link/ps2_page_ecc.h"

#include <bit>
#include <cstring>

namespace tq::link {
namespace {

// The build targets plain x86-64, where popcount is a library call: the parity of each byte value is
// looked up instead.
constexpr std::array<std::uint8_t, 256> kByteParity = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned value = 0; value < table.size(); ++value) {
    table[value] = static_cast<std::uint8_t>(std::popcount(value) & 1);
  }
  return table;
}();

std::uint8_t Parity(unsigned byte) { return kByteParity[byte & 0xFFu]; }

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
  // complements' XOR is the indices' XOR, flipped when the count of such bytes is odd.
  //
  // Eight bytes are taken at once: folding a word leaves each byte's parity in the byte's bit 0.
  // Within a word starting at index 8k the odd bytes' indices XOR to 8k (when their count is odd)
  // and the XOR of their positions j, whose bits are the parities of the odd bytes at positions
  // with that bit set. Every parity of a set of byte bits is a sum of them (multiply) kept mod 2.
  constexpr std::uint64_t kByteBits = 0x0101010101010101ull;
  constexpr std::uint64_t kPositionBit0 = 0x0100010001000100ull;  // bytes 1, 3, 5, 7
  constexpr std::uint64_t kPositionBit1 = 0x0101000001010000ull;  // bytes 2, 3, 6, 7
  constexpr std::uint64_t kPositionBit2 = 0x0101010100000000ull;  // bytes 4, 5, 6, 7
  const auto parity_of_bytes = [](std::uint64_t bits) { return static_cast<unsigned>((bits * kByteBits) >> 56) & 1u; };
  std::uint64_t all_words = 0;
  unsigned line1 = 0;
  unsigned odd_bytes = 0;
  for (std::size_t at = 0; at < kEccChunkBytes; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, chunk.data() + at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    all_words ^= word;
    std::uint64_t odd = word ^ (word >> 4);
    odd ^= odd >> 2;
    odd ^= odd >> 1;
    odd &= kByteBits;
    const unsigned count_odd = parity_of_bytes(odd);
    odd_bytes ^= count_odd;
    line1 ^= count_odd ? static_cast<unsigned>(at) : 0u;
    line1 ^= parity_of_bytes(odd & kPositionBit0) | parity_of_bytes(odd & kPositionBit1) << 1 |
             parity_of_bytes(odd & kPositionBit2) << 2;
  }
  all_words ^= all_words >> 32;
  all_words ^= all_words >> 16;
  all_words ^= all_words >> 8;
  const auto all_bytes = static_cast<std::uint8_t>(all_words);
  const auto line0 = static_cast<std::uint8_t>(line1 ^ (odd_bytes ? 0x7Fu : 0x00u));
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

namespace {

enum class ChunkVerdict : std::uint8_t { Matches, DataBitFlipped, Uncorrectable };

// The difference between the stored and the computed ECC tells one flipped bit from more: a data
// bit flips the byte's parity, so both line parities change by its index (one by the index, one
// by its complement), and the column parities change by its bit number (bits 4-6) and that
// number's complement (bits 0-2). A single flipped ECC bit shows as one differing bit.
struct ChunkCheck {
  ChunkVerdict verdict = ChunkVerdict::Matches;
  std::size_t byte = 0;
  unsigned bit = 0;
};

ChunkCheck CheckChunk(std::span<const std::uint8_t, kEccChunkBytes> chunk, std::span<const std::uint8_t, 3> stored) {
  const auto computed = Ps2ChunkEcc(chunk);
  const unsigned column = (stored[0] ^ computed[0]) & 0x77u;
  const unsigned line0 = (stored[1] ^ computed[1]) & 0x7Fu;
  const unsigned line1 = (stored[2] ^ computed[2]) & 0x7Fu;
  if (column == 0 && line0 == 0 && line1 == 0) return {};
  if ((line0 ^ line1) == 0x7Fu && ((column >> 4) ^ (column & 0x07u)) == 0x07u) {
    return {ChunkVerdict::DataBitFlipped, line1, column >> 4};
  }
  if (std::popcount(column) + std::popcount(line0) + std::popcount(line1) == 1) return {};
  return {ChunkVerdict::Uncorrectable};
}

}  // namespace

EccVerdict CorrectPs2Page(std::span<std::uint8_t, 512> data, std::span<const std::uint8_t, 16> spare) {
  std::array<ChunkCheck, kEccChunksPerPage> checks;
  for (std::size_t c = 0; c < kEccChunksPerPage; ++c) {
    checks[c] = CheckChunk(data.subspan(c * kEccChunkBytes).first<kEccChunkBytes>(), spare.subspan(c * 3).first<3>());
    if (checks[c].verdict == ChunkVerdict::Uncorrectable) return EccVerdict::Uncorrectable;
  }
  EccVerdict verdict = EccVerdict::Matches;
  for (std::size_t c = 0; c < kEccChunksPerPage; ++c) {
    if (checks[c].verdict != ChunkVerdict::DataBitFlipped) continue;
    data[c * kEccChunkBytes + checks[c].byte] ^= static_cast<std::uint8_t>(1u << checks[c].bit);
    verdict = EccVerdict::Corrected;
  }
  return verdict;
}

}  // namespace tq::link
