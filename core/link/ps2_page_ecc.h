#pragma once
// The PS2 memory card's page ECC: three bytes (column parity, two line parities) for each 128-byte
// chunk of a page's data, twelve bytes in all, followed by four zero bytes in the spare area.

#include <array>
#include <cstdint>
#include <span>

namespace tq::link {

inline constexpr std::size_t kEccChunkBytes = 128;
inline constexpr std::size_t kEccChunksPerPage = 4;

std::array<std::uint8_t, 3> Ps2ChunkEcc(std::span<const std::uint8_t, kEccChunkBytes> chunk);
// The 16 spare bytes a console writes with a page of 512 data bytes.
std::array<std::uint8_t, 16> Ps2PageSpare(std::span<const std::uint8_t, 512> data);

// How a page's data stands against the ECC stored with it.
enum class EccVerdict : std::uint8_t {
  Matches,        // the data is what the ECC describes (a single flipped bit of the ECC itself included)
  Corrected,      // a flipped data bit in one chunk or more, each put right in place
  Uncorrectable,  // a chunk differs beyond one bit: the data is left as it was
};

// Checks the page's 512 data bytes against the ECC in the first 12 of its 16 spare bytes and puts
// right what the ECC can: one flipped bit per 128-byte chunk, in the data or in the ECC. A page
// with any chunk beyond that is left untouched, since its stored ECC no longer says which bits
// are wrong.
EccVerdict CorrectPs2Page(std::span<std::uint8_t, 512> data, std::span<const std::uint8_t, 16> spare);

}  // namespace tq::link
