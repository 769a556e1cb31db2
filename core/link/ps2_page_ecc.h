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

}  // namespace tq::link
