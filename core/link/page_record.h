#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tq::link {

inline constexpr std::size_t kPageDataBytes = 512;   // what travels over the link
inline constexpr std::size_t kPageSpareBytes = 16;   // ECC and marks; never sent or received
inline constexpr std::size_t kPageRecordBytes = kPageDataBytes + kPageSpareBytes;
inline constexpr std::size_t kPacketBytes = 16;
inline constexpr std::size_t kDataPhaseBytes = 512;
inline constexpr std::size_t kPs1FrameBytes = 128;

// 512 data bytes then 16 spare bytes, as a page lies on the flash.
using PageRecord = std::array<std::uint8_t, kPageRecordBytes>;
using CommandPacket = std::array<std::uint8_t, kPacketBytes>;

}  // namespace tq::link
